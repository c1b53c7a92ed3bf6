/*
 * Splits each selected file into numbered segments, or joins a series of segments back into one
 * file, and sends every question and failure through the SplitMergeQuestions object. Run walks the
 * sources and calls splitFile or mergeFile for each item. Both check a target with mayWrite,
 * create it with createTarget, fill it with copySpan and hand it to finishTarget, which names or
 * places it. State lives for the whole run: m_written and m_reading stop an output from landing on
 * a file this run produced or is reading, and m_overwriteAll and m_deleteAll remember a Yes to All
 * or No to All answer for later objects. Sources are deleted only after their output is finished.
 */
#include "fileops/splitmerge.h"

#include "companion/fileop/job.h"
#include "companion/fileop/names.h"
#include "companion/fileop/targetfile.h"
#include "companion/fileop/fileservices.h"
#include "fileops/splitsize.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

// ENOSPC and EDQUOT both mean the target has no room; splitFile answers either by asking for
// another place instead of failing.
bool noSpace(int e)
{
    return e == ENOSPC || e == EDQUOT;
}

// The folder part of a path, e.g. "/x/a" gives "/x"; a slash only at index 0, or no slash at all,
// gives "/".
QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The part after the last slash; with no slash lastIndexOf gives -1, so the whole path is
// returned.
QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Resolves a typed path against the folder of `relativeTo`, e.g. "b" with "/x/a" gives "/x/b"; an
// absolute path is returned unchanged.
QByteArray absolute(const QByteArray &path, const QByteArray &relativeTo)
{
    if (path.startsWith('/'))
        return path;
    return parentOf(relativeTo) + '/' + path;
}

// Any segment after `number` in the series of `base`: a missing one is then a gap, not the end.
bool laterSegmentExists(const QByteArray &base, int number)
{
    // Every number up to kMaxSegments is tried, so a run of several missing segments does not hide
    // a later one.
    for (int j = number + 1; j <= kMaxSegments; ++j) {
        if (FileExists(base + SegmentSuffix(j)))
            return true;
    }
    return false;
}

} // namespace

// Text for the engine's own negative reasons; any other value, such as an errno, is passed to
// fileOpErrorText.
QString splitMergeErrorText(int error)
{
    switch (error) {
    case kErrNotAFile: return QStringLiteral("Only files can be split or merged; it was left out.");
    case kErrOwnOutput: return QStringLiteral("This operation has just written that file itself; it is not overwritten.");
    case kErrIsSource: return QStringLiteral("That file is being read by this operation and cannot be its output.");
    case kErrBadTargetName: return QStringLiteral("The Rename To mask gives no valid file name.");
    case kErrSourceChanged: return QStringLiteral("The file changed its size while it was being read.");
    case kErrSegmentMissing: return QStringLiteral("A segment of the series is missing; nothing was merged.");
    default: return fileOpErrorText(error);
    }
}

SplitMerge::SplitMerge(FileOpJob &job, SplitMergeQuestions &questions)
    : m_job(job)
    , m_q(questions)
{
}

// Returns 0 only when a split or merge reports Stop. An Abandoned object is skipped and the loop
// goes on, and a cancel just ends the loop, still returning 1.
int SplitMerge::Run(const SplitMergeRequest &r, FileOpErr *error)
{
    if (r.sources.isEmpty()) {
        *error = FileOpErr::NothingToDo;
        return 1;
    }
    // For a split, every source is registered as being read before any output is written, so
    // mayWrite refuses a segment name equal to another selected source; a merge registers each
    // segment only as it opens it.
    if (!r.merge) {
        for (const QByteArray &s : r.sources)
            m_reading.insert(s);
    }
    const QList<QByteArray> list = r.merge ? ReduceMergeList(r.sources) : r.sources;
    // dest is shared across files, so a folder chosen at the no-space prompt while splitting one
    // file stays the destination for the files after it.
    QByteArray dest = r.destFolder;
    for (const QByteArray &path : list) {
        if (m_job.cancelled())
            break;
        const Outcome o = r.merge ? mergeFile(r, path) : splitFile(r, path, &dest);
        if (o == Outcome::Stop)
            return 0;
    }
    return 1;
}

