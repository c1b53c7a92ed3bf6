/*
 * Reads and changes freedesktop trash folders through POSIX calls on byte paths. trashDirs finds
 * the home trash and this user's per-volume trashes. entries lists each object under files/ and
 * runs its info/<name>.trashinfo through parseInfo, which checks the original path, and entryForId
 * turns an item id back into an entry. restore, erase and empty move or delete objects and remove
 * an info file only after its object is gone. Info-file reads, folder checks and removals use
 * lstat, O_NOFOLLOW or AT_SYMLINK_NOFOLLOW, so links there are not followed.
 */
#include "companion/shell/trashstore.h"
#include "companion/log.h"
#include "companion/pidl.h"
#include "companion/shell/renamenoreplace.h"
#include "companion/shell/volumes.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

constexpr qsizetype kMaxInfoBytes = 64 * 1024;
// Deeper trees stop with ELOOP instead of recursing without bound.
constexpr int kMaxTreeDepth = 4096;

// lstat makes a symbolic link to a folder fail the test; `out` is filled only on success.
bool isRealDir(const QByteArray &path, struct stat *out = nullptr)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (out)
        *out = st;
    return true;
}

QByteArray readSmallFile(const QByteArray &path)
{
    // O_NOFOLLOW makes a link fail to open, O_NONBLOCK keeps the open from waiting on a FIFO, and
    // the fstat check below skips anything that is not a regular file.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    QByteArray text;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[4096];
        // The last read can pass the cap by up to 4095 bytes, which left() trims; end of file or a
        // read error keeps what was read.
        while (text.size() < kMaxInfoBytes) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, qsizetype(n));
        }
    }
    ::close(fd);
    return text.left(kMaxInfoBytes);
}

// The path as a clean absolute list; nothing if it has a ".." step or is not absolute. Rejecting
// ".." outright (instead of resolving it) keeps a crafted info file from climbing out of its volume.
std::optional<QByteArray> cleanAbsolute(const QByteArray &path)
{
    // An embedded NUL would cut the path short at the system call.
    if (!path.startsWith('/') || path.contains('\0'))
        return std::nullopt;
    // "/a/../etc" is rejected; any other step goes through PIDL::fromNativePath and back, and that
    // result is what is returned.
    for (const QByteArray &part : path.split('/')) {
        if (part == "..")
            return std::nullopt;
    }
    const std::optional<PIDL> pidl = PIDL::fromNativePath(path);
    if (!pidl || pidl->count() <= 2)
        return std::nullopt; // "/" itself is never a trashed object
    return pidl->toNativePath();
}

