/*
 * Keeps the shared state one file operation runs on: it turns error codes and operations into user
 * text, lists folder entries straight from the kernel, and holds the answers, counters and learned
 * file-system facts that the engine's steps consult. Questions go through askReplace, reportError,
 * confirmDelete and askDeleteForGood, which remember "to all" answers, count skips and failures,
 * and set the stop flag that cancelled() and stopped() report. Progress calls do nothing when no
 * Progress was given. The copy buffer and the /proc check are set up on first use.
 */
#include "companion/fileop/job.h"

#include "companion/fileop/fileopstrids.h"
#include "companion/picture/picturestrids.h"
#include "companion/fileop/names.h"
#include "companion/progress.h"
#include "companion/strings.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace korv {

namespace {
// One mebibyte (1 << 20 = 1048576 bytes) for the copy buffer that buffer() allocates.
constexpr qsizetype kBufferBytes = 1 << 20;
}

QString fileOpErrorText(int error)
{
    // The engine's own reasons are negative, so they cannot collide with errno values, which are
    // positive; 0 gives an empty text.
    switch (error) {
    case kErrSpecialFile: return ResStr(IDS_FOP_SPECIAL_FILE);
    case kErrTypeClash: return ResStr(IDS_FOP_TYPE_CLASH);
    case kErrBadName: return ResStr(IDS_FOP_BAD_NAME);
    case kErrCopyMismatch: return ResStr(IDS_FOP_COPY_MISMATCH);
    case kErrImageDamaged: return ResStr(IDS_PIC_LEFT_DAMAGED);
    case kErrImageTooLarge: return ResStr(IDS_PIC_LEFT_TOO_LARGE);
    case 0:
        return {};
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString fileOpVerb(FileOp op)
{
    const int i = int(op);
    // Only operations numbered 1 to 10 have a verb of their own at IDS_FOP_VERB_BASE + i: op 3
    // gives IDS_FOP_VERB_BASE + 3, and anything else gives the generic verb.
    return ResStr(i >= 1 && i <= 10 ? IDS_FOP_VERB_BASE + i : int(IDS_FOP_VERB_OTHER));
}

int readDirEntries(int dirFd, QList<DirEntry> *entries)
{
    // Rewinding first means a folder that was already read is listed again from its start, not
    // from where getdents64 stopped.
    if (::lseek(dirFd, 0, SEEK_SET) < 0)
        return errno;
    // getdents64 packs variable-length dirent64 records into the buffer; the alignment lets them
    // be read in place.
    alignas(8) char buf[32768];
    for (;;) {
        const ssize_t n = ::getdents64(dirFd, buf, sizeof buf);
        if (n < 0) {
            // An interrupted call is retried rather than failing the listing.
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        for (ssize_t off = 0; off < n;) {
            const auto *d = reinterpret_cast<const struct dirent64 *>(buf + off);
            // The offset advances before the name check, so skipping "." and ".." still moves on
            // to the next record.
            off += d->d_reclen;
            const char *name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            // The type is kept exactly as given, DT_UNKNOWN included, so callers must stat such
            // entries themselves.
            entries->append({QByteArray(name), d->d_type});
        }
    }
}

// The effective user and group are read once here and stay fixed for the job's whole run.
FileOpJob::FileOpJob(FileOp op_, quint32 flags_, const FileOpEnv &env, CoreIO &io_,
                     FileOpQuestions &questions, Progress *progress)
    : io(io_), op(op_), flags(flags_), euid(::geteuid()), egid(::getegid()), m_env(env),
      m_questions(questions), m_progress(progress)
{
}

bool FileOpJob::cancelled()
{
    // Either the shared atomic flag or the progress object can stop the job; whichever is seen
    // first latches m_stopped.
    if (!m_stopped) {
        if ((m_env.cancel && m_env.cancel->load(std::memory_order_relaxed))
            || (m_progress && m_progress->isCancelled()))
            m_stopped = true;
    }
    return m_stopped;
}

YesNoAll FileOpJob::askReplace(const ObjectFacts &existing, const ObjectFacts &incoming)
{
    if (cancelled())
        return YesNoAll::Cancel;
    // Files and folder merges remember their "to all" answers separately; Cancel in the member
    // means nothing is remembered.
    YesNoAll &remembered = existing.isFolder ? m_foldersAll : m_filesAll;
    // Every No path counts into stats.skipped, whether the answer was remembered or asked, so
    // callers need not count it again.
    if ((flags & FOF_NOCONFIRMATION) || remembered == YesNoAll::YesToAll)
        return YesNoAll::Yes;
    if (remembered == YesNoAll::NoToAll) {
        ++stats.skipped;
        return YesNoAll::No;
    }
    const YesNoAll answer = m_questions.askReplace(existing, incoming);
    switch (answer) {
    case YesNoAll::YesToAll:
        remembered = answer;
        return YesNoAll::Yes;
    case YesNoAll::NoToAll:
        remembered = answer;
        ++stats.skipped;
        return YesNoAll::No;
    case YesNoAll::No:
        ++stats.skipped;
        return answer;
    case YesNoAll::Cancel:
        m_stopped = true;
        return answer;
    case YesNoAll::Yes:
        break;
    }
    return answer;
}

void FileOpJob::noteFailure(const QByteArray &path, int error)
{
    ++stats.failed;
    if (firstFailurePath.isEmpty()) {
        firstFailurePath = path;
        firstFailureError = error;
    }
}

ErrorChoice FileOpJob::reportError(const QByteArray &path, int error, bool canRetry)
{
    // ECANCELED counts as cancellation, not as a failure: it is neither recorded nor asked about.
    if (error == ECANCELED || cancelled()) {
        m_stopped = true;
        return ErrorChoice::Cancel;
    }
    noteFailure(path, error);
    // Without error UI, the first failure ends the whole operation, and endedWithoutAsking tells
    // callers the user saw nothing.
    if (flags & FOF_NOERRORUI) {
        endedWithoutAsking = true;
        m_stopped = true;
        return ErrorChoice::Cancel;
    }
    userTold = true;
    ErrorChoice choice = m_questions.askError(fileOpVerb(op), path, error, canRetry);
    // A Retry answer to an error that cannot be retried becomes Skip.
    if (choice == ErrorChoice::Retry && !canRetry)
        choice = ErrorChoice::Skip;
    if (choice == ErrorChoice::Retry)
        --stats.failed; // counted again if the retry fails too
    if (choice == ErrorChoice::Cancel)
        m_stopped = true;
    return choice;
}

bool FileOpJob::confirmDelete(DeleteKind kind, int count, const QByteArray &first)
{
    if (flags & FOF_NOCONFIRMATION)
        return true;
    // A refusal stops the whole job, not only this deletion.
    if (!m_questions.confirmDelete(kind, count, first)) {
        m_stopped = true;
        return false;
    }
    return true;
}

YesNoAll FileOpJob::askDeleteForGood(const QByteArray &path, int error)
{
    // Deleting for good is only implied by FOF_NOCONFIRMATION when nobody asked to be warned.
    if (!(flags & FOF_WANTNUKEWARNING))
        return YesNoAll::Yes;
    if (m_forGoodAll == YesNoAll::YesToAll)
        return YesNoAll::Yes;
    if (m_forGoodAll == YesNoAll::NoToAll) {
        ++stats.skipped;
        return YesNoAll::No;
    }
    YesNoAll answer = m_questions.askDeleteForGood(path, error);
    // A "to all" answer is stored and then folded into plain Yes or No, so callers only ever see
    // Yes, No or Cancel.
    if (answer == YesNoAll::YesToAll || answer == YesNoAll::NoToAll) {
        m_forGoodAll = answer;
        answer = answer == YesNoAll::YesToAll ? YesNoAll::Yes : YesNoAll::No;
    }
    if (answer == YesNoAll::No)
        ++stats.skipped;
    if (answer == YesNoAll::Cancel)
        m_stopped = true;
    return answer;
}

QList<QByteArray> FileOpJob::touchedFolders() const
{
    QList<QByteArray> list(m_touched.begin(), m_touched.end());
    // A QSet has no order; sorting gives callers a stable list.
    std::sort(list.begin(), list.end());
    return list;
}

void FileOpJob::showObject(const QByteArray &from, const QByteArray &to)
{
    if (!m_progress)
        return;
    m_progress->setLine(1, displayPath(from));
    m_progress->setLine(3, displayPath(to));
}

void FileOpJob::addProgress(qint64 amount)
{
    if (m_progress) {
        m_progress->stepBy(amount);
        m_progress->addDone(0, amount);
    }
}

void FileOpJob::countDone(bool folder)
{
    ++(folder ? stats.folders : stats.files);
    if (m_progress)
        m_progress->addDone(1, 0);
}

bool FileOpJob::unnamedFilesWork(int dirFd)
{
    if (m_procFd < 0)
        m_procFd = ::access("/proc/self/fd", X_OK) == 0 ? 1 : 0;
    if (m_procFd != 1)
        return false;
    struct stat st;
    // With no failure recorded, every file system is assumed to work; otherwise the folder's
    // device is looked up, and a failed fstat counts as not working.
    return m_noUnnamed.isEmpty() || (::fstat(dirFd, &st) == 0 && !m_noUnnamed.contains(quint64(st.st_dev)));
}

void FileOpJob::unnamedFilesFail(int dirFd)
{
    struct stat st;
    // If fstat fails, nothing is recorded, so a later file in that folder tries again.
    if (::fstat(dirFd, &st) == 0)
        m_noUnnamed.insert(quint64(st.st_dev));
}

CSBuf *FileOpJob::buffer()
{
    // A failed allocation gives null rather than a buffer.
    if (m_buffer.isNull() && !m_buffer.Alloc(kBufferBytes))
        return nullptr;
    return &m_buffer;
}

} // namespace korv
