#pragma once

#include "companion/fileop/syncplan.h"

#include <QByteArray>
#include <QList>

#include <optional>

class QWidget;

namespace korv {

class FileOpJob;
struct FileOpData;
struct FileOpEnv;
enum class Flow;

// How a synchronization ended.
struct SyncRunResult
{
    int done = 0;
    int failed = 0;  // steps an error stopped (after Skip)
    bool stopped = false; // cancelled, or Cancel after an error
    // Objects that were no longer what the plan saw, and were left alone.
    QList<QByteArray> changed;
};

// Lets a run hand its file steps (creating, updating and rewriting files) to someone else. The
// engine's own copy is the default for the steps a taker declines.
class SyncFileTaker
{
public:
    virtual ~SyncFileTaker() = default;
    // Takes the step from `srcPath` to `dstPath` (both the same for a rewrite), which is still as
    // the plan saw it; nothing when the engine is to copy the file as it is. A step may end
    // later: Done then only says it is under way.
    virtual std::optional<Flow> take(FileOpJob &job, const SyncItem &item, const QByteArray &srcPath,
                                     const QByteArray &dstPath) = 0;
    // After the last step, or when the run stops: the steps still under way end here, and those
    // that failed are taken off `result.done`.
    virtual void finish(FileOpJob &job, SyncRunResult &result) = 0;
};

// Carries out the ticked steps of a plan on the calling thread (a worker) through the file
// operation engine: copies keep the source's modification time, orphans go to the Trash (with the
// engine's question before anything is deleted for good), and errors ask Retry, Skip or Cancel.
// A step that replaces or removes something first checks that it is still the object the plan
// saw; the steps below a folder that was not made are left out.
SyncRunResult RunSync(const QByteArray &source, const QByteArray &destination, const QList<SyncItem> &items,
                      QWidget *owner, const FileOpEnv &env, SyncFileTaker *taker = nullptr);

} // namespace korv

namespace korv {

// What is done to the pictures of a resize run.
struct PhotoOptions
{
    bool rotate = false;  // turned upright by their orientation tag
    bool reduce = false;  // made smaller when their longer side is above `pixels`
    int pixels = 0;
    bool inPlace = false; // the originals are made over; otherwise copies are written
};

// What a synchronization request carries to its worker and back.
struct SyncJobData
{
    QList<SyncItem> items;
    PhotoOptions photo; // a resize run's
    SyncRunResult result;
};

// Runs the synchronization `request` describes (operation 7: the source folder in its source
// list, the destination folder, the plan in `sync`) on the calling thread. Nonzero when
// it ran its course without a failure; otherwise the request's error is set.
// With `taker`, the file steps go to it first.
int DoSync(QWidget *owner, FileOpData &request, const FileOpEnv *env = nullptr, SyncFileTaker *taker = nullptr);

} // namespace korv