// Creates missing ancestors top down by recursion. For "/a/b/c" with only "/a" present, it
// recurses until "/a" is found and then makes "/a/b". It returns ENOTDIR when an ancestor exists
// but is not a folder. stat follows links here.
int makeParents(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return 0;
    const QByteArray parent = path.left(slash);
    struct stat st;
    if (::stat(parent.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (const int e = makeParents(parent))
        return e;
    // EEXIST is accepted for a folder that appears between the stat and the mkdir.
    if (::mkdir(parent.constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// Keeps removing siblings after a failure and returns the first error; an object that is already
// gone counts as removed.
int removeTreeAt(int dirFd, const QByteArray &name, int depth)
{
    if (depth > kMaxTreeDepth)
        return ELOOP;
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    // Anything but a folder, a symbolic link included, is unlinked rather than followed.
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirFd, name.constData(), 0) == 0 ? 0 : errno;
    // O_NOFOLLOW fails if the entry became a link after the fstatat.
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // On success the DIR owns fd and closedir closes it; on failure fd is closed here.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    int firstError = 0;
    // All names are collected before any removal, so deleting does not disturb the readdir pass.
    QList<QByteArray> children;
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray child(d->d_name);
        if (child != "." && child != "..")
            children.append(child);
    }
    for (const QByteArray &child : children) {
        // Children are removed relative to the open folder's descriptor, not by path.
        const int e = removeTreeAt(::dirfd(dir), child, depth + 1);
        if (e && !firstError)
            firstError = e;
    }
    ::closedir(dir);
    // The folder itself goes last. If a child stayed it fails, but an earlier child error is the
    // one kept.
    if (::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) != 0 && !firstError)
        firstError = errno;
    return firstError;
}

// Gives an empty list when the folder cannot be opened.
QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace

int removeTree(int dirFd, const QByteArray &name)
{
    return removeTreeAt(dirFd, name, 0);
}

QByteArray TrashStore::homeTrashPath()
{
    // For example ~/.local/share/Trash, encoded to file-name bytes.
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        + "/Trash";
}

QList<TrashDir> TrashStore::trashDirs()
{
    QList<TrashDir> dirs;
    const QByteArray home = homeTrashPath();
    // The home trash counts only when its files/ is a real folder.
    if (isRealDir(home + "/files"))
        dirs.append({home, {}});
    const QByteArray uid = QByteArray::number(::getuid());
    for (const MountEntry &m : currentMounts()) {
        // Network volumes could hang the caller; their trash is the server's business.
        if (m.isPseudo || m.isNetwork)
            continue;
        // The root mount gives an empty top, so paths become "/.Trash" and not "//.Trash".
        const QByteArray top = m.mountPoint == "/" ? QByteArray() : m.mountPoint;
        struct stat st;
        // $topdir/.Trash/$uid counts only when the administrator made .Trash sticky and it is no link.
        const QByteArray shared = top + "/.Trash";
        // For uid 1000 on /media/d this adds "/media/d/.Trash/1000" with topDir "/media/d".
        if (isRealDir(shared, &st) && (st.st_mode & S_ISVTX) && isRealDir(shared + '/' + uid + "/files"))
            dirs.append({shared + '/' + uid, m.mountPoint});
        const QByteArray own = top + "/.Trash-" + uid;
        // ".Trash-1000" must be owned by this user.
        if (isRealDir(own, &st) && st.st_uid == ::getuid() && isRealDir(own + "/files"))
            dirs.append({own, m.mountPoint});
    }
    // The home trash may itself sit at the top of a volume's trash path; list each folder once.
    QList<TrashDir> unique;
    // Keeps the first occurrence, so the order holds and the home trash stays first.
    for (const TrashDir &d : dirs) {
        if (std::none_of(unique.cbegin(), unique.cend(), [&](const TrashDir &u) { return u.path == d.path; }))
            unique.append(d);
    }
    return unique;
}

std::optional<TrashEntry> TrashStore::parseInfo(const QByteArray &text, const TrashDir &trash, const QByteArray &name)
{
    // Only keys inside a "[Trash Info]" group count; the first Path and the first DeletionDate
    // win.
    const QList<QByteArray> lines = text.split('\n');
    bool inGroup = false;
    bool sawGroup = false;
    QByteArray path;
    QByteArray date;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        if (line.startsWith("Path=") && path.isEmpty())
            path = QByteArray::fromPercentEncoding(line.mid(5));
        else if (line.startsWith("DeletionDate=") && date.isEmpty())
            date = line.mid(13);
    }
    if (!sawGroup || path.isEmpty())
        return std::nullopt;
    QByteArray absolute = path;
    // Only a per-volume trash may give a relative path. With topDir "/media/d", "docs/a" becomes
    // "/media/d/docs/a"; with topDir "/", it becomes "/docs/a".
    if (!path.startsWith('/')) {
        if (trash.topDir.isEmpty())
            return std::nullopt;
        absolute = (trash.topDir == "/" ? QByteArray() : trash.topDir) + '/' + path;
    }
    const std::optional<QByteArray> clean = cleanAbsolute(absolute);
    if (!clean)
        return std::nullopt;
    // With topDir "/media/d", "/media/d2/x" fails the prefix test because of the trailing slash.
    if (!trash.topDir.isEmpty() && trash.topDir != "/" && !clean->startsWith(QByteArray(trash.topDir + '/')))
        return std::nullopt;
    TrashEntry entry;
    entry.trash = trash;
    entry.name = name;
    entry.originalPath = *clean;
    // A missing or malformed date gives an invalid QDateTime.
    entry.deletionDate = QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate);
    entry.hasInfo = true;
    return entry;
}

