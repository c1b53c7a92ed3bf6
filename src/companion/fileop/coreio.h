#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>
#include <sys/types.h>

namespace korv {

// The calls of the I/O layer a fault can be injected into.
enum class IoCall {
    Open,     // opening an existing object
    Create,   // creating a file, a folder or a link
    Read,
    Write,
    Clone,    // whole-file clone (FICLONE)
    CopyRange, // the kernel copy (copy_file_range), asked before its Read and Write
    Close,
    Rename,
    Unlink,
    SetAttr,  // mode and times
    Sync,
    Truncate,
    Xattr,    // setting an extended attribute (listing and reading are not hooked)
};

// Test seam: asked before each call of the I/O layer. It may shorten a transfer (`*length`, only
// for Read and Write) and/or return an errno value that the call then fails with, without doing
// anything. `path` is the object as the engine names it; `offset` is the file offset of a Read or
// Write, -1 otherwise. Hooks are called on the thread doing the work.
class IoFaultHook
{
public:
    virtual ~IoFaultHook() = default;
    virtual int fault(IoCall call, const QByteArray &path, qint64 offset, qint64 *length) = 0;
};

// Thin wrappers round the system calls the file operations use. Every wrapper returns what the
// system call returns and leaves errno set on failure, so the engine reads like plain POSIX code
// while tests can make any call fail at a chosen point.
class CoreIO
{
public:
    explicit CoreIO(IoFaultHook *hook = nullptr) : m_hook(hook) {}

    void setHook(IoFaultHook *hook) { m_hook = hook; }
    IoFaultHook *hook() const { return m_hook; }

    int openAt(int dirFd, const QByteArray &name, int flags, mode_t mode, const QByteArray &path);
    int close(int fd, const QByteArray &path);
    ssize_t pread(int fd, void *buffer, size_t length, qint64 offset, const QByteArray &path);
    // Writes all of `length` unless an error stops it; returns the bytes written (which is less
    // than `length` only with errno set; a write that makes no progress counts as ENOSPC).
    ssize_t pwriteAll(int fd, const void *buffer, size_t length, qint64 offset, const QByteArray &path);
    int cloneFile(int dstFd, int srcFd, const QByteArray &path);
    // copy_file_range between explicit offsets; the offsets are advanced by what was copied.
    ssize_t copyRange(int srcFd, qint64 *srcOffset, int dstFd, qint64 *dstOffset, size_t length,
                      const QByteArray &srcPath, const QByteArray &dstPath);
    int mkdirAt(int dirFd, const QByteArray &name, mode_t mode, const QByteArray &path);
    int symlinkAt(const QByteArray &target, int dirFd, const QByteArray &name, const QByteArray &path);
    int linkAt(int oldDirFd, const QByteArray &oldName, int newDirFd, const QByteArray &newName,
               const QByteArray &path);
    // Gives the open file `fd` (an unnamed O_TMPFILE file) the name `name`; fails with EEXIST
    // rather than replace anything.
    int linkFd(int fd, int dirFd, const QByteArray &name, const QByteArray &path);
    // flags: 0 (replaces an existing name) or RENAME_NOREPLACE.
    int renameAt(int oldDirFd, const QByteArray &oldName, int newDirFd, const QByteArray &newName,
                 unsigned flags, const QByteArray &path);
    int unlinkAt(int dirFd, const QByteArray &name, int flags, const QByteArray &path);
    int fchmod(int fd, mode_t mode, const QByteArray &path);
    int fchown(int fd, uid_t owner, gid_t group, const QByteArray &path);
    int futimens(int fd, const struct timespec times[2], const QByteArray &path);
    int utimensAt(int dirFd, const QByteArray &name, const struct timespec times[2], int flags,
                  const QByteArray &path);
    int fdatasync(int fd, const QByteArray &path);
    int ftruncate(int fd, qint64 length, const QByteArray &path);
    ssize_t listXattrs(int fd, char *names, size_t size);
    ssize_t getXattr(int fd, const char *name, void *value, size_t size);
    int setXattr(int fd, const char *name, const void *value, size_t size, const QByteArray &path);

private:
    // The injected errno for a call without a length, or 0.
    int injected(IoCall call, const QByteArray &path);

    IoFaultHook *m_hook = nullptr;
};

// The outcome of renameAt with RENAME_NOREPLACE on file systems that do not offer it: the name is
// linked and the old one unlinked, or, where links are not possible either, renamed after checking
// that the new name is free. Never replaces an existing name (fails with EEXIST instead).
int renameNoReplace(CoreIO &io, int oldDirFd, const QByteArray &oldName, int newDirFd,
                    const QByteArray &newName, const QByteArray &path);

} // namespace korv
