#pragma once

#include "companion/fileop/syncplan.h"

#include <QByteArray>
#include <QList>

class QWidget;

namespace korv {

struct FileOpData;
struct FileOpEnv;

// How a synchronization ended.
struct SyncRunResult
{
    int done = 0;
    int failed = 0;  // steps an error stopped (after Skip)
    bool stopped = false; // cancelled, or Cancel after an error
    // Objects that were no longer what the plan saw, and were left alone.
    QList<QByteArray> changed;
};

// Carries out the ticked steps of a plan on the calling thread (a worker) through the file
// operation engine: copies keep the source's modification time, orphans go to the Trash (with the
// engine's question before anything is deleted for good), and errors ask Retry, Skip or Cancel.
// A step that replaces or removes something first checks that it is still the object the plan
// saw; the steps below a folder that was not made are left out.
SyncRunResult RunSync(const QByteArray &source, const QByteArray &destination, const QList<SyncItem> &items,
                      QWidget *owner, const FileOpEnv &env);

} // namespace korv

namespace korv {

// What a synchronization request carries to its worker and back.
struct SyncJobData
{
    QList<SyncItem> items;
    SyncRunResult result;
};

// Runs the synchronization `request` describes (operation 7: the source folder in its source
// list, the destination folder, the plan in `sync`) on the calling thread. Nonzero when
// it ran its course without a failure; otherwise the request's error is set.
int DoSync(QWidget *owner, FileOpData &request, const FileOpEnv *env = nullptr);

} // namespace korv
