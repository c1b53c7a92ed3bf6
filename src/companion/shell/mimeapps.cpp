/*
 * Finds the desktop applications for a MIME type by merging the mimeapps.list files of the config
 * and applications folders with the applications folders' mimeinfo.cache files. Files are read
 * most important first, and each list is appended to, so earlier entries stay first.
 * applicationsFor walks the type and then its ancestors, collects each id once, drops removed
 * ones, and resolves each id with findApplication. Only visible applications with an Exec command
 * are kept.
 */
#include "companion/shell/mimeapps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

namespace korv {

namespace {

// Reads stop at 4 MiB; a larger desktop file is skipped entirely.
constexpr qint64 kMaxListBytes = 4 * 1024 * 1024;

struct Associations
{
    QHash<QString, QStringList> defaults;
    QHash<QString, QStringList> added;
    QHash<QString, QStringList> removed;
};

void readList(const QString &path, Associations &into)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Stays null until a known group header, so lines before any header or in other groups are
    // ignored.
    QHash<QString, QStringList> *group = nullptr;
    for (const QByteArray &raw : file.read(kMaxListBytes).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            group = line == QLatin1String("[Default Applications]") ? &into.defaults
                : line == QLatin1String("[Added Associations]")     ? &into.added
                : line == QLatin1String("[Removed Associations]")   ? &into.removed
                                                                     : nullptr;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 skips lines without '=' and lines that begin with it.
        if (!group || eq <= 0)
            continue;
        // Earlier files win: their entries go first.
        (*group)[line.left(eq).trimmed()] += line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
}

QStringList configDirs()
{
    // The user's config folder comes first, then XDG_CONFIG_DIRS, which defaults to /etc/xdg.
    QStringList dirs = {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    dirs += xdg.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs;
}

Associations associations()
{
    Associations a;
    // Config folders are read before applications folders, so their entries lead every list.
    for (const QString &dir : configDirs())
        readList(dir + QStringLiteral("/mimeapps.list"), a);
    for (const QString &dir : applicationFolders())
        readList(dir + QStringLiteral("/mimeapps.list"), a);
    return a;
}

QHash<QString, QStringList> mimeCache()
{
    // All cache files merge into one map; duplicate ids are left for applicationsFor to drop.
    QHash<QString, QStringList> cache;
    for (const QString &dir : applicationFolders()) {
        QFile file(dir + QStringLiteral("/mimeinfo.cache"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &raw : file.read(kMaxListBytes).split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // The group header has no '=', so it is skipped without tracking groups.
            if (eq > 0)
                cache[line.left(eq)] += line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        }
    }
    return cache;
}

} // namespace

QStringList applicationFolders()
{
    // The user's data folder comes first; XDG_DATA_DIRS defaults to /usr/local/share:/usr/share.
    QStringList dirs = {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications")};
    const QString xdg = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString &d : xdg.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << d + QStringLiteral("/applications");
    // removeDuplicates keeps the first occurrence, so priority order survives.
    dirs.removeDuplicates();
    return dirs;
}

std::optional<DesktopEntry> findApplication(const QString &id)
{
    // Anything not ending in ".desktop", or holding a '/', is refused before any folder is
    // searched.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    for (const QString &dir : applicationFolders()) {
        // "vendor-app.desktop" may live as vendor/app.desktop.
        QString relative = id;
        for (;;) {
            const QString candidate = dir + QLatin1Char('/') + relative;
            if (QFileInfo(candidate).isFile()) {
                QFile file(candidate);
                if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxListBytes) {
                    if (std::optional<DesktopEntry> e = DesktopEntry::parse(file.read(kMaxListBytes), candidate, id))
                        return e;
                }
            }
            // Each dash in turn becomes a folder separator: "a-b-c.desktop" is tried as itself,
            // then "a/b-c.desktop", then "a/b/c.desktop".
            const qsizetype dash = relative.indexOf(QLatin1Char('-'));
            // No dash, or a leading one, ends the search in this folder.
            if (dash <= 0)
                break;
            relative[dash] = QLatin1Char('/');
        }
    }
    return std::nullopt;
}

QList<DesktopEntry> applicationsFor(const QString &mimeType)
{
    static const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForName(mimeType);
    // An unknown type name is used as given, without ancestors.
    QStringList types = {mime.isValid() ? mime.name() : mimeType};
    if (mime.isValid())
        types += mime.allAncestors();

    const Associations a = associations();
    const QHash<QString, QStringList> cache = mimeCache();
    QStringList ids;
    QSet<QString> removed;
    for (const QString &type : types) {
        // Removals gather across types, so an id removed for text/x-csrc is also left out of the
        // text/plain entries that follow.
        const QStringList gone = a.removed.value(type);
        removed.unite(QSet<QString>(gone.cbegin(), gone.cend()));
        // Within one type the order is defaults, added associations, then the cache.
        for (const QStringList &list : {a.defaults.value(type), a.added.value(type), cache.value(type)}) {
            for (const QString &id : list) {
                if (!ids.contains(id) && !removed.contains(id))
                    ids.append(id);
            }
        }
    }
    QList<DesktopEntry> apps;
    for (const QString &id : ids) {
        std::optional<DesktopEntry> e = findApplication(id);
        if (e && e->isApplication() && !e->hidden() && !e->exec().isEmpty())
            apps.append(std::move(*e));
    }
    return apps;
}

} // namespace korv
