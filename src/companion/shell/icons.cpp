/*
 * Resolves icons for shell items from the freedesktop icon theme and caches every result, null
 * ones included, in one hash. The keys are a theme name joined with its fallback, or "mime:" plus
 * a MIME type name. ensureIconTheme runs from the constructor, so a theme is set before the first
 * lookup. virtualItemIcon picks a theme name from the folder kind and the item's id, then goes
 * through named, folderIcon or fileIcon. The last two fall back to the application style's
 * standard icons when the theme has none and an application object exists.
 */
#include "companion/shell/icons.h"
#include "companion/shell/mimebyname.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>

namespace korv {

void ensureIconTheme()
{
    // Only an empty theme name or "hicolor" leads to a search; any other theme already set is
    // kept.
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor"))
        return;
    const QStringList bases = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                        QStandardPaths::LocateDirectory);
    // Themes are tried in this order, each against every base folder, so an earlier theme in any
    // folder beats a later one in the first folder; if none is found the theme name is left
    // unchanged.
    for (const QString &theme : {QStringLiteral("breeze"), QStringLiteral("Adwaita"), QStringLiteral("gnome"),
                                 QStringLiteral("oxygen"), QStringLiteral("Tango")}) {
        for (const QString &base : bases) {
            if (QFile::exists(base + QLatin1Char('/') + theme + QStringLiteral("/index.theme"))) {
                QIcon::setThemeName(theme);
                return;
            }
        }
    }
}

IconCache::IconCache()
{
    ensureIconTheme();
}

QIcon IconCache::named(const QString &name, const QString &fallback)
{
    // Both names form the key, so one name asked with different fallbacks gets separate entries,
    // e.g. "folder-remote|folder".
    const QString key = name + QLatin1Char('|') + fallback;
    auto it = m_byName.constFind(key);
    if (it != m_byName.cend())
        return *it;
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull() && !fallback.isEmpty())
        icon = QIcon::fromTheme(fallback);
    // A null icon is stored too, so a name missing from the theme is not looked up again.
    m_byName.insert(key, icon);
    return icon;
}

QIcon IconCache::folderIcon(bool link)
{
    QIcon icon = named(link ? QStringLiteral("folder-remote") : QStringLiteral("folder"), QStringLiteral("folder"));
    // qApp is checked because the style needs an application object; this fallback is outside the
    // cache and is asked for again on each call.
    if (icon.isNull() && qApp)
        icon = QApplication::style()->standardIcon(link ? QStyle::SP_DirLinkIcon : QStyle::SP_DirIcon);
    return icon;
}

QIcon IconCache::fileIcon(const ShellItemData &item, const QString &mimeName)
{
    // An item that sorts as a folder gets the folder icon, whatever its MIME name.
    if (item.sortsAsFolder())
        return folderIcon(false);
    // The "mime:" prefix keeps these keys apart from the keys of named, which hold a '|'.
    const QString key = QStringLiteral("mime:") + mimeName;
    auto it = m_byName.constFind(key);
    if (it != m_byName.cend())
        return *it;
    static const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForName(mimeName);
    QIcon icon;
    // An unknown MIME name goes straight to the generic text icon.
    if (mime.isValid()) {
        icon = QIcon::fromTheme(mime.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(mime.genericIconName());
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    if (icon.isNull() && qApp)
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    m_byName.insert(key, icon);
    return icon;
}

QIcon IconCache::virtualItemIcon(FolderKind folderKind, const ShellItemData &item)
{
    const QByteArray id = item.name();
    if (folderKind == FolderKind::Desktop) {
        // Desktop items are told apart by their id, which is stored as the item's name.
        if (id == PIDL::kHomeId)
            return named(QStringLiteral("user-home"), QStringLiteral("folder"));
        if (id == PIDL::kComputerId)
            return named(QStringLiteral("computer"), QStringLiteral("drive-harddisk"));
        if (id == PIDL::kNetworkId)
            return named(QStringLiteral("network-workgroup"), QStringLiteral("folder-remote"));
        if (id == PIDL::kTrashId)
            return named(QStringLiteral("user-trash"), QStringLiteral("folder"));
    }
    // Every network item gets the remote folder icon; computer items are drives, removable or not.
    if (folderKind == FolderKind::Computer || folderKind == FolderKind::Network) {
        if (folderKind == FolderKind::Network)
            return named(QStringLiteral("folder-remote"), QStringLiteral("network-server"));
        if (item.has(Sfgao::Removable))
            return named(QStringLiteral("drive-removable-media"), QStringLiteral("drive-harddisk"));
        return named(QStringLiteral("drive-harddisk"), QStringLiteral("folder"));
    }
    if (folderKind == FolderKind::Trash) {
        if (item.sortsAsFolder())
            return folderIcon(false);
        // The type comes from the display name alone, not from the file's content.
        const QMimeType mime = mimeTypeOfFileName(item.displayName());
        return fileIcon(item, mime.name());
    }
    // Any other kind, and desktop items with other ids, get the plain folder icon.
    return folderIcon(false);
}

} // namespace korv
