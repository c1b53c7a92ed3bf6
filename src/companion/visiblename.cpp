/*
 * Replaces characters that would break or hide a displayed name with backslash escapes, copying
 * only when at least one such character occurs.
 */
#include "companion/visiblename.h"

#include <algorithm>

namespace korv {

namespace {

bool needsChange(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

QString VisibleName(const QString &name)
{
    const auto first = std::find_if(name.cbegin(), name.cend(), [](QChar c) { return needsChange(c.unicode()); });
    if (first == name.cend())
        return name;
    QString out;
    out.reserve(name.size() + 8);
    out.append(QStringView(name.cbegin(), first));
    for (auto it = first; it != name.cend(); ++it) {
        const char16_t c = it->unicode();
        if (!needsChange(c))
            out.append(*it);
        else if (c == u'\n')
            out.append(QLatin1String("\\n"));
        else if (c == u'\t')
            out.append(QLatin1String("\\t"));
        else if (c == u'\r')
            out.append(QLatin1String("\\r"));
        else if (c <= 0xFF)
            out.append(QLatin1String("\\x") + QString::number(c, 16).toUpper().rightJustified(2, u'0'));
        else
            out.append(QLatin1String("\\u") + QString::number(c, 16));
    }
    return out;
}

} // namespace korv