QList<TrashEntry> TrashStore::entries(const QList<TrashDir> &dirs)
{
    QList<TrashEntry> out;
    for (const TrashDir &trash : dirs) {
        // Listing follows files/, so info files without an object are not listed.
        for (const QByteArray &name : namesIn(trash.path + "/files")) {
            const QByteArray info = readSmallFile(trash.path + "/info/" + name + ".trashinfo");
            std::optional<TrashEntry> entry = parseInfo(info, trash, name);
            if (!entry) {
                entry = TrashEntry{trash, name, {}, {}, false};
            }
            out.append(std::move(*entry));
        }
    }
    return out;
}

std::optional<TrashEntry> TrashStore::entryForId(const QByteArray &id)
{
    // An id is "<trash>/files/<name>"; lastIndexOf splits at the last "/files/", and a result of 0
    // or less rejects the id.
    const qsizetype split = id.lastIndexOf("/files/");
    if (split <= 0)
        return std::nullopt;
    const QByteArray dir = id.left(split);
    const QByteArray name = id.mid(split + 7);
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return std::nullopt;
    // The folder part must equal a trash folder found now, so an id cannot name any other folder.
    for (const TrashDir &trash : trashDirs()) {
        if (trash.path != dir)
            continue;
        std::optional<TrashEntry> entry =
            parseInfo(readSmallFile(trash.path + "/info/" + name + ".trashinfo"), trash, name);
        if (!entry)
            entry = TrashEntry{trash, name, {}, {}, false};
        struct stat st;
        // The object itself must exist now; a link counts, since lstat does not follow it.
        if (::lstat(entry->filesPath().constData(), &st) != 0)
            return std::nullopt;
        return entry;
    }
    return std::nullopt;
}

int TrashStore::restore(const TrashEntry &entry)
{
    if (!entry.hasInfo || entry.originalPath.isEmpty())
        return ENOENT;
    if (const int e = makeParents(entry.originalPath))
        return e;
    // On failure the info file stays, so the entry stays listed and restorable.
    const int e = renameNoReplace(AT_FDCWD, entry.filesPath(), AT_FDCWD, entry.originalPath);
    if (e)
        return e;
    // The object is already back, so a leftover info file is only logged.
    if (::unlink(entry.infoPath().constData()) != 0 && errno != ENOENT)
        qCWarning(lcCompanion) << "restored, but the info file stays:" << entry.infoPath() << ::strerror(errno);
    return 0;
}

int TrashStore::erase(const TrashEntry &entry)
{
    // The info file is removed only after its object, so a failed deletion leaves the entry as it
    // was.
    const int e = removeTree(AT_FDCWD, entry.filesPath());
    if (e)
        return e;
    if (::unlink(entry.infoPath().constData()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

int TrashStore::empty(const QList<TrashDir> &dirs)
{
    int firstError = 0;
    for (const TrashDir &trash : dirs) {
        const QByteArray files = trash.path + "/files";
        const QByteArray info = trash.path + "/info";
        for (const QByteArray &name : namesIn(files)) {
            // An error does not stop the loop; the first one is returned at the end.
            const int e = removeTree(AT_FDCWD, files + '/' + name);
            if (e && !firstError)
                firstError = e;
            // The info file goes only with its object, so a failure leaves a restorable entry.
            if (!e)
                ::unlink(QByteArray(info + '/' + name + ".trashinfo").constData());
        }
        // A second pass removes info files left without an object: for "a.trashinfo", chopped(10)
        // drops ".trashinfo" and files/a is checked.
        for (const QByteArray &name : namesIn(info)) {
            struct stat st;
            // Info files whose object is gone.
            if (name.endsWith(".trashinfo") && ::lstat(QByteArray(files + '/' + name.chopped(10)).constData(), &st) != 0)
                ::unlink(QByteArray(info + '/' + name).constData());
        }
        ::unlink(QByteArray(trash.path + "/directorysizes").constData());
    }
    return firstError;
}

} // namespace korv
