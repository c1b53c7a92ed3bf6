#include "companion/visiblename.h"

#include <algorithm>

namespace korv {

namespace {

constexpr char16_t kControlPictures = 0x2400; // U+2400 SYMBOL FOR NULL .. U+241F
constexpr char16_t kDeletePicture = 0x2421;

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
        if (c < 0x20)
            out.append(QChar(char16_t(kControlPictures + c)));
        else if (c == 0x7F)
            out.append(QChar(kDeletePicture));
        else if (c >= 0x80 && c <= 0x9F)
            out.append(QStringLiteral("\\x") + QString::number(c, 16).toUpper());
        else if (c == 0x2028 || c == 0x2029)
            out.append(QStringLiteral("\\u") + QString::number(c, 16));
        else
            out.append(*it);
    }
    return out;
}

} // namespace korv
