/*
 * Wraps each system call the file operations use so that a test hook can fail it, or shorten a
 * transfer, before the kernel is asked. When the hook returns an errno value, the wrapper sets
 * errno, returns -1 and does nothing else. Opens, reads, writes and kernel copies are repeated on
 * EINTR, so callers never see that interruption. Reads and writes hand their length to the hook,
 * which may cut it down; the other calls go through `injected`, which passes no length.
 * `renameNoReplace` builds a rename that never replaces anything out of `renameAt`, `linkAt` and
 * `unlinkAt` for file systems that lack RENAME_NOREPLACE.
 */
#include "companion/fileop/coreio.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <cstdio>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace korv {

// Passes offset -1 and a throwaway length, because only Read and Write transfers may be shortened.
// Without a hook it returns 0, so every wrapper goes on to the real call.
int CoreIO::injected(IoCall call, const QByteArray &path)
{
    if (!m_hook)
        return 0;
    qint64 unused = 0;
    return m_hook->fault(call, path, -1, &unused);
}

// Makes the enclosing wrapper return -1 with errno set to the hook's value, the same shape a
// failing system call has, so callers need no separate path for injected faults.
#define KORV_INJECT(call, path)                 \
    do {                                        \
        if (const int e_ = injected(call, path)) { \
            errno = e_;                         \
            return -1;                          \
        }                                       \
    } while (false)

