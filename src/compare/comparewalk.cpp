/*
 * Compares two folders entry by entry, by name, and collects the entries of one side that meet the
 * chosen criteria against their namesakes on the other side. `Walk` scans the top level; `meets`
 * judges each entry and recurses through `walkBelow` into folder pairs when subfolders are
 * included. Folder listings are cached in `m_read` for the object's whole life, so one
 * `FolderCompare` used for both sides reads each folder once. Cancellation is polled between
 * entries and, once seen, latches. In contents mode, `sameContents` opens the two folder handles
 * lazily and compares files relative to them.
 */
#include "compare/comparewalk.h"

#include "companion/fileop/coreio.h"
#include "companion/fileop/job.h"
#include "companion/progress.h"
#include "compare/filediff.h"

#include <QFile>

#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace korv {

namespace {

QByteArray walkPath(const QByteArray &folder, const QByteArray &name)
{
    // Joins without doubling the separator: "/" and "a" give "/a", and "/x" and "a" give "/x/a".
    return folder.endsWith('/') ? QByteArray(folder + name) : QByteArray(folder + '/' + name);
}

} // namespace

bool FileMeetsCriteria(const FileEnumEntry &mine, const FileEnumEntry &theirs, const CompareCriteria &c,
                       const FileTimeCompare &time)
{
    // Any on criterion is enough (an OR). A positive comparison counts for newer or larger, zero
    // for same, and negative for older or smaller; the time comparison applies the DST and
    // tolerance settings in `time`.
    const int t = FileEnum::CompareLastWrite(mine, theirs, time);
    const int s = FileEnum::CompareSize(mine, theirs);
    return (c.sameTime && t == 0) || (c.newer && t > 0) || (c.older && t < 0) || (c.larger && s > 0)
        || (c.sameSize && s == 0) || (c.smaller && s < 0);
}

// The two folders whose entries are being compared. Comparing contents opens them once, on the
// first pair of files that needs it, and opens every file relative to them: a tree of small files
// would otherwise pay for walking each full path twice per pair.
struct FolderCompare::FolderPair
{
    FolderPair(const QByteArray &mineFolder, const QByteArray &otherFolder)
        : mine(mineFolder)
        , other(otherFolder)
    {
    }

    // These are references, so the caller's folder byte arrays must outlive the pair. `Walk` and
    // `walkBelow` keep the pair local to their own call.
    const QByteArray &mine;
    const QByteArray &other;
    bool opened = false;
    UniqueFd mineFd, otherFd;
};

FolderCompare::FolderCompare(CompareOptions options, Progress *progress)
    : m_options(options)
    , m_progress(progress)
{
    if (m_options.contents)
        m_contents = std::make_unique<ContentsComparer>(m_options.io);
}

FolderCompare::~FolderCompare() = default;

bool FolderCompare::pollCancel()
{
    // Once set, `m_cancelled` stays true even if the progress object is reset, so every later call
    // stops.
    if (!m_cancelled && m_progress && m_progress->isCancelled())
        m_cancelled = true;
    return m_cancelled;
}

const FileEnum &FolderCompare::read(const QByteArray &folder)
{
    // The slot is created even when reading fails. This way a failing folder is recorded in
    // `m_unreadable` once, and later lookups see an empty listing instead of retrying.
    std::shared_ptr<FileEnum> &slot = m_read[folder];
    if (!slot) {
        slot = std::make_shared<FileEnum>();
        if (const int e = slot->Read(folder, m_options.io))
            m_unreadable.append({folder, e});
    }
    return *slot;
}

bool FolderCompare::sameContents(FolderPair &pair, const FileEnumEntry &e)
{
    const QByteArray &name = e.name;
    const qint64 size = e.size;
    if (!pair.opened) {
        // Set before opening, so a failed open is not retried for every later file of the pair;
        // `ref` falls back to full paths instead.
        pair.opened = true;
        // O_PATH: a folder that may be searched but not listed still leads to its files.
        const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        // The default I/O object is local, but the descriptors it returns are owned by the pair's
        // `UniqueFd` members and outlive this call.
        CoreIO defaultIo;
        CoreIO &io = m_options.io ? *m_options.io : defaultIo;
        pair.mineFd.reset(io.openAt(AT_FDCWD, pair.mine, flags, 0, pair.mine));
        pair.otherFd.reset(io.openAt(AT_FDCWD, pair.other, flags, 0, pair.other));
    }
    const QByteArray minePath = walkPath(pair.mine, name);
    const QByteArray otherPath = walkPath(pair.other, name);
    // A folder that could not be opened is reached by the full path instead.
    const auto ref = [](const UniqueFd &dir, const QByteArray &path, const QByteArray &name) {
        return dir.valid() ? ContentsComparer::FileRef{dir.get(), name, path}
                           : ContentsComparer::FileRef{AT_FDCWD, path, path};
    };
    const ContentsComparer::FileRef mine = ref(pair.mineFd, minePath, name);
    const ContentsComparer::FileRef other = ref(pair.otherFd, otherPath, name);
    if (e.kind == FileKind::Link) {
        // A link's contents are its target (links are never followed); the sizes are the
        // targets' lengths and already equal.
        const auto target = [&](const ContentsComparer::FileRef &f) -> std::optional<QByteArray> {
            // One byte more than the expected length detects a target that grew since listing: `n`
            // would then exceed `size` and the pair counts as differing.
            QByteArray t(size + 1, Qt::Uninitialized);
            const ssize_t n = ::readlinkat(f.dirFd, f.name.constData(), t.data(), size_t(t.size()));
            if (n != size)
                return std::nullopt;
            t.truncate(qsizetype(n));
            return t;
        };
        const std::optional<QByteArray> a = target(mine);
        // An unreadable target on this side makes the pair differ. If only the other side fails,
        // the comparison with `nullopt` is also false.
        return a && a == target(other);
    }
    return m_contents->Same(mine, other, size);
}

