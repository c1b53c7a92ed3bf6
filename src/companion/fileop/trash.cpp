#include "companion/fileop/trash.h"

#include "companion/fileop/coreio.h"
#include "companion/fileop/job.h"
#include "companion/fileop/names.h"
#include "companion/pathutil.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace korv {

namespace {

// NAME_MAX less ".trashinfo": the info file must fit as well as the trashed object.
constexpr qsizetype kMaxTrashName = 255 - 10;

QByteArray dataHome()
{
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (xdg.startsWith('/'))
        return xdg;
    return qgetenv("HOME") + "/.local/share";
}

// mkdir -p; created folders are private to the user, as the Trash needs.
bool makeFolders(const QByteArray &path)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const QByteArray parent = folderOf(path);
    if (!parent.isEmpty() && parent != path && !makeFolders(parent))
        return false;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

// The top folder of the mount holding `folder` (device `dev`), found by climbing until the device
// changes. Works on the physical path so a link cannot lead the climb into another mount.
QByteArray mountTop(const QByteArray &folder, dev_t dev)
{
    QByteArray cur = resolvePhysicalNative(folder);
    if (cur.isEmpty())
        return {};
    while (cur != "/") {
        const QByteArray parent = folderOf(cur);
        struct stat st;
        if (::stat(parent.constData(), &st) != 0 || st.st_dev != dev)
            return cur;
        cur = parent;
    }
    return cur;
}

// Opens (creating when `create`) the folder `name` in `dirFd`, which must be a real folder owned
// by us: in a shared top folder anyone could have put a link or a folder of their own there.
// The home trash may be a link the user made; it is still checked to be theirs.
UniqueFd openOwnFolder(int dirFd, const char *name, bool create, bool followLink = false)
{
    if (create && ::mkdirat(dirFd, name, 0700) != 0 && errno != EEXIST)
        return UniqueFd();
    UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid()) {
        if (fd.valid())
            errno = EPERM;
        return UniqueFd();
    }
    return fd;
}

// The device of `path`, or of its nearest existing ancestor (the data folder may not exist yet).
qint64 deviceOfNearest(QByteArray path)
{
    struct stat st;
    while (!path.isEmpty()) {
        if (::stat(path.constData(), &st) == 0)
            return qint64(st.st_dev);
        if (path == "/")
            break;
        path = folderOf(path);
    }
    return -1;
}

struct TrashLocation
{
    UniqueFd base;
    QByteArray basePath;
    QByteArray topdir; // empty for the home trash
};

