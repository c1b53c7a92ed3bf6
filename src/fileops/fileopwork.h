#pragma once

#include "companion/fileop/fileop.h"
#include "mainframe/runningops.h"

#include <QPointer>

#include <memory>

namespace korv {

class FileOps;
class FrameOpts;
class SplitMergeQuestions;

// One request on its worker thread: the engine runs it there, and the main thread finishes it
// (errors, the item to focus, the refresh) once the worker is done.
class FileOpWork : public RunningOperation
{
public:
    FileOpWork(FileOps &ops, std::unique_ptr<FileOpData> request);
    ~FileOpWork() override;

    void Work() override;
    void Completed() override;

private:
    QPointer<FileOps> m_ops;
    std::unique_ptr<FileOpData> m_request;
    // Read on the UI thread before the worker starts: the worker touches no window.
    QWidget *m_owner = nullptr;
    const FileOpEnv *m_env = nullptr;
    FrameOpts *m_frame = nullptr;
    SplitMergeQuestions *m_splitQuestions = nullptr;
    FileOpStats m_stats;
    // The engine's text of a failure it did not ask about, which lives on the worker's thread.
    QString m_shellText;
};

} // namespace korv
