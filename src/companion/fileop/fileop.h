#pragma once

#include "companion/fileop/fileopdata.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

class QWidget;

namespace korv {

class CoreIO;
class FileOpQuestions;
class Progress;

// What a finished operation did; filled when FileOpEnv::stats is set.
struct FileOpStats
{
    qint64 files = 0;    // files, links and other non-folders handled
    qint64 folders = 0;
    qint64 bytes = 0;    // bytes copied, or in the files deleted
    qint64 skipped = 0;  // objects left alone at the user's word (No, Skip)
    qint64 failed = 0;   // objects an error stopped
    bool stopped = false; // cancelled, or ended by an error before the end
};

// How an operation meets the rest of the program. Everything is optional:
// - questions: null means windows on the UI thread when there is an owner and a GUI; without
//   them, PolicyQuestions' defaults (replace: No unless FOF_NOCONFIRMATION; errors: Cancel;
//   deleting for good what the Trash refused: No);
// - progress: null means a window of our own, over the owner, after 1 s; none without an owner,
//   without a GUI or under FOF_SILENT;
// - cancel: polled between blocks, like the progress window's cancel flag;
// - io: the I/O layer (tests pass one with a fault hook);
// - foldersChanged: called once at the end with every folder whose entries changed, so panels
//   showing them can refresh without waiting for the file system to tell them.
struct FileOpEnv
{
    FileOpQuestions *questions = nullptr;
    Progress *progress = nullptr;
    const std::atomic_bool *cancel = nullptr;
    CoreIO *io = nullptr;
    std::function<void(const QList<QByteArray> &folders)> foldersChanged;
    FileOpStats *stats = nullptr;
};

// Carries out one operation on the calling thread: copy or move the source items into
// `destFolder`, rename them by `renameTo` (with `counter` for "#" unless it is -1; the next free
// value is left in it), delete them to the Trash (FOF_ALLOWUNDO) or for good, or wipe them with one
// or three passes. Returns nonzero on success; on failure sets `*error` and `*errorPath` (the
// object the error speaks of). `onRename` is called for each object a rename renamed.
int FileOp_DoWork(QWidget *owner, FileOp op, quint32 flags, FileOpSrcType srcType,
                  const FileOpSrcData *src, const QByteArray &destFolder, const QString &renameTo,
                  const RenameCallback &onRename, void *context, qint32 *counter, FileOpErr *error,
                  QByteArray *errorPath, const FileOpEnv *env = nullptr);

// The same for a request record: its fields in, its counter, error code, path and result out.
int FileOp_DoWork(FileOpData &request, QWidget *owner, const FileOpEnv *env = nullptr);

// The source as a list of full paths, each ended by a NUL and the list by one more. Call once with
// no buffer for the size needed, then with a buffer of that size; a buffer that is too small is
// left untouched. 0 for a source of another kind or without file-system items.
qsizetype FileOp_MakeSrc(FileOpSrcType srcType, const FileOpSrcData *src, char *buffer,
                         qsizetype size);
// The same list, for callers that need no C buffer.
QList<QByteArray> FileOp_SrcPaths(FileOpSrcType srcType, const FileOpSrcData *src);

// The errno of the last operation of this thread that failed without asking its user
// (FileOpErr::ShellError), 0 when there is none, and the text that describes it.
int GetSHFileOperationError();
QString GetSHFileOperationErrorText(int error);

} // namespace korv