int CoreIO::openAt(int dirFd, const QByteArray &name, int flags, mode_t mode, const QByteArray &path)
{
    // O_TMPFILE carries the O_DIRECTORY bit, so all of its bits must match; otherwise a plain
    // folder open with O_DIRECTORY would be counted as a Create.
    const bool creates = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    KORV_INJECT(creates ? IoCall::Create : IoCall::Open, path);
    int fd;
    do {
        fd = ::openat(dirFd, name.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int CoreIO::close(int fd, const QByteArray &path)
{
    if (const int e = injected(IoCall::Close, path)) {
        // The descriptor is still released, as the kernel does when close reports an error.
        ::close(fd);
        errno = e;
        return -1;
    }
    return ::close(fd);
}

ssize_t CoreIO::pread(int fd, void *buffer, size_t length, qint64 offset, const QByteArray &path)
{
    if (m_hook) {
        // The hook may shorten the read, and qBound keeps the result within 0..length. For
        // example, asked for 65536 bytes with the hook giving 100, only 100 are read; a negative
        // value becomes a read of 0 bytes.
        qint64 len = qint64(length);
        if (const int e = m_hook->fault(IoCall::Read, path, offset, &len)) {
            errno = e;
            return -1;
        }
        length = size_t(qBound<qint64>(0, len, qint64(length)));
    }
    ssize_t n;
    do {
        n = ::pread(fd, buffer, length, offset);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t CoreIO::pwriteAll(int fd, const void *buffer, size_t length, qint64 offset, const QByteArray &path)
{
    const char *p = static_cast<const char *>(buffer);
    size_t done = 0;
    // Each chunk asks the hook again at its own offset, so a test can fail a write part way
    // through a file.
    while (done < length) {
        size_t chunk = length - done;
        int err = 0;
        if (m_hook) {
            qint64 len = qint64(chunk);
            err = m_hook->fault(IoCall::Write, path, offset + qint64(done), &len);
            chunk = size_t(qBound<qint64>(0, len, qint64(chunk)));
        }
        // A hook that cuts a chunk to nothing without naming an error is treated as a full disk;
        // without this the loop would spin forever.
        if (err == 0 && chunk == 0)
            err = ENOSPC;
        if (err) {
            errno = err;
            // Returns the bytes already written rather than -1, with errno telling why; callers
            // detect failure by comparing the result with `length`.
            return ssize_t(done);
        }
        // Writes at offset + done, so a short write goes on where it stopped. For example, with
        // 10000 bytes asked and 4096 written, the next call writes 5904 bytes at offset + 4096.
        const ssize_t n = ::pwrite(fd, p + done, chunk, offset + qint64(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ssize_t(done);
        }
        // A write that makes no progress would otherwise loop forever, so it is reported as
        // ENOSPC.
        if (n == 0) {
            errno = ENOSPC;
            return ssize_t(done);
        }
        done += size_t(n);
    }
    return ssize_t(done);
}

int CoreIO::cloneFile(int dstFd, int srcFd, const QByteArray &path)
{
    KORV_INJECT(IoCall::Clone, path);
    return ::ioctl(dstFd, FICLONE, srcFd);
}

ssize_t CoreIO::copyRange(int srcFd, qint64 *srcOffset, int dstFd, qint64 *dstOffset, size_t length,
                          const QByteArray &srcPath, const QByteArray &dstPath)
{
    if (m_hook) {
        qint64 len = qint64(length);
        // The hook is asked three times, in the order CopyRange, Read, Write. All three share
        // `len`, so any of them may fail the call or shorten it, and a nonzero request cut to
        // nothing becomes ENOSPC.
        int e = m_hook->fault(IoCall::CopyRange, dstPath, *dstOffset, &len);
        if (!e)
            e = m_hook->fault(IoCall::Read, srcPath, *srcOffset, &len);
        if (!e)
            e = m_hook->fault(IoCall::Write, dstPath, *dstOffset, &len);
        if (!e && len <= 0 && length > 0)
            e = ENOSPC;
        if (e) {
            errno = e;
            return -1;
        }
        length = size_t(qMin<qint64>(len, qint64(length)));
    }
    // Works on local copies, so the caller's offsets move only when bytes were actually copied. A
    // result of 0 (end of the source) or an error leaves them as they were.
    loff_t in = *srcOffset, out = *dstOffset;
    ssize_t n;
    do {
        n = ::copy_file_range(srcFd, &in, dstFd, &out, length, 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        *srcOffset = in;
        *dstOffset = out;
    }
    return n;
}

int CoreIO::mkdirAt(int dirFd, const QByteArray &name, mode_t mode, const QByteArray &path)
{
    KORV_INJECT(IoCall::Create, path);
    return ::mkdirat(dirFd, name.constData(), mode);
}

int CoreIO::symlinkAt(const QByteArray &target, int dirFd, const QByteArray &name, const QByteArray &path)
{
    KORV_INJECT(IoCall::Create, path);
    return ::symlinkat(target.constData(), dirFd, name.constData());
}

int CoreIO::linkAt(int oldDirFd, const QByteArray &oldName, int newDirFd, const QByteArray &newName,
                   const QByteArray &path)
{
    // Giving an object a further name counts as a Rename for the hook, since `renameNoReplace` and
    // the placing of copies use links as a way of naming.
    KORV_INJECT(IoCall::Rename, path);
    return ::linkat(oldDirFd, oldName.constData(), newDirFd, newName.constData(), 0);
}

int CoreIO::linkFd(int fd, int dirFd, const QByteArray &name, const QByteArray &path)
{
    KORV_INJECT(IoCall::Rename, path);
    char proc[64];
    // The /proc/self/fd/N path names the open descriptor itself. Linking it with AT_SYMLINK_FOLLOW
    // gives an unnamed O_TMPFILE file a name, and linkat fails with EEXIST if that name is taken.
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, dirFd, name.constData(), AT_SYMLINK_FOLLOW);
}

int CoreIO::renameAt(int oldDirFd, const QByteArray &oldName, int newDirFd, const QByteArray &newName,
                     unsigned flags, const QByteArray &path)
{
    KORV_INJECT(IoCall::Rename, path);
    return ::renameat2(oldDirFd, oldName.constData(), newDirFd, newName.constData(), flags);
}

int CoreIO::unlinkAt(int dirFd, const QByteArray &name, int flags, const QByteArray &path)
{
    KORV_INJECT(IoCall::Unlink, path);
    return ::unlinkat(dirFd, name.constData(), flags);
}

int CoreIO::fchmod(int fd, mode_t mode, const QByteArray &path)
{
    KORV_INJECT(IoCall::SetAttr, path);
    return ::fchmod(fd, mode);
}

int CoreIO::fchown(int fd, uid_t owner, gid_t group, const QByteArray &path)
{
    KORV_INJECT(IoCall::SetAttr, path);
    return ::fchown(fd, owner, group);
}

int CoreIO::futimens(int fd, const struct timespec times[2], const QByteArray &path)
{
    KORV_INJECT(IoCall::SetAttr, path);
    return ::futimens(fd, times);
}

int CoreIO::utimensAt(int dirFd, const QByteArray &name, const struct timespec times[2], int flags,
                      const QByteArray &path)
{
    KORV_INJECT(IoCall::SetAttr, path);
    return ::utimensat(dirFd, name.constData(), times, flags);
}

int CoreIO::fdatasync(int fd, const QByteArray &path)
{
    KORV_INJECT(IoCall::Sync, path);
    return ::fdatasync(fd);
}

int CoreIO::ftruncate(int fd, qint64 length, const QByteArray &path)
{
    KORV_INJECT(IoCall::Truncate, path);
    return ::ftruncate(fd, length);
}

ssize_t CoreIO::listXattrs(int fd, char *names, size_t size)
{
    return ::flistxattr(fd, names, size);
}

ssize_t CoreIO::getXattr(int fd, const char *name, void *value, size_t size)
{
    return ::fgetxattr(fd, name, value, size);
}

int CoreIO::setXattr(int fd, const char *name, const void *value, size_t size, const QByteArray &path)
{
    KORV_INJECT(IoCall::Xattr, path);
    return ::fsetxattr(fd, name, value, size, 0);
}

#undef KORV_INJECT

int renameNoReplace(CoreIO &io, int oldDirFd, const QByteArray &oldName, int newDirFd,
                    const QByteArray &newName, const QByteArray &path)
{
    // The kernel flag is tried first. Only EINVAL, ENOSYS or EOPNOTSUPP mean the flag is
    // unsupported; any other errno is a real failure and is returned as is.
    if (io.renameAt(oldDirFd, oldName, newDirFd, newName, RENAME_NOREPLACE, path) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    // The file system cannot refuse to replace by itself. A hard link can: it fails on an existing
    // name. Folders cannot be linked, and some file systems have no links at all; those get a
    // rename after checking the name is free, which leaves only a narrow race instead of a
    // certain overwrite.
    if (io.linkAt(oldDirFd, oldName, newDirFd, newName, path) == 0) {
        // Both names now point at the same object, so unlinking the old one completes the move. If
        // that unlink fails, the new name is removed with an unhooked call and the unlink's errno
        // is restored, so the caller learns why the move failed.
        if (io.unlinkAt(oldDirFd, oldName, 0, path) == 0)
            return 0;
        const int e = errno;
        ::unlinkat(newDirFd, newName.constData(), 0);
        errno = e;
        return -1;
    }
    if (errno == EEXIST)
        return -1;
    // Uses AT_SYMLINK_NOFOLLOW so that a dangling symbolic link at the new name still counts as
    // taken.
    struct stat st;
    if (::fstatat(newDirFd, newName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    // Any error other than ENOENT means it cannot be told whether the name is free, so nothing is
    // renamed.
    if (errno != ENOENT)
        return -1;
    return io.renameAt(oldDirFd, oldName, newDirFd, newName, 0, path);
}

} // namespace korv
