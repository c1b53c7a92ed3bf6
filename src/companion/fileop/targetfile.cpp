#include "companion/fileop/targetfile.h"

#include "companion/fileop/copyengine.h"
#include "companion/fileop/xattrcopy.h"

#include <cerrno>
#include <fcntl.h>

namespace korv {

int createTarget(FileOpJob &job, const Loc &dst, bool replace, UniqueFd *out, QByteArray *tmpName)
{
    CoreIO &io = job.io;
    tmpName->clear();
    // An unnamed file (O_TMPFILE) never shows in the folder until it is complete, and vanishes by
    // itself if we crash. A replacement is written under a hidden name instead, because only a
    // rename can take the place of an existing file in one step.
    if (!replace && job.unnamedFilesWork(dst.dirFd)) {
        out->reset(io.openAt(dst.dirFd, ".", O_TMPFILE | O_WRONLY, 0600, dst.path));
        if (out->valid())
            return 0;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return errno;
        job.unnamedFilesFail(dst.dirFd);
    }
    for (int tries = 0; tries < 100; ++tries) {
        *tmpName = temporaryName();
        out->reset(io.openAt(dst.dirFd, *tmpName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, dst.path));
        if (out->valid())
            return 0;
        if (errno != EEXIST)
            break;
    }
    const int e = errno;
    tmpName->clear();
    return e;
}

int setTargetAttributes(FileOpJob &job, int in, int fd, const struct stat &st, const QByteArray &path)
{
    // First, while the copy is still writable for us; file capabilities go with the owner, like
    // the set-user bit below.
    if (in >= 0) {
        if (const int e = copyXattrs(job.io, in, fd, S_ISDIR(st.st_mode), st.st_uid == job.euid, path))
            return e;
    }
    mode_t mode = st.st_mode & 07777;
    // The copy belongs to whoever copies it; carrying set-user or set-group bits over to a new owner
    // would hand out that owner's rights.
    if (st.st_uid != job.euid)
        mode &= ~mode_t(S_ISUID);
    if (st.st_gid != job.egid)
        mode &= ~mode_t(S_ISGID);
    // File systems without Unix modes (FAT) refuse; the data itself is fine, so that is no failure.
    if (job.io.fchmod(fd, mode, path) != 0 && errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (job.io.futimens(fd, times, path) != 0 && errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    return 0;
}

int closeTarget(CoreIO &io, UniqueFd *out, const QByteArray &path)
{
    if (!out->valid())
        return 0;
    return io.close(out->release(), path) == 0 ? 0 : errno;
}

int placeTarget(CoreIO &io, const Loc &dst, const QByteArray &tmpName, bool replace)
{
    const int r = replace ? io.renameAt(dst.dirFd, tmpName, dst.dirFd, dst.name, 0, dst.path)
                          : renameNoReplace(io, dst.dirFd, tmpName, dst.dirFd, dst.name, dst.path);
    return r == 0 ? 0 : errno;
}

} // namespace korv
