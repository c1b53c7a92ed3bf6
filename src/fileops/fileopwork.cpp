/*
 * Runs one file operation request on a worker thread and hands its outcome back to FileOps. The
 * constructor reads the owner window, environment, frame options and split/merge answers from
 * FileOps while still on the calling thread. Work picks an engine by operation, giving it a copy
 * of the environment whose stats point at this object. Completed passes the request, any shell
 * error text and the stats to FileOps, and does nothing once FileOps is gone.
 */
#include "fileops/fileopwork.h"

#include "companion/fileop/fileop.h"
#include "companion/fileop/syncphoto.h"
#include "companion/fileop/syncrun.h"
#include "fileops/fileops.h"
#include "fileops/splitmergeui.h"
#include "mainframe/mainframe.h"

namespace korv {

FileOpWork::FileOpWork(FileOps &ops, std::unique_ptr<FileOpData> request)
    : m_ops(&ops)
    , m_request(std::move(request))
    , m_owner(ops.MainFrame())
    , m_env(ops.Env())
    , m_frame(ops.MainFrame() ? &ops.Frame() : nullptr)
    , m_splitQuestions(ops.SplitMergeAnswers())
{
}

FileOpWork::~FileOpWork() = default;

void FileOpWork::Work()
{
    m_request->result = 1;
    // The owner window only parents the questions and the progress window, which the engine
    // shows on the UI thread.
    FileOpEnv env = m_env ? *m_env : FileOpEnv();
    // The engine writes statistics into this object, not into the shared environment; the caller's
    // own stats are not touched while the worker runs.
    env.stats = &m_stats;
    // A Synchronize with both image flags zero is a plain sync; with either flag set it goes to
    // the photo sync instead.
    if (m_request->operation == FileOp::Synchronize && m_request->imageFlag1 == 0 && m_request->imageFlag2 == 0) {
        DoSync(m_owner, *m_request, &env);
        return;
    }
    if (m_request->operation == FileOp::Synchronize) {
        DoSyncPhoto(m_owner, *m_request, &env);
        return;
    }
    if (m_request->operation == FileOp::Split || m_request->operation == FileOp::Merge) {
        SplitMerge_DoWork(*m_request, m_owner, m_frame, m_splitQuestions, &env);
        return;
    }
    // The error text is fetched here, right after the failure, on the same thread that produced
    // it.
    if (FileOp_DoWork(*m_request, m_owner, &env) == 0 && m_request->error == FileOpErr::ShellError)
        m_shellText = GetSHFileOperationErrorText(GetSHFileOperationError());
    // Only this general path copies the stats back; sync and split/merge have already returned
    // above.
    if (m_env && m_env->stats)
        *m_env->stats = m_stats;
}

void FileOpWork::Completed()
{
    if (m_ops)
        m_ops->Completed(*m_request, m_shellText, m_stats);
}

} // namespace korv
