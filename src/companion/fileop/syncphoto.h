#pragma once

#include "companion/fileop/syncrun.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <atomic>

class QWidget;

namespace korv {

class IoFaultHook;
class Progress;
struct FileOpData;
struct FileOpEnv;

// What a file needs, from its header alone.
enum class PhotoNeed {
    Nothing, // no picture this program writes, or one already upright and small enough
    Rewrite, // to be turned, reduced or both
};

struct PhotoFacts
{
    int type = 0;        // ImageType
    QSize size;          // as stored
    int orientation = 0; // 2-8, or 0
};

PhotoNeed ClassifyPhoto(const QByteArray &path, const PhotoOptions &options, PhotoFacts *facts = nullptr);

// The selected names of `folder` a resize takes: the folders, and the files that match `mask`
// (empty: all). Unlike a synchronization, a selected file is no exception to the mask.
QList<QByteArray> PhotoSelection(const QByteArray &folder, const QList<QByteArray> &selection, const QString &mask);

// The pictures of `selection` in `folder` (and in the folders below) whose names match `mask`
// (empty: all) and that need rewriting, each a Rewrite step. Links are not followed.
SyncPlan PlanPhotosInPlace(const QByteArray &folder, const QList<QByteArray> &selection, const QString &mask,
                           const PhotoOptions &options, Progress *progress = nullptr);

// Makes the picture at `srcPath` over as the options ask and writes it as `dstPath` (which may be
// the same file): beside it first, renamed over it when complete. A copy takes the source's mode
// and times; a picture made over in place keeps its own. Returns 0, an errno value or one of the
// engine's reasons (kErrImageDamaged, kErrImageTooLarge); ECANCELED when `cancel` was set in time.
// `*failedPath` names the file a failure speaks of.
int WritePhoto(const QByteArray &srcPath, const QByteArray &dstPath, const PhotoOptions &options,
               IoFaultHook *hook = nullptr, const std::atomic_bool *cancel = nullptr, QByteArray *failedPath = nullptr);

// Runs a resize request (operation 7 with an image flag set; the plan and the options in
// `sync`) on the calling thread: the pictures are made over on a pool of threads, one file per
// task, everything else goes through the synchronization engine. Nonzero when it ran its course
// without a failure; otherwise the request's error is set.
int DoSyncPhoto(QWidget *owner, FileOpData &request, const FileOpEnv *env = nullptr);

} // namespace korv
