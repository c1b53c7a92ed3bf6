/*
 * Wraps POSIX calls for the file operations. CoreFile holds one descriptor and records the errno
 * of its last failure, with reading, writing, seeking and timestamps on it, while the free
 * functions test paths for existence, writability, size and free space. ForEachFileObjectEx walks
 * a folder tree through a CoreIO, the caller's or a local one, and Walker carries its flags, mask
 * and callback down the recursion. Walker turns each entry into a FileFindData and reports it as a
 * file, folder or unreadable event, and a callback returning 0 ends the walk. ForEachFileObject
 * adapts a simpler callback to that walk.
 */
#include "companion/fileop/fileservices.h"

#include "companion/fileop/coreio.h"
#include "companion/fileop/job.h"
#include "companion/fileop/names.h"
#include "companion/fileop/renamemask.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace korv {

namespace {

qint64 nanos(const struct statx_timestamp &t)
{
    // Nanoseconds since the epoch; for example 2 s and 5 ns gives 2000000005.
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Fills `times` from statx of `name` relative to `dirFd`. `created` is -1 when the file system
// gives no birth time. Returns false, with errno from statx, when the call fails; `out` receives
// the whole record for callers that also need mode and size.
bool timesOf(int dirFd, const char *name, int flags, FileTimes *times, struct statx *out = nullptr)
{
    struct statx sx;
    if (::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    times->accessed = nanos(sx.stx_atime);
    times->modified = nanos(sx.stx_mtime);
    times->created = (sx.stx_mask & STATX_BTIME) ? nanos(sx.stx_btime) : -1;
    if (out)
        *out = sx;
    return true;
}

// UTIME_OMIT for times that are unknown, so a partial set leaves the others alone.
void toTimespecs(const FileTimes &t, struct timespec ts[2])
{
    // Splits nanoseconds back into seconds and remainder; for example 1500000000 becomes 1 s and
    // 500000000 ns.
    const auto conv = [](qint64 ns, struct timespec *out) {
        if (ns < 0) {
            out->tv_sec = 0;
            out->tv_nsec = UTIME_OMIT;
        } else {
            out->tv_sec = ns / 1000000000;
            out->tv_nsec = ns % 1000000000;
        }
    };
    conv(t.accessed, &ts[0]);
    conv(t.modified, &ts[1]);
}

// State of one ForEachFileObjectEx walk. Once `stopped` is set, report sends nothing more and the
// loops in walk return.
struct Walker
{
    quint32 flags;
    QString mask;
    const FileObjectCallbackEx &callback;
    void *context;
    CoreIO &io;
    bool stopped = false;
    // Device and inode of the folders from the start down to the one being read.
    QList<QPair<dev_t, ino_t>> ancestors;

    // Decides only whether an entry is reported. An empty mask matches every name without calling
    // MatchMask.
    bool wanted(const FileFindData &d) const
    {
        if (d.isLink && (flags & FEFO_SKIP_LINKS))
            return false;
        if (!d.isFolder && !d.isLink && !S_ISREG(d.mode) && (flags & FEFO_SKIP_SPECIAL))
            return false;
        return mask.isEmpty() || MatchMask(mask, textFromName(d.name));
    }

    void report(int event, const QByteArray &folder, const FileFindData &d)
    {
        if (!stopped && callback(event, folder, d, context) == 0)
            stopped = true;
    }

    // Takes `d` by value because it marks it as a folder and attaches the error. errno is set too,
    // so a callback reading errno sees the same cause. Nothing is reported without
    // FEFO_REPORT_ERRORS.
    void reportUnreadable(const QByteArray &folder, FileFindData d, int error)
    {
        if (!(flags & FEFO_REPORT_ERRORS))
            return;
        d.isFolder = true;
        d.error = error;
        errno = error;
        report(FEFO_EVENT_UNREADABLE, folder, d);
    }

    // Maps the directory entry's type byte to the mode's type bits. It gives 0 for DT_UNKNOWN and
    // other types, which makes describe fall back to statx.
    static mode_t modeOfType(unsigned char type)
    {
        switch (type) {
        case DT_REG: return S_IFREG;
        case DT_DIR: return S_IFDIR;
        case DT_LNK: return S_IFLNK;
        case DT_FIFO: return S_IFIFO;
        case DT_SOCK: return S_IFSOCK;
        case DT_CHR: return S_IFCHR;
        case DT_BLK: return S_IFBLK;
        default: return 0;
        }
    }

    // False when the entry vanished meanwhile.
    bool describe(int dirFd, const DirEntry &entry, FileFindData *d) const
    {
        d->name = entry.name;
        // Under FEFO_TYPES_ONLY the entry's own type spares a statx per entry, but times and size
        // are then not filled.
        const mode_t fromDir = (flags & FEFO_TYPES_ONLY) ? modeOfType(entry.type) : 0;
        if (fromDir != 0) {
            d->mode = fromDir;
        } else {
            struct statx sx;
            // AT_SYMLINK_NOFOLLOW describes a link as itself, not its target.
            if (!timesOf(dirFd, entry.name.constData(), AT_SYMLINK_NOFOLLOW, &d->times, &sx))
                return false;
            d->mode = sx.stx_mode;
            d->size = qint64(sx.stx_size);
        }
        d->isFolder = S_ISDIR(d->mode);
        d->isLink = S_ISLNK(d->mode);
        return true;
    }

    // True when `fd` has the device and inode of a folder on the current path, so entering it
    // would reach a folder again below itself. A failing fstat counts as not an ancestor.
    bool isAncestor(int fd) const
    {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return false;
        return ancestors.contains(qMakePair(st.st_dev, st.st_ino));
    }

    void walk(int dirFd, const QByteArray &folder, int depth)
    {
        struct stat self;
        if (::fstat(dirFd, &self) == 0)
            ancestors.append(qMakePair(self.st_dev, self.st_ino));
        // The guard shrinks the ancestor list back on every return path, so sibling folders do not
        // see this one as an ancestor.
        const auto popSelf = qScopeGuard([this, n = ancestors.size()] { ancestors.resize(qMax<qsizetype>(0, n - 1)); });
        QList<DirEntry> entries;
        // A nonzero result is an error code. The folder itself is then reported as unreadable,
        // named by its last component within its parent.
        if (const int e = readDirEntries(dirFd, &entries)) {
            FileFindData d;
            d.name = lastComponent(folder);
            reportUnreadable(folderOf(folder), d, e);
            return;
        }
        for (const DirEntry &entry : std::as_const(entries)) {
            if (stopped)
                return;
            FileFindData d;
            if (!describe(dirFd, entry, &d))
                continue; // gone meanwhile
            if (!d.isFolder) {
                if (wanted(d))
                    report(FEFO_EVENT_FILE, folder, d);
                continue;
            }
            // Folders are reported before their contents by default and after them under
            // FEFO_FOLDERS_AFTER. The mask governs only reporting, so a folder the mask rejects is
            // still entered.
            const bool reportIt = (flags & FEFO_REPORT_FOLDERS) && wanted(d);
            if (reportIt && !(flags & FEFO_FOLDERS_AFTER))
                report(FEFO_EVENT_FOLDER, folder, d);
            if (stopped)
                return;
            // The depth cap of 1024 ends recursion even without a loop. Under FEFO_ASK_ENTER the
            // ENTER event's answer decides only whether to descend; a 0 there does not stop the
            // walk.
            bool enter = depth < 1024;
            if (enter && (flags & FEFO_ASK_ENTER))
                enter = callback(FEFO_EVENT_ENTER, folder, d, context) != 0;
            if (enter) {
                const QByteArray sub = joinPath(folder, entry.name);
                // Opened relative to `dirFd`. O_NOFOLLOW refuses the entry if it became a link
                // after describe.
                UniqueFd fd(io.openAt(dirFd, entry.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, sub));
                if (!fd.valid())
                    reportUnreadable(folder, d, errno);
                else if (isAncestor(fd.get()))
                    reportUnreadable(folder, d, ELOOP);
                else
                    walk(fd.get(), sub, depth + 1);
            }
            if (reportIt && (flags & FEFO_FOLDERS_AFTER))
                report(FEFO_EVENT_FOLDER, folder, d);
        }
    }
};

} // namespace

// Stores errno as the last error and returns false, so callers can end with `return fail();`.
bool CoreFile::fail()
{
    m_error = errno;
    return false;
}

bool CoreFile::Open(const QByteArray &path, int mode)
{
    Close();
    // Non-blocking so that a FIFO under the name can neither hang the open nor be used.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
    case ModeRead: flags |= O_RDONLY; break;
    case ModeWrite: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case ModeReadWrite: flags |= O_RDWR; break;
    case ModeCreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    default: errno = EINVAL; return fail();
    }
    m_fd = ::open(path.constData(), flags, 0666);
    if (m_fd < 0)
        return fail();
    struct stat st;
    // Only regular files are accepted: a folder gives EISDIR, and devices, FIFOs and sockets give
    // ENODEV. After the check O_NONBLOCK is cleared, so reads and writes block as usual.
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        ::close(m_fd);
        m_fd = -1;
        errno = e;
        return fail();
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool CoreFile::Open(const QString &path, int mode)
{
    return Open(QFile::encodeName(path), mode);
}

// Closing a closed file succeeds. The descriptor is forgotten even when close fails.
bool CoreFile::Close()
{
    if (m_fd < 0)
        return true;
    const int r = ::close(m_fd);
    m_fd = -1;
    return r == 0 || fail();
}

// Retries on EINTR. Returns the bytes read, which may be fewer than `size`, or 0 at end of file,
// or -1 with the error stored.
qint64 CoreFile::Read(void *buffer, qint64 size)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, size_t(size));
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            fail();
            return -1;
        }
    }
}