// The trash for an object of device `dev` in `folder`; with `create`, missing trash folders are
// made. base invalid when there is none.
TrashLocation findTrash(const QByteArray &folder, dev_t dev, bool create)
{
    TrashLocation loc;
    const QByteArray home = dataHome();
    if (create)
        makeFolders(home);
    if (deviceOfNearest(home) == qint64(dev)) {
        UniqueFd homeFd(::open(home.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (homeFd.valid()) {
            loc.base = openOwnFolder(homeFd.get(), "Trash", create, true);
            loc.basePath = home + "/Trash";
        }
        return loc;
    }
    const QByteArray top = mountTop(folder, dev);
    if (top.isEmpty())
        return loc;
    UniqueFd topFd(::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!topFd.valid())
        return loc;
    const QByteArray uid = QByteArray::number(uint(::geteuid()));
    loc.topdir = top;
    struct stat shared;
    if (::fstatat(topFd.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode)
        && (shared.st_mode & S_ISVTX)) {
        UniqueFd sharedFd(::openat(topFd.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFd.valid()) {
            loc.base = openOwnFolder(sharedFd.get(), uid.constData(), create);
            if (loc.base.valid()) {
                loc.basePath = joinPath(top, ".Trash/" + uid);
                return loc;
            }
        }
    }
    // A .Trash that fails the checks is not used; the per-user folder is the fallback.
    loc.base = openOwnFolder(topFd.get(), QByteArray(".Trash-" + uid).constData(), create);
    loc.basePath = joinPath(top, ".Trash-" + uid);
    return loc;
}

QByteArray candidateName(const QByteArray &name, int n)
{
    QByteArray stem = name, ext;
    const qsizetype dot = name.lastIndexOf('.');
    if (dot > 0) {
        stem = name.left(dot);
        ext = name.mid(dot);
    }
    if (ext.size() > 32) {
        stem = name;
        ext.clear();
    }
    const QByteArray suffix = n == 1 ? QByteArray() : '.' + QByteArray::number(n);
    const qsizetype room = kMaxTrashName - suffix.size() - ext.size();
    if (stem.size() > room) {
        qsizetype cut = room;
        // Not in the middle of a UTF-8 sequence.
        while (cut > 0 && (uchar(stem.at(cut)) & 0xC0) == 0x80)
            --cut;
        stem.truncate(cut);
    }
    return stem + suffix + ext;
}

} // namespace

QByteArray homeTrashPath()
{
    return dataHome() + "/Trash";
}

QByteArray trashInfoText(const QByteArray &pathInInfo, const QDateTime &deleted)
{
    return "[Trash Info]\nPath=" + pathInInfo.toPercentEncoding("/") + "\nDeletionDate="
        + deleted.toLocalTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';
}

bool CanRecycle(const QByteArray &path)
{
    struct stat st;
    struct statvfs vfs;
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0)
        return false;
    if (::statvfs(path.constData(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
        return false;
    const QByteArray folder = S_ISDIR(st.st_mode) ? path : folderOf(path);
    if (deviceOfNearest(dataHome()) == qint64(st.st_dev))
        return true;
    TrashLocation loc = findTrash(folder, st.st_dev, false);
    if (loc.base.valid())
        return true;
    // Creatable: the top folder (or the shared .Trash) lets us make our own folder.
    return !loc.topdir.isEmpty() && ::access(loc.topdir.constData(), W_OK | X_OK) == 0;
}

bool CanRecycle(const QString &path)
{
    return CanRecycle(QFile::encodeName(path));
}

int moveToTrash(CoreIO &io, int dirFd, const QByteArray &folderPath, const QByteArray &name,
                QByteArray *trashBase, QByteArray *trashName)
{
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    TrashLocation loc = findTrash(folderPath, st.st_dev, true);
    if (!loc.base.valid())
        return ENOTSUP;
    UniqueFd files = openOwnFolder(loc.base.get(), "files", true);
    UniqueFd info = openOwnFolder(loc.base.get(), "info", true);
    struct stat baseSt;
    if (!files.valid() || !info.valid() || ::fstat(files.get(), &baseSt) != 0)
        return ENOTSUP;
    if (baseSt.st_dev != st.st_dev)
        return EXDEV;

    const QByteArray physicalFolder = resolvePhysicalNative(folderPath);
    if (physicalFolder.isEmpty())
        return ENOENT;
    QByteArray original = joinPath(physicalFolder, name);
    if (!loc.topdir.isEmpty())
        original = original.mid(loc.topdir == "/" ? 1 : loc.topdir.size() + 1);
    const QByteArray text = trashInfoText(original, QDateTime::currentDateTime());
    const QByteArray path = joinPath(folderPath, name);

    for (int n = 1; n < 10000; ++n) {
        const QByteArray candidate = candidateName(name, n);
        const QByteArray infoName = candidate + ".trashinfo";
        const QByteArray infoPath = loc.basePath + "/info/" + infoName;
        // The info file is made first and exclusively: it is what reserves the name.
        const int fd = io.openAt(info.get(), infoName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, infoPath);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        int err = 0;
        if (io.pwriteAll(fd, text.constData(), size_t(text.size()), 0, infoPath) != text.size())
            err = errno;
        if (io.close(fd, infoPath) != 0 && !err)
            err = errno;
        if (!err && renameNoReplace(io, dirFd, name, files.get(), candidate, path) == 0) {
            if (trashBase)
                *trashBase = loc.basePath;
            if (trashName)
                *trashName = candidate;
            return 0;
        }
        if (!err)
            err = errno;
        ::unlinkat(info.get(), infoName.constData(), 0);
        // files/ may hold a name whose info is gone; the next candidate avoids it.
        if (err != EEXIST)
            return err;
    }
    return EEXIST;
}

} // namespace korv
