/*
 * Carries out a plan's steps in order through one FileOpJob, which the Copier, the Deleter and any
 * SyncFileTaker share for error questions, statistics and touched folders. RunSync uses the IO,
 * question and progress objects of the environment, or makes its own. It counts the steps, then
 * for each ticked item opens the destination parent folder, re-checks the target against the plan
 * and dispatches by action. A folder that is not made blocks everything under it. A target that
 * changed since planning is listed in result.changed and left alone, and a Stop ends the loop.
 * DoSync checks the request, runs it and turns the outcome into the request's result and error.
 */
#include "companion/fileop/syncrun.h"

#include "companion/fileop/copyengine.h"
#include "companion/fileop/deleter.h"
#include "companion/fileop/fileopstrids.h"
#include "companion/fileop/job.h"
#include "companion/fileop/uiquestions.h"
#include "companion/progress.h"
#include "companion/strings.h"

#include <QApplication>
#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace korv {

namespace {

constexpr quint32 kSyncFlags = FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR | FOF_WANTNUKEWARNING;

QByteArray syncParentOf(const QByteArray &rel)
{
    // "a/b/c" gives "a/b"; "c" gives an empty parent, which syncPath turns into the root itself.
    const qsizetype slash = rel.lastIndexOf('/');
    return slash < 0 ? QByteArray() : rel.left(slash);
}

QByteArray syncNameOf(const QByteArray &rel)
{
    // With no slash, lastIndexOf gives -1, so the whole string is the name.
    return rel.mid(rel.lastIndexOf('/') + 1);
}

QByteArray syncPath(const QByteArray &root, const QByteArray &rel)
{
    if (rel.isEmpty())
        return root;
    return root.endsWith('/') ? QByteArray(root + rel) : QByteArray(root + '/' + rel);
}

// The object at `path` is still the one the plan saw: same kind and inode, and for files the same
// size and modification time.
bool stillAsPlanned(const QByteArray &path, const FileEnumEntry &seen)
{
    struct stat st;
    // lstat is used so that a link is compared as itself, not as what it points to.
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if ((st.st_mode & S_IFMT) != (seen.mode & S_IFMT) || st.st_ino != seen.ino || st.st_dev != seen.dev)
        return false;
    // For folders, kind, device and inode are the whole check.
    if (S_ISDIR(st.st_mode))
        return true;
    // Nanoseconds, so a time of 5 s and 20 ns gives 5000000020; seen.mtime must be in the same
    // unit to match.
    const qint64 mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return qint64(st.st_size) == seen.size && mtime == seen.mtime;
}

// Folders opened once for the steps in them.
class FolderFds
{
public:
    int get(const QByteArray &path)
    {
        // Only the last folder is cached, and the open result is kept, failed or not, until the
        // path changes. Items come in walk order, so neighbours often share a parent.
        if (m_path != path) {
            m_fd.reset(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            m_path = path;
        }
        return m_fd.get();
    }

private:
    QByteArray m_path;
    UniqueFd m_fd;
};

} // namespace

SyncRunResult RunSync(const QByteArray &source, const QByteArray &destination, const QList<SyncItem> &items,
                      QWidget *owner, const FileOpEnv &env, SyncFileTaker *taker)
{
    SyncRunResult result;
    CoreIO defaultIo;
    CoreIO &io = env.io ? *env.io : defaultIo;
    std::unique_ptr<FileOpQuestions> ownQuestions;
    FileOpQuestions *questions = env.questions;
    const bool gui = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    // Dialogs are used only when a QApplication exists and an owner is given; otherwise
    // PolicyQuestions answers.
    if (!questions) {
        if (owner && gui)
            ownQuestions = std::make_unique<UiQuestions>(owner);
        else
            ownQuestions = std::make_unique<PolicyQuestions>();
        questions = ownQuestions.get();
    }
    std::unique_ptr<Progress> ownProgress;
    Progress *progress = env.progress;
    if (!progress && gui && owner) {
        ownProgress = std::make_unique<Progress>();
        progress = ownProgress.get();
        // The range of 1000 is replaced at once by the real step count below.
        progress->open(owner, ResStr(IDS_FOP_SYNC_TITLE), 1000);
    }
    int steps = 0;
    // Adds one per ticked item that is not a Conflict.
    for (const SyncItem &i : items)
        steps += i.checked && i.action != SyncAction::Conflict;
    if (progress) {
        progress->setRange(0, steps);
        progress->setPos(0);
    }

    FileOpJob job(FileOp::Synchronize, kSyncFlags, env, io, *questions, progress);
    Copier copier(job);
    Deleter deleter(job);
    FolderFds srcFolders, dstFolders;
    // Folders whose making was dropped or failed: nothing below them can be placed.
    QList<QByteArray> blocked;
    // "a/b" blocks "a/b/c" and "a/b/c/d", but neither "a/bc" nor "a/b" itself.
    const auto isBlocked = [&](const QByteArray &rel) {
        for (const QByteArray &b : std::as_const(blocked)) {
            if (rel.startsWith(b) && rel.size() > b.size() && rel[b.size()] == '/')
                return true;
        }
        return false;
    };

    for (const SyncItem &item : items) {
        if (item.action == SyncAction::Conflict)
            continue;
        // An unticked or blocked CreateFolder is itself added to the blocked list, so its contents
        // are left out as well.
        if (!item.checked || isBlocked(item.relativePath)) {
            if (item.action == SyncAction::CreateFolder)
                blocked.append(item.relativePath);
            continue;
        }
        // Cancellation is checked before each step, never inside one.
        if (job.cancelled()) {
            result.stopped = true;
            break;
        }
        const QByteArray rel = item.relativePath;
        const QByteArray srcPath = syncPath(source, rel);
        const QByteArray dstPath = syncPath(destination, rel);
        const QByteArray srcParent = syncPath(source, syncParentOf(rel));
        const QByteArray dstParent = syncPath(destination, syncParentOf(rel));
        if (progress) {
            progress->setLine(1, QFile::decodeName(srcPath));
            progress->setLine(3, QFile::decodeName(dstPath));
        }
        const int dstFd = dstFolders.get(dstParent);
        if (dstFd < 0) {
            // A destination parent that cannot be opened is reported. Cancel ends the run; any
            // other answer skips this item.
            if (job.reportError(dstParent, errno, false) == ErrorChoice::Cancel)
                break;
            continue;
        }
        const Loc dst{dstFd, syncNameOf(rel), dstPath};
        Flow flow = Flow::Done;
        switch (item.action) {
        case SyncAction::CreateFolder: {
            struct stat st;
            // An existing folder counts as done. An existing non-folder is recorded as changed and
            // blocks the folder's planned contents.
            if (::lstat(dstPath.constData(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) {
                    result.changed.append(rel);
                    blocked.append(rel);
                    flow = Flow::Skipped;
                }
                break;
            }
            flow = job.attempt(dstPath, [&] {
                // The source's permission bits plus owner read, write and search, so the run can
                // still place the contents in the new folder.
                return io.mkdirAt(dstFd, dst.name, mode_t(item.source.mode & 07777) | S_IRWXU, dstPath) == 0 ? 0 : errno;
            });
            if (flow == Flow::Done)
                job.touched(dstParent);
            else
                blocked.append(rel);
            break;
        }
        case SyncAction::CreateFile:
        case SyncAction::UpdateFile:
        case SyncAction::UpdateSize:
        case SyncAction::RestoreOlder: {
            // A new object must still be missing; a replaced one still what the plan saw.
            const bool fresh = item.action == SyncAction::CreateFile;
            struct stat st;
            const bool present = ::lstat(dstPath.constData(), &st) == 0;
            if (fresh ? present : !stillAsPlanned(dstPath, item.target)) {
                result.changed.append(rel);
                flow = Flow::Skipped;
                break;
            }
            // Only regular files are offered to the taker; when it returns nothing, the engine
            // copies the file.
            if (taker && item.source.kind == FileKind::File) {
                if (const std::optional<Flow> taken = taker->take(job, item, srcPath, dstPath)) {
                    flow = *taken;
                    break;
                }
            }
            const int srcFd = srcFolders.get(srcParent);
            if (srcFd < 0) {
                const int error = errno;
                // Routes the saved errno through the job's error handling, so the user's answer
                // decides the outcome.
                flow = job.attempt(srcParent, [error] { return error; }, false);
                break;
            }
            flow = copier.copyEntry(Loc{srcFd, syncNameOf(rel), srcPath}, dst, false);
            break;
        }
        case SyncAction::Rewrite:
            // Only a taker can make a file over; the engine would copy it onto itself.
            if (!taker || !stillAsPlanned(dstPath, item.target)) {
                result.changed.append(rel);
                flow = Flow::Skipped;
                break;
            }
            flow = taker->take(job, item, srcPath, dstPath).value_or(Flow::Skipped);
            break;
        case SyncAction::DeleteFile:
        case SyncAction::DeleteFolder:
            if (!stillAsPlanned(dstPath, item.target)) {
                result.changed.append(rel);
                flow = Flow::Skipped;
                break;
            }
            flow = deleter.toTrash(dst);
            break;
        case SyncAction::Conflict:
            break;
        }
        // Stop ends the run. Only Done counts toward result.done, but every step, skipped or
        // failed, advances the progress.
        if (flow == Flow::Stop) {
            result.stopped = true;
            break;
        }
        if (flow == Flow::Done)
            ++result.done;
        if (progress)
            progress->step();
    }
    // Runs even after a stop, so the taker can settle steps still under way and reduce result.done
    // for those that failed.
    if (taker)
        taker->finish(job, result);
    result.failed += int(job.stats.failed);
    result.stopped = result.stopped || job.stopped();
    if (ownProgress)
        ownProgress->close();
    // Called only when at least one folder was touched.
    if (env.foldersChanged) {
        const QList<QByteArray> touched = job.touchedFolders();
        if (!touched.isEmpty())
            env.foldersChanged(touched);
    }
    if (env.stats)
        *env.stats = job.stats;
    return result;
}

int DoSync(QWidget *owner, FileOpData &request, const FileOpEnv *envIn, SyncFileTaker *taker)
{
    request.error = FileOpErr::None;
    request.errorPath.clear();
    // A request that is not a synchronization, or that carries no sync data, returns 0 with
    // NothingToDo.
    if (request.operation != FileOp::Synchronize || !request.sync) {
        request.error = FileOpErr::NothingToDo;
        return 0;
    }
    const FileOpEnv env = envIn ? *envIn : FileOpEnv();
    // The source folder is taken from sourceSpec in file-name encoding; the destination folder is
    // used as it is.
    const QByteArray source = QFile::encodeName(request.sourceSpec);
    request.sync->result = RunSync(source, request.destFolder, request.sync->items, owner, env, taker);
    const SyncRunResult &r = request.sync->result;
    // Changed objects that were left alone do not count against the result; only a stop or a
    // failure does.
    request.result = (!r.stopped && r.failed == 0) ? 1 : 0;
    if (!request.result)
        request.error = FileOpErr::Silent; // the user has been asked about each failure
    return int(request.result);
}

} // namespace korv