bool FolderCompare::meets(const FileEnumEntry &e, FolderPair &pair, const FileEnum &other, const CompareCriteria &c,
                          const QByteArray &relative, const CompareReport &report)
{
    const QByteArray &thisFolder = pair.mine;
    const QByteArray &otherFolder = pair.other;
    const FileEnumEntry *o = other.Find(e.name);
    // A name missing on the other side is selected only when "unique" is on.
    if (!o)
        return c.unique;
    const bool mineFolder = e.kind == FileKind::Folder;
    const bool theirFolder = o->kind == FileKind::Folder;
    if (mineFolder && theirFolder) {
        // Without recursion, two folders count as equal, so only the "same time" or "same size"
        // criteria select them.
        if (!m_options.includeSubfolders)
            return c.sameTime || c.sameSize;
        return walkBelow(walkPath(thisFolder, e.name), walkPath(otherFolder, e.name), c, relative, report);
    }
    // A folder facing a file of the same name counts as unique to this side.
    if (mineFolder != theirFolder)
        return c.unique;
    if (m_options.contents) {
        const bool any = c.newer || c.sameTime || c.older || c.larger || c.sameSize || c.smaller;
        // In contents mode the time and size criteria act only as a switch. With just "newer" on,
        // two byte-identical files are not selected, and two files of different bytes are,
        // whatever their times. Sizes are checked first so equal-sized pairs alone cost a read.
        return any && (e.size != o->size || e.kind != o->kind
                       || ((e.kind == FileKind::File || e.kind == FileKind::Link) && !sameContents(pair, e)));
    }
    return FileMeetsCriteria(e, *o, c, m_options.time);
}

bool FolderCompare::walkBelow(const QByteArray &thisFolder, const QByteArray &otherFolder, const CompareCriteria &c,
                              const QByteArray &relative, const CompareReport &report)
{
    if (pollCancel())
        return false;
    const FileEnum &mine = read(thisFolder);
    const FileEnum &other = read(otherFolder);
    FolderPair pair(thisFolder, otherFolder);
    bool found = false;
    for (const FileEnumEntry &e : mine.entries()) {
        if (m_progress)
            m_progress->setLine(2, QFile::decodeName(e.name));
        // `relative` always starts with '/'. For folder "sub" holding "x.txt" it becomes
        // "/sub/x.txt", and the report gets "sub/x.txt" after `mid(1)`.
        const QByteArray rel = relative + '/' + e.name;
        if (meets(e, pair, other, c, rel, report)) {
            found = true;
            if (!m_options.reportAll)
                return true;
            // A folder is named only through what differs inside it, unless it differs itself.
            if (report && (e.kind != FileKind::Folder || !other.Find(e.name)
                           || other.Find(e.name)->kind != FileKind::Folder || !m_options.includeSubfolders))
                report(rel.mid(1), e);
        }
        // A cancelled walk returns false, so a partly walked folder is not selected on the
        // strength of hits found before the cancel.
        if (pollCancel())
            return false;
        if (m_progress)
            m_progress->step();
    }
    return found;
}

QList<QByteArray> FolderCompare::Walk(const QByteArray &thisFolder, const QByteArray &otherFolder,
                                      const CompareCriteria &c, const CompareReport &report)
{
    QList<QByteArray> hits;
    if (pollCancel())
        return hits;
    const FileEnum &mine = read(thisFolder);
    const FileEnum &other = read(otherFolder);
    FolderPair pair(thisFolder, otherFolder);
    for (const FileEnumEntry &e : mine.entries()) {
        if (m_progress)
            m_progress->setLine(2, QFile::decodeName(e.name));
        // Top-level entries start their relative path as "/name", matching what `walkBelow` builds
        // below.
        if (meets(e, pair, other, c, QByteArray('/' + e.name), report)) {
            hits.append(e.name);
            const FileEnumEntry *o = other.Find(e.name);
            // A recursed folder pair is not reported itself; its differing contents have already
            // been reported from inside `walkBelow`.
            if (report && (e.kind != FileKind::Folder || !o || o->kind != FileKind::Folder || !m_options.includeSubfolders))
                report(e.name, e);
        }
        if (pollCancel())
            break;
        if (m_progress)
            m_progress->step();
    }
    return hits;
}

} // namespace korv
