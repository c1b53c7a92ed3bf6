#pragma once

#include "companion/fileop/coreio.h"
#include "companion/fileop/csbuf.h"
#include "companion/fileop/fileop.h"
#include "companion/fileop/fileopquestions.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace korv {

class Progress;

// Reasons an object is refused that have no errno of their own.
constexpr int kErrSpecialFile = -1; // a device, FIFO or socket: never opened for reading
constexpr int kErrTypeClash = -2;   // a folder where a file is, or the other way round
constexpr int kErrBadName = -3;     // a new name that cannot be a directory entry
constexpr int kErrCopyMismatch = -4; // a finished copy is not what was copied
constexpr int kErrImageDamaged = -5; // a picture that cannot be decoded
constexpr int kErrImageTooLarge = -6; // a picture larger than decoding may take memory for

// The text of an errno value or of one of the reasons above.
QString fileOpErrorText(int error);
// What the user is told the operation does, as in "Cannot copy ...".
QString fileOpVerb(FileOp op);

// A file descriptor that closes itself.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    UniqueFd(UniqueFd &&o) noexcept : m_fd(o.release()) {}
    UniqueFd &operator=(UniqueFd &&o) noexcept
    {
        reset(o.release());
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// One object as the engine addresses it: a name in an open folder, and its full path for
// messages, fault hooks and change notices.
struct Loc
{
    int dirFd;
    QByteArray name;
    QByteArray path;
};

struct DirEntry
{
    QByteArray name;
    unsigned char type; // DT_* from the directory, DT_UNKNOWN when the file system does not say
};

// All entries of an open folder but "." and "..". Returns 0 or an errno value.
int readDirEntries(int dirFd, QList<DirEntry> *entries);

// How a step ended for the caller: done, left alone (the walk goes on), or the whole operation ends.
enum class Flow { Done, Skipped, Stop };

// The state of one running operation: its I/O layer, its questions with the answers to remember,
// cancellation, progress, statistics and the folders it changed.
class FileOpJob
{
public:
    FileOpJob(FileOp op, quint32 flags, const FileOpEnv &env, CoreIO &io, FileOpQuestions &questions,
              Progress *progress);

    CoreIO &io;
    const FileOp op;
    const quint32 flags;
    const uid_t euid;
    const gid_t egid;
    FileOpStats stats;

    // Polls the cancel flags; once true it stays true.
    bool cancelled();
    bool stopped() const { return m_stopped; }

    // Replace or merge? Yes and No only come back as Yes, No or Cancel: the job remembers
    // Yes to All and No to All (separately for files and for folder merges) and answers the
    // later questions itself. FOF_NOCONFIRMATION answers Yes.
    YesNoAll askReplace(const ObjectFacts &existing, const ObjectFacts &incoming);
    // A failure of `path`. Retry, Skip or Cancel; under FOF_NOERRORUI the operation ends.
    // ECANCELED (the user cancelled) ends it without a question.
    ErrorChoice reportError(const QByteArray &path, int error, bool canRetry = true);
    // Runs `op` (which returns 0 or an errno value) until it succeeds, or the user skips or
    // cancels after a failure.
    template<typename F>
    Flow attempt(const QByteArray &path, F &&op, bool canRetry = true)
    {
        for (;;) {
            const int e = op();
            if (e == 0)
                return Flow::Done;
            switch (reportError(path, e, canRetry)) {
            case ErrorChoice::Retry: continue;
            case ErrorChoice::Skip: return Flow::Skipped;
            case ErrorChoice::Cancel: return Flow::Stop;
            }
        }
    }
    bool confirmDelete(DeleteKind kind, int count, const QByteArray &first);
    YesNoAll askDeleteForGood(const QByteArray &path, int error);

    void touched(const QByteArray &folder) { m_touched.insert(folder); }
    QList<QByteArray> touchedFolders() const;

    // Progress: the object being worked on and the amount done.
    void showObject(const QByteArray &from, const QByteArray &to = {});
    void addProgress(qint64 amount);
    // One object copied or moved: counted in the statistics and in the amounts shown.
    void countDone(bool folder);
    bool hasProgress() const { return m_progress != nullptr; }

    // The copy buffer, allocated on first use; null when memory is short.
    CSBuf *buffer();

    // What the engine learned about a pair of file systems: whether FICLONE and copy_file_range
    // work between them, so files after the first do not try in vain.
    bool cloneWorks(dev_t from, dev_t to) const { return !m_noClone.contains(devPair(from, to)); }
    void cloneFails(dev_t from, dev_t to) { m_noClone.insert(devPair(from, to)); }
    bool copyRangeWorks(dev_t from, dev_t to) const { return !m_noCopyRange.contains(devPair(from, to)); }
    void copyRangeFails(dev_t from, dev_t to) { m_noCopyRange.insert(devPair(from, to)); }

    // Whether unnamed files (O_TMPFILE) can be made in the folder's file system and then named
    // through /proc; learned per file system on the first try.
    bool unnamedFilesWork(int dirFd);
    void unnamedFilesFail(int dirFd);

    // The first object that failed, what failed it and whether the user was told.
    QByteArray firstFailurePath;
    int firstFailureError = 0;
    bool userTold = false;
    bool endedWithoutAsking = false;

private:
    static quint64 devPair(dev_t a, dev_t b) { return (quint64(a) << 32) ^ quint64(b); }
    void noteFailure(const QByteArray &path, int error);

    const FileOpEnv &m_env;
    FileOpQuestions &m_questions;
    Progress *m_progress;
    bool m_stopped = false;
    YesNoAll m_filesAll = YesNoAll::Cancel;   // Cancel: nothing remembered
    YesNoAll m_foldersAll = YesNoAll::Cancel;
    YesNoAll m_forGoodAll = YesNoAll::Cancel;
    QSet<QByteArray> m_touched;
    CSBuf m_buffer;
    QSet<quint64> m_noClone;
    QSet<quint64> m_noCopyRange;
    QSet<quint64> m_noUnnamed;
    int m_procFd = -1; // -1 unknown, 0 missing, 1 present
};

} // namespace korv
