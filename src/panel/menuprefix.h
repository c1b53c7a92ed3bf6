#pragma once
// The texts of the History and Favorites menus' items.
#include <QString>

namespace korv {

// The "&1 " ... "&z " prefix of the n-th item (1-based), when the option asks for shortcuts.
inline QString shortcutPrefix(int n)
{
    if (n >= 1 && n <= 9)
        return QStringLiteral("&%1 ").arg(n);
    if (n == 10)
        return QStringLiteral("&0 ");
    if (n >= 11 && n <= 36)
        return QStringLiteral("&%1 ").arg(QChar(u'a' + (n - 11)));
    return {};
}

inline QString escapeAmpersands(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace korv
