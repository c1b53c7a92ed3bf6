/*
 * Renames an entry between two directory descriptors without overwriting an existing destination,
 * trying renameat2 with RENAME_NOREPLACE first and, where that is unsupported, link-then-unlink
 * for non-folders or a rename after checking the name is free. A helper recognises a destination
 * that is the source object itself, so a case-only rename on a case-insensitive file system still
 * goes through.
 */
#include "companion/shell/renamenoreplace.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
// Given the kernel's value when the system headers lack the flag.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace korv {

namespace {

// On a file system that ignores case, "a" -> "A" finds "A" already there: it is the object itself.
bool sameObject(int oldDirFd, const QByteArray &oldName, int newDirFd, const QByteArray &newName)
{
    // True only when the names differ and both resolve, without following symlinks, to the same
    // device and inode; a non-folder must also have a link count of 1, so two separate hard links
    // to one file do not count as one object.
    struct stat a;
    struct stat b;
    return oldName != newName && ::fstatat(oldDirFd, oldName.constData(), &a, AT_SYMLINK_NOFOLLOW) == 0
        && ::fstatat(newDirFd, newName.constData(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino && (S_ISDIR(a.st_mode) || a.st_nlink == 1);
}

} // namespace

int renameNoReplace(int oldDirFd, const QByteArray &oldName, int newDirFd, const QByteArray &newName)
{
    if (::syscall(SYS_renameat2, oldDirFd, oldName.constData(), newDirFd, newName.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    // EEXIST: only a case variant of the object itself is renamed over; anything else really holds
    // the name.
    if (error == EEXIST) {
        if (sameObject(oldDirFd, oldName, newDirFd, newName)
            && ::renameat(oldDirFd, oldName.constData(), newDirFd, newName.constData()) == 0)
            return 0;
        return EEXIST;
    }
    // Only these errors mean the kernel or file system lacks RENAME_NOREPLACE; any other error is
    // final.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return error;

    struct stat st;
    if (::fstatat(oldDirFd, oldName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(oldDirFd, oldName.constData(), newDirFd, newName.constData(), 0) == 0) {
            // When the old name cannot be removed, the new link is taken away again so the file
            // does not stay under both names, and the unlink error is returned.
            if (::unlinkat(oldDirFd, oldName.constData(), 0) != 0) {
                const int unlinkError = errno;
                ::unlinkat(newDirFd, newName.constData(), 0);
                return unlinkError;
            }
            return 0;
        }
        if (errno == EEXIST)
            return EEXIST;
        // No hard links here either (FAT, some network shares): fall through to the checked rename.
    }
    // Folders, and files whose link failed for a reason other than EEXIST, get a plain rename once
    // the name is found free; any stat error other than ENOENT is returned as is.
    if (::fstatat(newDirFd, newName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    if (::renameat(oldDirFd, oldName.constData(), newDirFd, newName.constData()) != 0)
        return errno;
    return 0;
}

} // namespace korv
