#include "companion/shell/namespace.h"
#include "companion/shell/trashstore.h"
#include "companion/shell/volumes.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

// Uses the same context as the QT_TRANSLATE_NOOP marks in the table, so the stored titles are
// found in the same catalogue.
QString tr(const char *text)
{
    return QCoreApplication::translate("korv::Namespace", text);
}

struct VirtualFolder
{
    const char *id;
    const char *parsingName;
    const char *title;
};

constexpr VirtualFolder kVirtualFolders[] = {
    {PIDL::kComputerId, "computer:///", QT_TRANSLATE_NOOP("korv::Namespace", "Computer")},
    {PIDL::kNetworkId, "network:///", QT_TRANSLATE_NOOP("korv::Namespace", "Network")},
    {PIDL::kTrashId, "trash:///", QT_TRANSLATE_NOOP("korv::Namespace", "Trash")},
};

// Exactly the Trash folder under the Desktop followed by one virtual segment, which names the
// entry's id; deeper lists do not count.
bool isTrashItem(const PIDL &pidl)
{
    return pidl.count() == 2 && pidl.at(0).kind() == PidlSegment::Kind::Virtual && pidl.at(0).name() == PIDL::kTrashId
        && pidl.at(1).kind() == PidlSegment::Kind::Virtual;
}

} // namespace

// File-system items are taken after canonical(). A trash item gives its entry's filesPath(). Any
// other item, or a trash id that TrashStore does not know, gives an empty array.
QByteArray GetNativePathOf(const PIDL &pidl)
{
    const PIDL canonical = pidl.canonical();
    if (canonical.isFileSystem())
        return canonical.toNativePath();
    if (isTrashItem(pidl)) {
        if (const std::optional<TrashEntry> entry = TrashStore::entryForId(pidl.at(1).name()))
            return entry->filesPath();
    }
    return {};
}

QString GetPathOf(const PIDL &pidl)
{
    return QFile::decodeName(GetNativePathOf(pidl));
}

std::optional<PIDL> GetPidlOf(const QString &pathOrName)
{
    if (pathOrName.startsWith(QLatin1Char('/')))
        return PIDL::fromPath(pathOrName);
    if (pathOrName == QLatin1String("desktop:///") || pathOrName == QLatin1String("desktop:/"))
        return PIDL::desktop();
    for (const VirtualFolder &f : kVirtualFolders) {
        const QString name = QString::fromLatin1(f.parsingName);
        if (pathOrName == name || pathOrName == name.left(name.size() - 2))
            return PIDL::desktopItem(f.id);
    }
    if (pathOrName.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(pathOrName);
        // Only local files: a host part would name another machine's file.
        if (url.isValid() && url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
            return PIDL::fromPath(url.path());
    }
    return std::nullopt;
}

QString virtualItemName(const PIDL &parent, const PidlSegment &segment)
{
    if (segment.kind() == PidlSegment::Kind::FileSystem)
        return segment.isFileSystemRoot() ? tr("File System") : QFile::decodeName(segment.name());
    if (parent.isDesktop()) {
        if (segment.name() == PIDL::kHomeId)
            return tr("Home");
        for (const VirtualFolder &f : kVirtualFolders) {
            if (segment.name() == f.id)
                return tr(f.title);
        }
        return {};
    }
    // For a mount-point segment, the mount table supplies the source and type only when mountOf
    // reports exactly that point; otherwise the name is built from the point alone.
    if ((parent.isComputer() || parent == PIDL::desktopItem(PIDL::kNetworkId)) && segment.name().startsWith('/')) {
        MountEntry m;
        m.mountPoint = segment.name();
        if (const std::optional<MountEntry> real = mountOf(segment.name()); real && real->mountPoint == m.mountPoint)
            m = *real;
        return volumeDisplayName(m);
    }
    if (parent == PIDL::desktopItem(PIDL::kTrashId)) {
        if (const std::optional<TrashEntry> entry = TrashStore::entryForId(segment.name())) {
            // Uses the original path when the entry has its info, else the stored name; only the
            // last component is shown.
            const QByteArray &p = entry->hasInfo ? entry->originalPath : entry->name;
            return QFile::decodeName(p.mid(p.lastIndexOf('/') + 1));
        }
    }
    return {};
}

QString GetShellNameOf(const PIDL &pidl, int kind)
{
    if (pidl.isDesktop())
        return kind == ShellName::Parsing ? QStringLiteral("desktop:///") : tr("Desktop");
    const PIDL canonical = pidl.canonical();
    // For a file-system item, every kind but Plain is the full canonical path. Plain takes the
    // last segment of the list as given, so a virtual last segment gives its virtual name rather
    // than the folder's own name.
    if (canonical.isFileSystem()) {
        if (kind != ShellName::Plain)
            return canonical.toPath();
        const PidlSegment last = *pidl.lastSegment();
        if (last.kind() == PidlSegment::Kind::Virtual)
            return virtualItemName(pidl.parent(), last);
        return last.isFileSystemRoot() ? tr("File System") : QFile::decodeName(last.name());
    }
    if (pidl.count() == 1) {
        for (const VirtualFolder &f : kVirtualFolders) {
            if (pidl.at(0).kind() == PidlSegment::Kind::Virtual && pidl.at(0).name() == f.id)
                return kind == ShellName::Parsing ? QString::fromLatin1(f.parsingName) : tr(f.title);
        }
    }
    if (isTrashItem(pidl)) {
        if (kind == ShellName::Parsing)
            return GetPathOf(pidl);
        return virtualItemName(pidl.parent(), pidl.at(1));
    }
    return {};
}

// The path wins: a list that has a path is kept only as that path, and pidl() rebuilds a list from
// it. Only lists without a path are stored.
UniPath::UniPath(const PIDL &pidl)
{
    const QString path = GetPathOf(pidl);
    if (!path.isEmpty())
        m_path = path;
    else
        m_pidl = pidl;
}

QString UniPath::path() const
{
    return m_path;
}

std::optional<PIDL> UniPath::pidl() const
{
    if (m_pidl)
        return m_pidl;
    if (!m_path.isEmpty())
        return PIDL::fromPath(m_path);
    return std::nullopt;
}

// An empty side never matches, not even another empty one. Both sides are compared as lists, so a
// path and a list that name the same file match.
bool UniPath::IsSameAs(const UniPath &other) const
{
    if (isEmpty() || other.isEmpty())
        return false;
    const std::optional<PIDL> a = pidl();
    const std::optional<PIDL> b = other.pidl();
    return a && b && PIDL::CompareAbs(*a, *b) == 0;
}

bool UniPath::FileExists() const
{
    const QByteArray native = QFile::encodeName(path());
    struct stat st;
    // stat follows links, so a link to a file counts as a file; folders and missing paths give
    // false.
    return !native.isEmpty() && ::stat(native.constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool UniPath::IsFileInUse() const
{
    // "In use" here means only that the file exists and access() denies writing to it.
    const QByteArray native = QFile::encodeName(path());
    return FileExists() && ::access(native.constData(), W_OK) != 0;
}

QString UniPath::displayName() const
{
    if (m_pidl)
        return GetShellNameOf(*m_pidl, ShellName::Plain);
    return m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace korv