// The run's own outputs and sources are refused before the file system is looked at. A path that
// lstat cannot see may be written without asking, and a folder is refused with EISDIR.
bool SplitMerge::mayWrite(const QByteArray &path, bool *replace, bool *noToAll)
{
    *replace = false;
    *noToAll = false;
    if (m_written.contains(path)) {
        m_q.reportError(path, kErrOwnOutput);
        return false;
    }
    if (m_reading.contains(path)) {
        m_q.reportError(path, kErrIsSource);
        return false;
    }
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return true;
    if (S_ISDIR(st.st_mode)) {
        m_q.reportError(path, EISDIR);
        return false;
    }
    // A remembered No to All leaves the file out without a message, which the caller can tell from
    // *noToAll; a remembered Yes to All skips the question.
    if (m_overwriteAll == YesNoAll::NoToAll) {
        *noToAll = true;
        return false;
    }
    if (m_overwriteAll != YesNoAll::YesToAll) {
        const YesNoAll a = m_q.askOverwrite(path);
        // Only the To All answers are remembered. A plain Yes or No applies to this file alone,
        // and any other answer counts as No.
        if (a == YesNoAll::YesToAll || a == YesNoAll::NoToAll)
            m_overwriteAll = a;
        if (a != YesNoAll::Yes && a != YesNoAll::YesToAll)
            return false;
    }
    *replace = true;
    return true;
}

// With no temporary name, linkFd gives the open output dst.name. Otherwise the output was written
// under tmpName, and placeTarget moves it to the final name after closing, honouring `replace`.
int SplitMerge::finishTarget(const Loc &dst, UniqueFd *out, const QByteArray &tmpName, bool replace, bool sync)
{
    CoreIO &io = m_job.io;
    int e = 0;
    // fdatasync runs only when sources will be deleted, so the data is on disk before anything it
    // came from goes.
    if (sync && io.fdatasync(out->get(), dst.path) != 0)
        e = errno;
    bool named = false;
    if (!e && tmpName.isEmpty()) {
        if (io.linkFd(out->get(), dst.dirFd, dst.name, dst.path) == 0)
            named = true;
        else
            e = errno;
    }
    // The result of closeTarget counts as an error too; after an earlier error the descriptor is
    // just dropped.
    if (!e)
        e = closeTarget(io, out, dst.path);
    else
        out->reset();
    if (!e && !tmpName.isEmpty())
        e = placeTarget(io, dst, tmpName, replace);
    // On any failure both the new name and the temporary file are removed, so no partial output is
    // left under either name.
    if (e) {
        if (named)
            ::unlinkat(dst.dirFd, dst.name.constData(), 0);
        if (!tmpName.isEmpty())
            ::unlinkat(dst.dirFd, tmpName.constData(), 0);
        return e;
    }
    // The parent folder is recorded as changed only for a finished output.
    m_job.touched(parentOf(dst.path));
    return 0;
}

// Uses the same remembered-answer scheme as mayWrite, with its own m_deleteAll. Returns whether
// the file was removed; a failed unlink is reported through cannotDelete.
bool SplitMerge::deleteSource(bool merge, const QByteArray &path)
{
    if (m_deleteAll == YesNoAll::NoToAll)
        return false;
    if (m_deleteAll != YesNoAll::YesToAll) {
        const YesNoAll a = m_q.askDeleteSource(merge, path);
        if (a == YesNoAll::YesToAll || a == YesNoAll::NoToAll)
            m_deleteAll = a;
        if (a != YesNoAll::Yes && a != YesNoAll::YesToAll)
            return false;
    }
    if (m_job.io.unlinkAt(AT_FDCWD, path, 0, path) != 0) {
        m_q.cannotDelete(path);
        return false;
    }
    m_job.touched(parentOf(path));
    return true;
}

// Removes segments numbered after `after` under the same mask. It stops at the first number that
// gives no name, does not exist or was written by this run; a failed unlink is reported and the
// loop goes on.
void SplitMerge::deleteStaleSegments(const QByteArray &source, const QByteArray &destFolder, const QString &mask,
                                     int after)
{
    // Segments of an older, longer series would be merged with the new ones.
    for (int j = after + 1; j <= kMaxSegments; ++j) {
        const QByteArray stale = SplitTargetName(source, destFolder, mask, j);
        if (stale.isEmpty() || !FileExists(stale) || m_written.contains(stale))
            break;
        if (m_job.io.unlinkAt(AT_FDCWD, stale, 0, stale) != 0)
            m_q.cannotDelete(stale);
        else
            m_job.touched(parentOf(stale));
    }
}