// Loops because write may take only part of the buffer. A write of zero bytes is treated as a full
// disk.
bool CoreFile::Write(const void *buffer, qint64 size)
{
    const char *p = static_cast<const char *>(buffer);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        if (n == 0) {
            errno = ENOSPC;
            return fail();
        }
        p += n;
        size -= n;
    }
    return true;
}

// Reads exactly `size` bytes into `buffer` before writing any of them. For example, with 100 bytes
// left in the source and `size` 4096, the copy fails with EIO and nothing is written.
bool CoreFile::CopyBinFrom(CoreFile &source, void *buffer, qint64 size)
{
    char *p = static_cast<char *>(buffer);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = source.Read(p + got, size - got);
        if (n < 0) {
            m_error = source.LastError();
            return false;
        }
        if (n == 0) {
            m_error = EIO; // the source ended early: the copy would be short
            return false;
        }
        got += n;
    }
    return Write(buffer, size);
}

// -1 when fstat fails.
qint64 CoreFile::Size() const
{
    struct stat st;
    return ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : -1;
}

qint64 CoreFile::Pos() const
{
    return ::lseek(m_fd, 0, SEEK_CUR);
}

// Succeeds only when the new offset equals `pos`.
bool CoreFile::Seek(qint64 pos)
{
    return ::lseek(m_fd, pos, SEEK_SET) == pos || fail();
}

