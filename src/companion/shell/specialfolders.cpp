/*
 * Maps special-folder numbers to shell items. A few numbers go straight to fixed virtual items.
 * The rest become a file-system path, built from Qt's standard locations, the XDG user-dirs file
 * or fixed system folders, and that path must exist as a folder before it becomes an item.
 * GetSpecialFolderPath and IsSpecialFolder both go through SHGetSpecialFolderLocation, so they see
 * the same mapping and the same existence check.
 */
#include "companion/shell/specialfolders.h"
#include "companion/shell/attributes.h"
#include "companion/shell/namespace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace korv {

namespace {

QString standard(QStandardPaths::StandardLocation location)
{
    // The user's own location, whether or not it exists yet; existence is checked later by
    // SHGetSpecialFolderLocation.
    return QStandardPaths::writableLocation(location);
}


// Gives only a path, empty for numbers with no folder here, and never checks that it exists.
// Example for Fonts: with GenericDataLocation at ~/.local/share the result is
// ~/.local/share/fonts.
QString fileSystemFolder(int csidl)
{
    switch (csidl) {
    case Csidl::Personal:
        return standard(QStandardPaths::DocumentsLocation);
    case Csidl::MyMusic:
        return standard(QStandardPaths::MusicLocation);
    case Csidl::MyVideo:
        return standard(QStandardPaths::MoviesLocation);
    case Csidl::MyPictures:
        return standard(QStandardPaths::PicturesLocation);
    case Csidl::DesktopDirectory:
        return standard(QStandardPaths::DesktopLocation);
    case Csidl::Profile:
        return QDir::homePath();
    case Csidl::Templates:
        // Templates come from user-dirs.dirs rather than QStandardPaths, so this is empty when
        // that file does not set them.
        return xdgUserDir(QStringLiteral("TEMPLATES"));
    case Csidl::Fonts:
        return standard(QStandardPaths::GenericDataLocation) + QStringLiteral("/fonts");
    case Csidl::AppData:
        return standard(QStandardPaths::GenericConfigLocation);
    case Csidl::LocalAppData:
        return standard(QStandardPaths::GenericDataLocation);
    case Csidl::InternetCache:
        return standard(QStandardPaths::GenericCacheLocation);
    case Csidl::Startup:
    case 29: // the non-localized start-up group
        return standard(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    case 24: // start-up group of all users
    case 30:
        return QStringLiteral("/etc/xdg/autostart");
    case Csidl::Programs:
    case Csidl::StartMenu:
        return standard(QStandardPaths::ApplicationsLocation);
    case 22: // start menu and programs of all users
    case 23:
        return QStringLiteral("/usr/share/applications");
    case Csidl::CommonAppData:
        return QStringLiteral("/etc/xdg");
    case 33: // cookies and history have no folder here
    case 34:
        return {};
    default:
        return {};
    }
}

} // namespace

QString xdgUserDir(const QString &key)
{
    // The file sits under GenericConfigLocation, for example ~/.config/user-dirs.dirs; a file that
    // cannot be opened gives empty.
    QFile file(standard(QStandardPaths::GenericConfigLocation) + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // For key "TEMPLATES" the line prefix looked for is "XDG_TEMPLATES_DIR=".
    const QByteArray wanted = "XDG_" + key.toLatin1() + "_DIR=";
    // Only the first 64 KiB are read, so lines beyond that are never seen.
    for (const QByteArray &raw : file.read(64 * 1024).split('\n')) {
        const QByteArray line = raw.trimmed();
        // The first matching line decides the result; any later line for the same key is ignored.
        if (!line.startsWith(wanted))
            continue;
        QString value = QFile::decodeName(line.mid(wanted.size()));
        // One pair of surrounding quotes is stripped: "\"$HOME/Templates\"" becomes
        // "$HOME/Templates".
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // With home /home/u, "$HOME/Templates" becomes "/home/u/Templates"; mid(5) keeps the slash
        // after $HOME.
        if (value.startsWith(QLatin1String("$HOME")))
            value = QDir::homePath() + value.mid(5);
        // A folder set to the home folder itself means "not set" in that file's own convention.
        if (!value.startsWith(QLatin1Char('/')) || QDir::cleanPath(value) == QDir::cleanPath(QDir::homePath()))
            return {};
        return QDir::cleanPath(value);
    }
    return {};
}

// The virtual folders return before any path lookup, so they never depend on the file system.
std::optional<PIDL> SHGetSpecialFolderLocation(int csidl)
{
    switch (csidl) {
    case Csidl::Desktop:
        return PIDL::desktop();
    case Csidl::Drives:
        return PIDL::computer();
    case Csidl::Network:
    case Csidl::NetHood:
        return PIDL::desktopItem(PIDL::kNetworkId);
    case Csidl::BitBucket:
        return PIDL::desktopItem(PIDL::kTrashId);
    case Csidl::Profile:
        return PIDL::desktopItem(PIDL::kHomeId);
    default:
        break;
    }
    const QString path = fileSystemFolder(csidl);
    // QFileInfo follows symbolic links, so a link to a folder counts as a folder here.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    // An XDG user folder set to the home folder itself is switched off in that file's convention.
    if (csidl != Csidl::Profile && QDir::cleanPath(path) == QDir::cleanPath(QDir::homePath()))
        return std::nullopt;
    return PIDL::fromPath(path);
}

QString GetSpecialFolderPath(int csidl)
{
    const std::optional<PIDL> pidl = SHGetSpecialFolderLocation(csidl);
    // Returns an empty QString when no item is found.
    return pidl ? GetPathOf(*pidl) : QString();
}

bool IsSpecialFolder(const PIDL &pidl, int csidl)
{
    const std::optional<PIDL> special = SHGetSpecialFolderLocation(csidl);
    // This is false whenever the special folder does not exist now; each call resolves the folder
    // again.
    return special && PIDL::CompareAbs(pidl, *special) == 0;
}

} // namespace korv