// Segment i holds the bytes from (i-1)*seg, seg long, and the last holds the rest. E.g. size 10,
// seg 4: count = (10+3)/4 = 3, with lengths 4, 4 and 10-2*4 = 2.
SplitMerge::Outcome SplitMerge::splitFile(const SplitMergeRequest &r, const QByteArray &source, QByteArray *destFolder)
{
    CoreIO &io = m_job.io;
    struct stat st;
    if (::lstat(source.constData(), &st) != 0) {
        m_q.reportError(source, errno);
        return Outcome::Abandoned;
    }
    if (!S_ISREG(st.st_mode)) {
        m_q.reportError(source, kErrNotAFile);
        return Outcome::Abandoned;
    }
    // A zero size would divide by zero below; it stops the whole run, not only this file.
    if (r.segmentSize == 0) {
        m_q.reportError(source, EINVAL);
        return Outcome::Stop;
    }
    const quint64 size = quint64(st.st_size);
    const quint64 seg = r.segmentSize;
    // An empty file still becomes one (empty) segment, so that a merge gives it back.
    const quint64 count = size == 0 ? 1 : (size + seg - 1) / seg;
    m_job.showObject(source);

    // The source is opened once, inside the first segment's loop, and that descriptor serves every
    // segment.
    UniqueFd in;
    for (quint64 i = 1; i <= count; ++i) {
        if (m_job.cancelled())
            return Outcome::Abandoned;
        QByteArray path = SplitTargetName(source, *destFolder, r.renameTo, int(i));
        if (path.isEmpty()) {
            m_q.reportError(source, kErrBadTargetName);
            return Outcome::Abandoned;
        }
        const quint64 len = i < count ? seg : size - (count - 1) * seg;
        bool replace = false, noToAll = false;
        // A refused segment leaves the rest of this file out; segments already written stay.
        if (!mayWrite(path, &replace, &noToAll))
            return Outcome::Abandoned;
        bool needPrompt = false;
        // The same segment is tried again after the path prompt, after a Retry, or after a full
        // disk is found while writing it.
        for (;;) {
            // A segment that does not fit goes elsewhere, where the user says.
            while (needPrompt || GetFreeBytes(parentOf(path)) < len) {
                needPrompt = false;
                QByteArray typed = path;
                if (!m_q.askPath(false, &typed))
                    return Outcome::Abandoned;
                // A relative typed path is taken from the current segment's folder. The new folder
                // becomes *destFolder for the following segments and files, and the loop checks it
                // again for space.
                path = absolute(typed, path);
                if (!mayWrite(path, &replace, &noToAll))
                    return Outcome::Abandoned;
                *destFolder = parentOf(path);
            }
            while (!in.valid()) {
                // O_NOFOLLOW refuses a source that has become a symlink since the lstat above.
                in.reset(io.openAt(AT_FDCWD, source, O_RDONLY | O_NOFOLLOW | O_NOCTTY, 0, source));
                // Cancel at this question leaves the file out; Retry tries the open again.
                if (!in.valid() && !m_q.askRetry(2025, source))
                    return Outcome::Abandoned;
            }
            UniqueFd dir(::open(parentOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            const Loc dst{dir.get(), nameOf(path), path};
            UniqueFd out;
            QByteArray tmpName;
            // If the folder cannot be opened, errno from that open is handled like a failed
            // create.
            int e = dir.valid() ? createTarget(m_job, dst, replace, &out, &tmpName) : errno;
            if (e) {
                // No room leads back to the path prompt. Other errors offer Retry, and Cancel
                // stops the whole run.
                if (noSpace(e)) {
                    needPrompt = true;
                    continue;
                }
                if (m_q.askRetry(2026, path))
                    continue;
                return Outcome::Stop;
            }
            m_job.showObject(source, path);
            struct stat outSt;
            Span span;
            span.in = in.get();
            span.inOffset = qint64((i - 1) * seg);
            span.out = out.get();
            span.length = qint64(len);
            span.srcDev = st.st_dev;
            // If fstat on the output fails, the source's device is used for both sides.
            span.dstDev = ::fstat(out.get(), &outSt) == 0 ? outSt.st_dev : st.st_dev;
            span.sourceEmpty = size == 0;
            span.srcPath = source;
            span.dstPath = path;
            QByteArray failed;
            qint64 copied = 0;
            e = copySpan(m_job, span, &failed, &copied);
            // A copy that returns no error but moves other than len bytes is reported against the
            // source as kErrSourceChanged.
            if (!e && copied != qint64(len)) {
                e = kErrSourceChanged;
                failed = source;
            }
            // Attributes come from the lstat taken at the start of the file.
            if (!e)
                e = setTargetAttributes(m_job, in.get(), out.get(), st, path);
            if (!e) {
                e = finishTarget(dst, &out, tmpName, replace, r.deleteSources);
                // Any error from here on belongs to the output path.
                failed = path;
            } else {
                out.reset();
                if (!tmpName.isEmpty())
                    ::unlinkat(dst.dirFd, tmpName.constData(), 0);
            }
            // A full disk found while copying or finishing discards this try and asks where else
            // to put the same segment.
            if (noSpace(e)) {
                needPrompt = true;
                continue;
            }
            // ECANCELED stops the run without a message.
            if (e == ECANCELED)
                return Outcome::Stop;
            if (e) {
                m_q.reportError(failed, e);
                return Outcome::Stop;
            }
            // Recorded so that no later segment or file of this run can overwrite it.
            m_written.insert(path);
            break;
        }
    }
    in.reset();
    // Higher numbered segments left from an older series are removed only when the user chose Yes
    // to All for overwriting.
    if (m_overwriteAll == YesNoAll::YesToAll)
        deleteStaleSegments(source, *destFolder, r.renameTo, int(count));
    // Reached only when every segment is finished; the delete answer does not change the Done
    // outcome.
    if (r.deleteSources)
        deleteSource(false, source);
    return Outcome::Done;
}

// The target is the name with number 0 from SplitTargetName. Segments are read as seriesBase +
// SegmentSuffix(i) from 1 upward, and all of them are appended into one output.
SplitMerge::Outcome SplitMerge::mergeFile(const SplitMergeRequest &r, const QByteArray &base)
{
    CoreIO &io = m_job.io;
    const QByteArray target = SplitTargetName(base, r.destFolder, r.renameTo, 0);
    if (target.isEmpty()) {
        m_q.reportError(base, kErrBadTargetName);
        return Outcome::Abandoned;
    }
    // A target that is itself a segment name of the same series would be read and written at once,
    // so it is refused.
    if (QByteArray targetBase; StripSegmentNumber(target, &targetBase) && targetBase == base) {
        m_q.reportError(target, kErrIsSource);
        return Outcome::Abandoned;
    }
    bool replace = false, noToAll = false;
    if (!mayWrite(target, &replace, &noToAll))
        return Outcome::Abandoned;
    UniqueFd dir(::open(parentOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        m_q.reportError(target, errno);
        return Outcome::Stop;
    }
    const Loc dst{dir.get(), nameOf(target), target};
    UniqueFd out;
    QByteArray tmpName;
    // Drops the output and its temporary file; the exits that leave the output unfinished call it.
    const auto discard = [&] {
        out.reset();
        if (!tmpName.isEmpty())
            ::unlinkat(dst.dirFd, tmpName.constData(), 0);
    };

    QByteArray seriesBase = base;
    QList<QByteArray> merged;
    qint64 total = 0;
    // Keeps the stat of the last segment merged, whose attributes the output receives.
    struct stat last = {};
    bool prompted = false;
    // The loop ends at a missing segment past number 2 when nothing later exists, or at Finish. A
    // missing segment 1 or 2, or a gap, brings up the path prompt.
    for (int i = 1;; ++i) {
        if (m_job.cancelled()) {
            discard();
            return Outcome::Abandoned;
        }
        QByteArray segPath = seriesBase + SegmentSuffix(i);
        // O_NONBLOCK keeps the open from waiting on a FIFO; the fstat below then refuses anything
        // that is not a regular file.
        UniqueFd in(io.openAt(AT_FDCWD, segPath, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0, segPath));
        if (!in.valid()) {
            // Once the user has been prompted, every later missing segment prompts as well instead
            // of ending the series.
            if (i > 2 && !prompted && !laterSegmentExists(seriesBase, i))
                break;
            bool finished = false;
            while (!in.valid()) {
                prompted = true;
                QByteArray typed = segPath;
                if (!m_q.askPath(true, &typed)) {
                    finished = true;
                    break;
                }
                segPath = absolute(typed, segPath);
                // A typed path that carries a segment number moves the series: if
                // StripSegmentNumber gives b, segment i+1 is looked for as b + SegmentSuffix(i+1).
                if (QByteArray b; StripSegmentNumber(segPath, &b))
                    seriesBase = b;
                in.reset(io.openAt(AT_FDCWD, segPath, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0, segPath));
            }
            if (finished) {
                // Finish ends a series only at its end: with later segments there, what was
                // merged would be a file with a hole, so nothing is made.
                if (laterSegmentExists(seriesBase, i)) {
                    discard();
                    m_q.reportError(segPath, kErrSegmentMissing);
                    return Outcome::Abandoned;
                }
                // Finish with nothing later ends the series. At i = 1 nothing has been merged yet,
                // and the merge is abandoned below.
                break;
            }
        }
        struct stat st;
        if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            discard();
            m_q.reportError(segPath, kErrNotAFile);
            return Outcome::Stop;
        }
        // A segment this run wrote, such as the output of an earlier item, is refused.
        if (m_written.contains(segPath)) {
            discard();
            m_q.reportError(segPath, kErrOwnOutput);
            return Outcome::Stop;
        }
        // Registered before any output is made, so later items cannot choose a segment already
        // read as their target.
        m_reading.insert(segPath);
        // The output is created only once the first segment is open, so a merge that finds no
        // segment leaves no file.
        while (!out.valid()) {
            if (const int e = createTarget(m_job, dst, replace, &out, &tmpName)) {
                if (!m_q.askRetry(2028, target))
                    return Outcome::Stop;
            }
        }
        m_job.showObject(segPath, target);
        struct stat outSt;
        Span span;
        span.in = in.get();
        span.out = out.get();
        // Each segment goes at the running total; segments of 4, 4 and 2 bytes go to offsets 0, 4
        // and 8, and total ends at 10.
        span.outOffset = total;
        span.length = st.st_size;
        span.srcDev = st.st_dev;
        span.dstDev = ::fstat(out.get(), &outSt) == 0 ? outSt.st_dev : st.st_dev;
        span.sourceEmpty = st.st_size == 0;
        span.srcPath = segPath;
        span.dstPath = target;
        QByteArray failed;
        qint64 copied = 0;
        int e = copySpan(m_job, span, &failed, &copied);
        if (!e && copied != st.st_size) {
            e = kErrSourceChanged;
            failed = segPath;
        }
        // Any copy failure drops the whole output; a cancel is not reported.
        if (e) {
            discard();
            if (e != ECANCELED)
                m_q.reportError(failed, e);
            return Outcome::Stop;
        }
        total += st.st_size;
        last = st;
        merged.append(segPath);
    }
    if (merged.isEmpty()) {
        discard();
        return Outcome::Abandoned;
    }
    // -1 stands where the source descriptor would go; the attributes come from the last segment's
    // stat.
    int e = setTargetAttributes(m_job, -1, out.get(), last, target);
    struct stat outSt;
    // An output whose size differs from the sum of the segment sizes counts as kErrSourceChanged.
    if (!e && (::fstat(out.get(), &outSt) != 0 || outSt.st_size != total))
        e = kErrSourceChanged;
    if (e) {
        discard();
    } else {
        e = finishTarget(dst, &out, tmpName, replace, r.deleteSources);
    }
    if (e) {
        m_q.reportError(target, e);
        return Outcome::Stop;
    }
    m_written.insert(target);
    // Segments are deleted only after the output is in place. A No to All ends the deletions, and
    // a failed delete moves on to the next segment.
    if (r.deleteSources) {
        for (const QByteArray &seg : std::as_const(merged)) {
            if (m_deleteAll == YesNoAll::NoToAll)
                break;
            deleteSource(true, seg);
        }
    }
    return Outcome::Done;
}

} // namespace korv