// AT_EMPTY_PATH with an empty name makes statx describe the open descriptor itself.
bool CoreFile::GetTime(FileTimes *times) const
{
    return timesOf(m_fd, "", AT_EMPTY_PATH, times);
}

bool CoreFile::SetTime(const FileTimes &times)
{
    struct timespec ts[2];
    toTimespecs(times, ts);
    return ::futimens(m_fd, ts) == 0 || fail();
}

// Flags 0 follow links, unlike the walk.
bool CoreFile::GetTime(const QByteArray &path, FileTimes *times)
{
    return timesOf(AT_FDCWD, path.constData(), 0, times);
}

bool CoreFile::SetTime(const QByteArray &path, const FileTimes &times)
{
    struct timespec ts[2];
    toTimespecs(times, ts);
    return ::utimensat(AT_FDCWD, path.constData(), ts, 0) == 0;
}

bool CoreFile::Delete(const QByteArray &path, int)
{
    return ::unlink(path.constData()) == 0;
}

// Follows links; returns kUnknownSize for a missing path or for anything but a regular file.
quint64 CSFile::GetSize64(const QByteArray &path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return kUnknownSize;
    return quint64(st.st_size);
}

quint64 CSFile::GetSize64(const QString &path)
{
    return GetSize64(QFile::encodeName(path));
}

