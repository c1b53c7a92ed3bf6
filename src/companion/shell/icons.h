#pragma once

#include "companion/shell/shellfolder.h"

#include <QHash>
#include <QIcon>
#include <QString>

namespace korv {

// Icons of items from the icon theme, by MIME type and by the kind of virtual item, each looked up
// once: a theme lookup walks the theme's folders, which no view may do per painted row.
class IconCache
{
public:
    IconCache();

    QIcon fileIcon(const ShellItemData &item, const QString &mimeName);
    QIcon virtualItemIcon(FolderKind folderKind, const ShellItemData &item);
    // An icon by theme name with fallbacks; cached.
    QIcon named(const QString &name, const QString &fallback = {});

private:
    QIcon folderIcon(bool link);

    QHash<QString, QIcon> m_byName;
};

// Makes sure an icon theme is in force: with no desktop session Qt has no theme name, and then
// every themed icon would be empty. Picks the first of the installed freedesktop themes.
void ensureIconTheme();

} // namespace korv
