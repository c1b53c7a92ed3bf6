/*
 * Copies and moves files, folders and symbolic links named by a directory descriptor plus a name,
 * asking about conflicts and reporting errors through the job. copyEntry looks at the source and
 * target, then hands off to copyFile, copyDir or copyLink; copyDir calls copyEntry again for each
 * entry. New objects are made under a temporary or unnamed name and put in place by place, which
 * turns a name taken meanwhile into a replace question. moveEntry renames first; across file
 * systems it copies with source removal, or copies a whole folder under a MoveLog, verifies and
 * syncs it, and only then removes the recorded sources. m_linked lets later names of a multi-link
 * source become hard links to its first copy.
 */
#include "companion/fileop/copyengine.h"

#include "companion/fileop/names.h"
#include "companion/fileop/targetfile.h"
#include "companion/fileop/xattrcopy.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace korv {

namespace {

// Equal device and inode means both stats describe one object, for example two hard links to the
// same file.
bool sameObject(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Returns 0 or the errno value instead of -1, the shape that m_job.attempt lambdas return; a link
// is described itself, not followed.
int statAt(const Loc &loc, struct stat *st)
{
    return ::fstatat(loc.dirFd, loc.name.constData(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}


// readlinkat truncates silently, so a result that fills the buffer may be cut off; the loop
// doubles the buffer until the result is shorter than it.
int readLinkAt(const Loc &loc, qint64 sizeHint, QByteArray *target)
{
    // The +1 lets a target of exactly the hinted length come back shorter than the buffer on the
    // first try; the bounds keep the start between 64 and 65536 bytes. Example: hint 100 gives
    // 101; if the link has grown to 150 bytes meanwhile, n equals 101 and the next try uses 202.
    qsizetype size = qsizetype(qBound(qint64(64), sizeHint + 1, qint64(1) << 16));
    for (;;) {
        target->resize(size);
        const ssize_t n = ::readlinkat(loc.dirFd, loc.name.constData(), target->data(), size_t(size));
        if (n < 0)
            return errno;
        if (n < size) {
            target->resize(n);
            return 0;
        }
        size *= 2;
    }
}

} // namespace

// 64 random bits in hex under a hidden prefix; every caller retries up to 100 times when the name
// already exists.
QByteArray temporaryName()
{
    return ".korv-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".part";
}

// Gathers what the replace question shows; a folder's size is -1.
ObjectFacts factsOf(const QByteArray &path, const struct stat &st)
{
    ObjectFacts f;
    f.path = path;
    f.isFolder = S_ISDIR(st.st_mode);
    f.size = f.isFolder ? -1 : qint64(st.st_size);
    // Nanoseconds are truncated to milliseconds, so 1.9995 s becomes 1999 ms.
    f.modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    return f;
}

// Example: "a.tar.gz" gives "a.tar - Copy.gz", then "a.tar - Copy (2).gz". A name whose only dot
// is its first character, or any folder, keeps the whole name as stem.
QByteArray Copier::copyName(int dirFd, const QByteArray &name, bool isFolder)
{
    QByteArray stem = name, ext;
    const qsizetype dot = name.lastIndexOf('.');
    if (!isFolder && dot > 0) {
        stem = name.left(dot);
        ext = name.mid(dot);
    }
    for (int n = 1;; ++n) {
        const QByteArray candidate =
            stem + " - Copy" + (n == 1 ? QByteArray() : " (" + QByteArray::number(n) + ')') + ext;
        struct stat st;
        // Only ENOENT makes a candidate free; a name that exists or cannot be checked moves on to
        // the next number.
        if (::fstatat(dirFd, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return candidate;
    }
}

// Returns Stop when the job must end, Skipped when this entry or something in it was left out, and
// Done otherwise. The target's existence is checked first, so the answer to the replace question
// is known before any copying starts.
Flow Copier::copyEntry(const Loc &src, const Loc &dst, bool removeSource, unsigned char typeHint)
{
    if (m_job.cancelled())
        return Flow::Stop;
    struct stat sst = {};
    bool haveStat = false;
    // A file the directory calls regular is opened (never following a link) and checked there;
    // everything else is looked at first.
    if (typeHint != DT_REG) {
        const Flow f = m_job.attempt(src.path, [&] { return statAt(src, &sst); });
        if (f != Flow::Done)
            return f;
        haveStat = true;
    }
    struct stat dstSt;
    bool exists = false;
    Flow f = m_job.attempt(dst.path, [&] {
        if (statAt(dst, &dstSt) == 0) {
            exists = true;
            return 0;
        }
        // A missing target is not an error: exists stays false and the copy goes on as new.
        return errno == ENOENT ? 0 : errno;
    });
    if (f != Flow::Done)
        return f;
    if (exists) {
        // The type comparison needs the source's stat, which a DT_REG hint skipped above.
        if (!haveStat) {
            f = m_job.attempt(src.path, [&] { return statAt(src, &sst); });
            if (f != Flow::Done)
                return f;
            haveStat = true;
        }
        // A folder never replaces a non-folder or the other way round; the job's stopped state
        // decides between Stop and Skipped.
        if (S_ISDIR(sst.st_mode) != S_ISDIR(dstSt.st_mode)) {
            m_job.reportError(dst.path, kErrTypeClash, false);
            return m_job.stopped() ? Flow::Stop : Flow::Skipped;
        }
        // Yes and YesToAll fall through, so the copy replaces or, for folders, merges.
        switch (m_job.askReplace(factsOf(dst.path, dstSt), factsOf(src.path, sst))) {
        case YesNoAll::Cancel: return Flow::Stop;
        case YesNoAll::No:
        case YesNoAll::NoToAll: return Flow::Skipped;
        default: break;
        }
    }
    // Without a stat the hint said regular and no target exists; copyFile checks the type itself
    // after opening.
    if (!haveStat || S_ISREG(sst.st_mode))
        return copyFile(src, dst, exists, removeSource);
    if (S_ISDIR(sst.st_mode))
        return copyDir(src, dst, sst, exists, removeSource);
    if (S_ISLNK(sst.st_mode))
        return copyLink(src, dst, sst, exists, removeSource);
    // Devices, FIFOs and sockets are not copied.
    m_job.reportError(src.path, kErrSpecialFile, false);
    return m_job.stopped() ? Flow::Stop : Flow::Skipped;
}

// Each pass of the loop is one full attempt from opening the source, so Retry after an error
// starts over with fresh descriptors. A finished copy either already carries its final name
// through linkFd or sits under a temporary name that place moves into position.
Flow Copier::copyFile(const Loc &src, const Loc &dst, bool replace, bool removeSource)
{
    CoreIO &io = m_job.io;
    for (;;) {
        if (m_job.cancelled())
            return Flow::Stop;
        QByteArray failedPath = src.path;
        int err = 0;
        // O_NONBLOCK: should the object have become a FIFO since it was listed, opening it must
        // not wait for a writer; the type is checked before anything is read.
        UniqueFd in(io.openAt(src.dirFd, src.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, src.path));
        struct stat st = {};
        if (!in.valid())
            err = errno == ELOOP ? kErrTypeClash : errno;
        else if (::fstat(in.get(), &st) != 0)
            err = errno;
        else if (!S_ISREG(st.st_mode))
            err = kErrSpecialFile;
        if (err == kErrTypeClash) {
            // The name is a link now; it is copied as one.
            in.reset();
            struct stat lst;
            // Only a confirmed link goes to copyLink; otherwise the ELOOP is reported like any
            // other error.
            if (statAt(src, &lst) == 0 && S_ISLNK(lst.st_mode))
                return copyLink(src, dst, lst, replace, removeSource);
            err = ELOOP;
        }
        if (err == kErrSpecialFile) {
            m_job.reportError(src.path, err, false);
            return m_job.stopped() ? Flow::Stop : Flow::Skipped;
        }
        // A move has removed the names met before, so the last one may be the only one left.
        if (!err && (st.st_nlink > 1 || removeSource) && !m_linked.isEmpty() && m_linked.contains(linkKey(st))) {
            switch (linkToCopy(src, dst, st, replace)) {
            case LinkResult::Linked:
                m_job.countDone(false);
                m_job.addProgress(st.st_size);
                if (m_log) {
                    struct stat lst;
                    if (statAt(dst, &lst) == 0)
                        noteMade(dst.path, lst, !replace);
                    noteCopied(src.path, st, dst.path);
                }
                return removeSource ? removeSourceOf(src) : Flow::Done;
            case LinkResult::Skipped: return Flow::Skipped;
            case LinkResult::Stopped: return Flow::Stop;
            case LinkResult::NotLinked: break;
            }
        }

        UniqueFd out;
        struct stat outSt = {};
        QByteArray tmpName; // empty while the copy is an unnamed file
        if (!err) {
            failedPath = dst.path;
            // On success out is open and tmpName is either empty, for an unnamed file, or the
            // temporary name it carries.
            err = createTarget(dst, replace, &out, &tmpName);
        }
        if (!err) {
            // If the target cannot be stat'ed, the source's device is passed, which writeData uses
            // to choose how to copy.
            const dev_t dstDev = ::fstat(out.get(), &outSt) == 0 ? outSt.st_dev : st.st_dev;
            m_job.showObject(src.path, dst.path);
            err = writeData(in.get(), out.get(), st, dstDev, src.path, dst.path, &failedPath);
            if (!err)
                err = setAttributes(in.get(), out.get(), st, dst.path);
        }
        bool linked = false;
        Flow decided = Flow::Done;
        if (!err && tmpName.isEmpty()) {
            // Complete: the unnamed file gets its name, which fails rather than replace one.
            if (io.linkFd(out.get(), dst.dirFd, dst.name, dst.path) == 0) {
                linked = true;
            } else if (errno != EEXIST) {
                err = errno;
            } else {
                // Someone made the name meanwhile: a conflict like any other.
                struct stat dstSt;
                if (statAt(dst, &dstSt) != 0 || S_ISDIR(dstSt.st_mode)) {
                    err = kErrTypeClash;
                } else {
                    const YesNoAll a = m_job.askReplace(factsOf(dst.path, dstSt), factsOf(src.path, st));
                    if (a != YesNoAll::Yes) {
                        decided = a == YesNoAll::Cancel ? Flow::Stop : Flow::Skipped;
                    } else {
                        replace = true;
                        int linkErr = EEXIST;
                        // Each EEXIST draws a new random name, up to 100 tries; the file is then
                        // put in place by place with replace set.
                        for (int tries = 0; tries < 100 && linkErr == EEXIST; ++tries) {
                            tmpName = temporaryName();
                            linkErr = io.linkFd(out.get(), dst.dirFd, tmpName, dst.path) == 0 ? 0 : errno;
                        }
                        if (linkErr) {
                            err = linkErr;
                            // The last name tried was never made, so it must not be unlinked
                            // during cleanup below.
                            tmpName.clear();
                        }
                    }
                }
            }
        }
        // A delayed write error (network file systems, a full disk) shows up only on closing;
        // such a file is as incomplete as one whose write failed.
        if (const int closeErr = closeTarget(io, &out, dst.path); closeErr && !err) {
            err = closeErr;
            failedPath = dst.path;
        }
        in.reset();
        // Any name given to the incomplete copy is removed first; a user's No or Cancel returns
        // without an error report.
        if (err || decided != Flow::Done) {
            if (linked)
                ::unlinkat(dst.dirFd, dst.name.constData(), 0); // the name we just gave it
            if (!tmpName.isEmpty())
                ::unlinkat(dst.dirFd, tmpName.constData(), 0);
            if (decided != Flow::Done)
                return decided;
            // Retry restarts the loop, Skip and Cancel end this file.
            switch (m_job.reportError(failedPath, err, err != kErrTypeClash)) {
            case ErrorChoice::Retry: continue;
            case ErrorChoice::Skip: return Flow::Skipped;
            case ErrorChoice::Cancel: return Flow::Stop;
            }
        }
        // A file named by linkFd is already in place; every other copy still has its temporary
        // name.
        if (linked) {
            m_job.touched(folderOf(dst.path));
        } else {
            const Flow placed = place(tmpName, dst, src, replace);
            if (placed != Flow::Done)
                return placed;
        }
        // outSt stays zeroed when fstat on the target failed, so a zero inode means no identity to
        // record. namesLeft counts the source's other names still to come.
        if (st.st_nlink > 1 && outSt.st_ino != 0)
            m_linked.insert(linkKey(st), LinkedCopy{dst.path, outSt.st_dev, outSt.st_ino, st.st_nlink - 1});
        if (m_log) {
            if (outSt.st_ino != 0)
                noteMade(dst.path, outSt, !replace);
            noteCopied(src.path, st, dst.path);
        }
        m_job.countDone(false);
        // Only data copies add to stats.bytes; a name satisfied by linkToCopy adds progress but no
        // bytes.
        m_job.stats.bytes += st.st_size;
        return removeSource ? removeSourceOf(src) : Flow::Done;
    }
}

int Copier::createTarget(const Loc &dst, bool replace, UniqueFd *out, QByteArray *tmpName)
{
    return korv::createTarget(m_job, dst, replace, out, tmpName);
}

int Copier::setAttributes(int in, int fd, const struct stat &st, const QByteArray &path)
{
    return setTargetAttributes(m_job, in, fd, st, path);
}

// Moves the temporary name onto dst; on every path that gives up, the temporary name is unlinked
// so nothing is left behind.
Flow Copier::place(const QByteArray &tmpName, const Loc &dst, const Loc &src, bool replace)
{
    CoreIO &io = m_job.io;
    for (;;) {
        const int e = placeTarget(io, dst, tmpName, replace);
        if (e == 0) {
            m_job.touched(folderOf(dst.path));
            return Flow::Done;
        }
        if (e == EEXIST && !replace) {
            // Someone created the name while we copied: that is a conflict like any other.
            struct stat dstSt, srcSt;
            // The question is asked only when both names still exist with matching folder-ness;
            // otherwise it falls through to an error report.
            if (statAt(dst, &dstSt) == 0 && statAt(src, &srcSt) == 0
                && S_ISDIR(dstSt.st_mode) == S_ISDIR(srcSt.st_mode)) {
                const YesNoAll a = m_job.askReplace(factsOf(dst.path, dstSt), factsOf(src.path, srcSt));
                if (a == YesNoAll::Yes) {
                    replace = true;
                    continue;
                }
                ::unlinkat(dst.dirFd, tmpName.constData(), 0);
                return a == YesNoAll::Cancel ? Flow::Stop : Flow::Skipped;
            }
        }
        // A name that exists after replace was allowed, or whose types clash, is reported as a
        // type clash.
        const ErrorChoice c = m_job.reportError(dst.path, e == EEXIST ? kErrTypeClash : e, e != EEXIST);
        if (c == ErrorChoice::Retry)
            continue;
        ::unlinkat(dst.dirFd, tmpName.constData(), 0);
        return c == ErrorChoice::Skip ? Flow::Skipped : Flow::Stop;
    }
}

// Precondition: m_linked holds linkKey(st), as copyFile checks, since the iterator is used
// unchecked. Any failure returns NotLinked, and the caller then copies the data instead.
Copier::LinkResult Copier::linkToCopy(const Loc &src, const Loc &dst, const struct stat &st, bool replace)
{
    const auto it = m_linked.find(linkKey(st));
    QByteArray tmpName;
    int e = EEXIST;
    for (int tries = 0; tries < 100 && e == EEXIST; ++tries) {
        tmpName = temporaryName();
        e = m_job.io.linkAt(AT_FDCWD, it->path, dst.dirFd, tmpName, dst.path) == 0 ? 0 : errno;
    }
    if (e)
        return LinkResult::NotLinked; // too many links, another file system, the copy gone
    // The first copy is named by its path; should something have been moved in its place since,
    // the new name would belong to a stranger.
    struct stat linked;
    if (::fstatat(dst.dirFd, tmpName.constData(), &linked, AT_SYMLINK_NOFOLLOW) != 0
        || linked.st_dev != it->dev || linked.st_ino != it->ino) {
        ::unlinkat(dst.dirFd, tmpName.constData(), 0);
        m_linked.erase(it);
        return LinkResult::NotLinked;
    }
    switch (place(tmpName, dst, src, replace)) {
    case Flow::Done: break;
    case Flow::Skipped: return LinkResult::Skipped;
    case Flow::Stop: return LinkResult::Stopped;
    }
    // Example: a source with three links records namesLeft 2 at its first copy; the second name
    // leaves 1, the third 0, and the entry is erased.
    if (--it->namesLeft == 0)
        m_linked.erase(it);
    return LinkResult::Linked;
}

// The link is made under a temporary name and then placed, like a file.
Flow Copier::copyLink(const Loc &src, const Loc &dst, const struct stat &st, bool replace, bool removeSource)
{
    QByteArray target;
    Flow f = m_job.attempt(src.path, [&] { return readLinkAt(src, st.st_size, &target); });
    if (f != Flow::Done)
        return f;
    QByteArray tmpName;
    f = m_job.attempt(dst.path, [&] {
        // The errno returned after the loop belongs to the last symlinkAt, whether it stopped on
        // another error or ran out of tries.
        for (int tries = 0; tries < 100; ++tries) {
            tmpName = temporaryName();
            if (m_job.io.symlinkAt(target, dst.dirFd, tmpName, dst.path) == 0)
                return 0;
            if (errno != EEXIST)
                break;
        }
        return errno;
    });
    if (f != Flow::Done)
        return f;
    // Access and modification times from the source link's own stat.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Link times are kept where the file system can; a link works without them.
    m_job.io.utimensAt(dst.dirFd, tmpName, times, AT_SYMLINK_NOFOLLOW, dst.path);
    f = place(tmpName, dst, src, replace);
    if (f != Flow::Done)
        return f;
    if (m_log) {
        struct stat lst;
        if (statAt(dst, &lst) == 0)
            noteMade(dst.path, lst, !replace);
        noteCopied(src.path, st, dst.path);
    }
    m_job.countDone(false);
    return removeSource ? removeSourceOf(src) : Flow::Done;
}

// A folder that already exists (merge) keeps its own mode and times; only a newly made one gets
// the source's attributes.
Flow Copier::copyDir(const Loc &src, const Loc &dst, const struct stat &st, bool merge, bool removeSource)
{
    CoreIO &io = m_job.io;
    UniqueFd in;
    Flow f = m_job.attempt(src.path, [&] {
        in.reset(io.openAt(src.dirFd, src.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, src.path));
        return in.valid() ? 0 : errno;
    });
    if (f != Flow::Done)
        return f;
    // The entries are read before the target folder is made, so a target made directly inside this
    // source folder is not among them.
    QList<DirEntry> entries;
    f = m_job.attempt(src.path, [&] { return readDirEntries(in.get(), &entries); });
    if (f != Flow::Done)
        return f;
    if (!merge) {
        // Private until its contents are in; the source's mode is set at the end, so a read-only
        // source folder still receives its contents.
        f = m_job.attempt(dst.path, [&] { return io.mkdirAt(dst.dirFd, dst.name, 0700, dst.path) == 0 ? 0 : errno; });
        if (f != Flow::Done)
            return f;
        m_job.touched(folderOf(dst.path));
        struct stat made;
        if (m_log && statAt(dst, &made) == 0)
            noteMade(dst.path, made, true); // even should it fail to open, a move takes it back

    }
    // The new folder is opened through its name, and entries are created relative to this
    // descriptor.
    UniqueFd out;
    f = m_job.attempt(dst.path, [&] {
        out.reset(io.openAt(dst.dirFd, dst.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, dst.path));
        return out.valid() ? 0 : errno;
    });
    if (f != Flow::Done)
        return f;
    if (m_log) {
        struct stat ost, ist;
        if (::fstat(out.get(), &ost) == 0)
            noteMade(dst.path, ost, !merge);
        if (::fstat(in.get(), &ist) == 0)
            noteCopied(src.path, ist, dst.path);
    }

    Flow result = Flow::Done;
    // Stop ends the loop at once; a Skipped entry is remembered, so the result tells whether
    // everything was copied.
    for (const DirEntry &e : std::as_const(entries)) {
        const Flow c = copyEntry(Loc{in.get(), e.name, joinPath(src.path, e.name)},
                                 Loc{out.get(), e.name, joinPath(dst.path, e.name)}, removeSource, e.type);
        if (c == Flow::Stop) {
            result = Flow::Stop;
            break;
        }
        if (c == Flow::Skipped)
            result = Flow::Skipped;
    }
    if (!merge) {
        // Even a folder left half copied gets its mode back; its times only when it is complete,
        // so a partial copy does not look as old as its source.
        if (result == Flow::Done) {
            if (const int e = setAttributes(in.get(), out.get(), st, dst.path)) {
                m_job.reportError(dst.path, e, false);
                result = m_job.stopped() ? Flow::Stop : Flow::Skipped;
            }
        } else {
            // Only the permission bits are restored here.
            io.fchmod(out.get(), st.st_mode & 0777, dst.path);
        }
    }
    // A folder counts as done even when some of its contents were skipped.
    m_job.countDone(true);
    if (result != Flow::Done || !removeSource)
        return result;
    // The source folder's descriptor is closed before the folder is removed; removal is only
    // reached when every entry was copied.
    in.reset();
    return m_job.attempt(src.path, [&] {
        if (io.unlinkAt(src.dirFd, src.name, AT_REMOVEDIR, src.path) != 0)
            return errno;
        m_job.touched(folderOf(src.path));
        return 0;
    });
}

// Removes a non-folder source name after its copy or link is in place.
Flow Copier::removeSourceOf(const Loc &src)
{
    return m_job.attempt(src.path, [&] {
        if (m_job.io.unlinkAt(src.dirFd, src.name, 0, src.path) != 0)
            return errno;
        m_job.touched(folderOf(src.path));
        return 0;
    });
}

// Renaming never replaces an existing name; EEXIST leads to the replace question and EXDEV to
// copying.
Flow Copier::moveEntry(const Loc &src, const Loc &dst)
{
    CoreIO &io = m_job.io;
    for (;;) {
        if (m_job.cancelled())
            return Flow::Stop;
        m_job.showObject(src.path, dst.path);
        if (renameNoReplace(io, src.dirFd, src.name, dst.dirFd, dst.name, src.path) == 0) {
            m_job.touched(folderOf(src.path));
            m_job.touched(folderOf(dst.path));
            m_job.countDone(false);
            return Flow::Done;
        }
        const int e = errno;
        // Source and target are on different file systems, so the object is copied and the source
        // removed.
        if (e == EXDEV) {
            struct stat sst;
            if (!m_log && statAt(src, &sst) == 0 && S_ISDIR(sst.st_mode))
                return moveFolderAcross(src, dst);
            // Files, links and folders met while a log is already kept are copied with source
            // removal as part of the copy.
            return copyEntry(src, dst, true);
        }
        // Errors other than EEXIST are reported, and their answer decides.
        if (e != EEXIST) {
            switch (m_job.reportError(src.path, e)) {
            case ErrorChoice::Retry: continue;
            case ErrorChoice::Skip: return Flow::Skipped;
            case ErrorChoice::Cancel: return Flow::Stop;
            }
        }
        struct stat sst, dstSt;
        if (statAt(src, &sst) != 0 || statAt(dst, &dstSt) != 0)
            continue; // one of them went away meanwhile: try again from the start
        if (S_ISDIR(sst.st_mode) != S_ISDIR(dstSt.st_mode)) {
            m_job.reportError(dst.path, kErrTypeClash, false);
            return m_job.stopped() ? Flow::Stop : Flow::Skipped;
        }
        const YesNoAll a = m_job.askReplace(factsOf(dst.path, dstSt), factsOf(src.path, sst));
        if (a == YesNoAll::Cancel)
            return Flow::Stop;
        if (a != YesNoAll::Yes)
            return Flow::Skipped;
        // An existing folder is merged entry by entry instead of replaced.
        if (S_ISDIR(sst.st_mode))
            return moveDirMerge(src, dst);
        if (sameObject(sst, dstSt)) {
            // Two names of one file: rename would do nothing, so the source name is dropped.
            return removeSourceOf(src);
        }
        // Flags 0 lets this rename replace the file already at dst.
        const Flow f = m_job.attempt(src.path, [&] {
            return io.renameAt(src.dirFd, src.name, dst.dirFd, dst.name, 0, src.path) == 0 ? 0 : errno;
        });
        if (f == Flow::Done) {
            m_job.touched(folderOf(src.path));
            m_job.touched(folderOf(dst.path));
            m_job.countDone(false);
        }
        return f;
    }
}

// Moves each entry into the existing target folder and removes the source folder only when it
// ended up empty.
Flow Copier::moveDirMerge(const Loc &src, const Loc &dst)
{
    CoreIO &io = m_job.io;
    UniqueFd in, out;
    Flow f = m_job.attempt(src.path, [&] {
        in.reset(io.openAt(src.dirFd, src.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, src.path));
        return in.valid() ? 0 : errno;
    });
    if (f == Flow::Done)
        f = m_job.attempt(dst.path, [&] {
            out.reset(io.openAt(dst.dirFd, dst.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, dst.path));
            return out.valid() ? 0 : errno;
        });
    QList<DirEntry> entries;
    if (f == Flow::Done)
        f = m_job.attempt(src.path, [&] { return readDirEntries(in.get(), &entries); });
    // All three steps share f, so the first failure skips the rest.
    if (f != Flow::Done)
        return f;
    Flow result = Flow::Done;
    for (const DirEntry &e : std::as_const(entries)) {
        const Flow c = moveEntry(Loc{in.get(), e.name, joinPath(src.path, e.name)},
                                 Loc{out.get(), e.name, joinPath(dst.path, e.name)});
        if (c == Flow::Stop)
            return Flow::Stop;
        if (c == Flow::Skipped)
            result = Flow::Skipped;
    }
    // A skipped entry still sits in the source folder, so removing the folder would fail.
    if (result != Flow::Done)
        return result; // what was left alone stays in the source folder
    in.reset();
    return m_job.attempt(src.path, [&] {
        if (io.unlinkAt(src.dirFd, src.name, AT_REMOVEDIR, src.path) != 0)
            return errno;
        m_job.touched(folderOf(src.path));
        return 0;
    });
}

// Sources are removed only after every copy is verified and synced. If the copy is cancelled or
// verification fails, only what this move made is taken back, and the sources stay untouched.
Flow Copier::moveFolderAcross(const Loc &src, const Loc &dst)
{
    MoveLog log;
    m_log = &log;
    // copyEntry runs without source removal; the log gathers what was made and what was copied.
    const Flow copied = copyEntry(src, dst, false);
    m_log = nullptr;
    if (copied == Flow::Stop) {
        removeMarked(dst, log.made, true);
        return Flow::Stop;
    }
    // Written out to the disk, not just handed to it: once the sources are gone, a copy that a
    // crash or an unplugged disk loses is lost for good.
    QByteArray badPath;
    // Each recorded copy must still exist with the source's type and, for a file, its size.
    int err = verifyCopies(log, &badPath);
    if (!err && !log.copied.isEmpty()) {
        // syncfs flushes the whole file system holding the destination's parent folder.
        UniqueFd fd(::openat(dst.dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.valid() && ::syncfs(fd.get()) != 0) {
            err = errno;
            badPath = dst.path;
        }
    }
    if (err) {
        removeMarked(dst, log.made, true);
        m_job.reportError(badPath, err, false);
        return m_job.stopped() ? Flow::Stop : Flow::Skipped;
    }
    // Sources are removed last, and only those whose identity still matches what was copied.
    const Flow removed = removeMarked(src, log.copied, false);
    if (removed == Flow::Stop)
        return Flow::Stop;
    // Anything left in the source makes the move Skipped.
    return copied == Flow::Done && removed == Flow::Done ? Flow::Done : Flow::Skipped;
}

// remove is false for a file that replaced an existing one or a folder merged into an existing
// one, so an undo keeps them.
void Copier::noteMade(const QByteArray &path, const struct stat &st, bool remove)
{
    m_log->made.insert(path, Mark{st.st_dev, st.st_ino, mode_t(st.st_mode & S_IFMT), qint64(st.st_size),
                                  st.st_mtim, remove, {}});
}

// Records the source's identity at copy time together with the copy's path for verifyCopies.
void Copier::noteCopied(const QByteArray &srcPath, const struct stat &st, const QByteArray &copyPath)
{
    m_log->copied.insert(srcPath, Mark{st.st_dev, st.st_ino, mode_t(st.st_mode & S_IFMT), qint64(st.st_size),
                                       st.st_mtim, true, copyPath});
}

// Returns at the first copy that is missing or differs, with badPath set to it.
int Copier::verifyCopies(const MoveLog &log, QByteArray *badPath)
{
    for (auto it = log.copied.cbegin(); it != log.copied.cend(); ++it) {
        const Mark &m = it.value();
        struct stat st;
        if (::lstat(m.copyPath.constData(), &st) != 0) {
            *badPath = m.copyPath;
            return errno;
        }
        // Size is compared only for regular files; for them m.size is the source's size when it
        // was copied.
        if (mode_t(st.st_mode & S_IFMT) != m.type || (S_ISREG(st.st_mode) && qint64(st.st_size) != m.size)) {
            *badPath = m.copyPath;
            return kErrCopyMismatch;
        }
    }
    return 0;
}

// Walks a tree and removes only what the marks list, with undo taking back made objects and
// otherwise removing copied sources. Unlisted or changed objects, and any folder still holding
// one, are kept and make the result Skipped.
Flow Copier::removeMarked(const Loc &loc, const Marks &marks, bool undo)
{
    const auto it = marks.constFind(loc.path);
    if (it == marks.cend())
        return Flow::Skipped; // not this move's: it stays
    struct stat st;
    // Device and inode must match the mark, so a name reused meanwhile is left alone.
    if (statAt(loc, &st) != 0 || st.st_dev != it->dev || st.st_ino != it->ino)
        return Flow::Skipped; // replaced by something else meanwhile
    if (!S_ISDIR(st.st_mode)) {
        // In source mode every mark has remove set, so this branch only acts during an undo.
        if (!it->remove)
            return Flow::Skipped; // a file this move replaced: its new content is the source's
        // An undo removes without asking; a failure only leaves the object behind.
        if (undo)
            return ::unlinkat(loc.dirFd, loc.name.constData(), 0) == 0 ? Flow::Done : Flow::Skipped;
        // Changed while it was being copied: the copy is older than the source, which stays.
        if (qint64(st.st_size) != it->size || st.st_mtim.tv_sec != it->mtime.tv_sec
            || st.st_mtim.tv_nsec != it->mtime.tv_nsec) {
            ++m_job.stats.skipped;
            return Flow::Skipped;
        }
        // Source removal goes through the job, so a failure can be retried or skipped.
        return removeSourceOf(loc);
    }
    Flow result = Flow::Done;
    {
        UniqueFd fd(::openat(loc.dirFd, loc.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat fst;
        // The folder is checked again after opening, since the name could have changed between the
        // stat and the open.
        if (!fd.valid() || ::fstat(fd.get(), &fst) != 0 || fst.st_dev != it->dev || fst.st_ino != it->ino)
            return Flow::Skipped;
        // A copied folder has the source's mode, which may not let even its owner empty it.
        if (undo && it->remove)
            ::fchmod(fd.get(), 0700);
        QList<DirEntry> entries;
        if (readDirEntries(fd.get(), &entries) != 0)
            return Flow::Skipped;
        for (const DirEntry &e : std::as_const(entries)) {
            const Flow f = removeMarked(Loc{fd.get(), e.name, joinPath(loc.path, e.name)}, marks, undo);
            if (f == Flow::Stop)
                return f;
            if (f == Flow::Skipped)
                result = f;
        }
    }
    // A merged folder holds older contents, and a folder with a kept entry cannot be removed.
    if (!it->remove || result != Flow::Done)
        return result; // still holds what is not this move's to remove
    // An undo removes silently, while source removal is reported through the job.
    if (undo)
        return ::unlinkat(loc.dirFd, loc.name.constData(), AT_REMOVEDIR) == 0 ? Flow::Done : Flow::Skipped;
    return m_job.attempt(loc.path, [&] {
        if (m_job.io.unlinkAt(loc.dirFd, loc.name, AT_REMOVEDIR, loc.path) != 0)
            return errno;
        m_job.touched(folderOf(loc.path));
        return 0;
    });
}

} // namespace korv