// Space available to unprivileged users, f_bavail blocks of f_frsize bytes; for example 1000 ×
// 4096 = 4096000. Returns 0 when statvfs fails, the same as a full disk.
quint64 GetFreeBytes(const QByteArray &path)
{
    struct statvfs vfs;
    if (::statvfs(path.constData(), &vfs) != 0)
        return 0;
    return quint64(vfs.f_bavail) * quint64(vfs.f_frsize);
}

quint64 GetFreeBytes(const QString &path)
{
    return GetFreeBytes(QFile::encodeName(path));
}

// lstat comes first so a dangling link counts as an existing file. For a link that resolves, the
// second stat describes the target, so a link to a folder is not a file.
bool FileExists(const QByteArray &path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) != 0)
        return true; // a dangling link still holds the name
    return !S_ISDIR(st.st_mode);
}

bool FileExists(const QString &path)
{
    return FileExists(QFile::encodeName(path));
}

// stat follows links, so a link to a folder counts as a folder.
bool FolderExists(const QByteArray &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderExists(const QString &path)
{
    return FolderExists(QFile::encodeName(path));
}

// lstat: any object counts, dangling links included.
bool FileOrFolderExists(const QByteArray &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(path.constData(), &st) == 0;
}

bool FileOrFolderExists(const QString &path)
{
    return FileOrFolderExists(QFile::encodeName(path));
}

// Creating entries in a folder needs both write and search permission. AT_EACCESS checks with the
// effective ids.
bool IsDirWritable(const QByteArray &path)
{
    return FolderExists(path) && ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool IsDirWritable(const QString &path)
{
    return IsDirWritable(QFile::encodeName(path));
}

// False when `folder` cannot be opened or the callback stopped the walk. Unreadable subfolders are
// reported, not returned.
bool ForEachFileObjectEx(quint32 flags, const QByteArray &folder, const QString &mask,
                         const FileObjectCallbackEx &callback, void *context, CoreIO *io)
{
    CoreIO own;
    CoreIO &used = io ? *io : own;
    UniqueFd fd(used.openAt(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY, 0, folder));
    if (!fd.valid())
        return false;
    // "*.*" stands for every name and becomes the empty mask.
    Walker w{flags, mask == QLatin1String("*.*") ? QString() : mask, callback, context, used, false, {}};
    w.walk(fd.get(), folder, 0);
    return !w.stopped;
}

bool ForEachFileObject(quint32 flags, const QByteArray &folder, const QString &mask,
                       const FileObjectCallback &callback, void *context)
{
    // Only file and folder events reach the simpler callback. The flags passed on drop error
    // reports and enter questions, so every folder is entered up to the depth cap.
    const FileObjectCallbackEx ex = [&](int event, const QByteArray &f, const FileFindData &d, void *ctx) {
        if (event == FEFO_EVENT_FILE || event == FEFO_EVENT_FOLDER)
            return callback(f, d.name, ctx);
        return 1;
    };
    return ForEachFileObjectEx(flags & ~(FEFO_REPORT_ERRORS | FEFO_ASK_ENTER), folder, mask, ex, context);
}

} // namespace korv
