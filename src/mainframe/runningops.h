#pragma once

#include <QObject>
#include <memory>
#include <vector>

class QThread;

namespace korv {

// An operation that runs on a worker thread of its own (copy, move, wipe, split, ...). The request
// belongs to the worker while it runs and comes back to the main thread when it ends.
class RunningOperation
{
public:
    virtual ~RunningOperation() = default;
    // On the worker thread.
    virtual void Work() = 0;
    // On the main thread, after Work has returned: report errors, focus the item recorded for
    // afterwards. The request is destroyed right after.
    virtual void Completed() = 0;
};

// The main window's list of running operations. Closing is refused while it is not empty; it is
// changed only on the main thread.
class RunningOperations : public QObject
{
    Q_OBJECT

public:
    explicit RunningOperations(QObject *parent = nullptr);
    ~RunningOperations() override;

    // Starts `op` on a new worker thread.
    void Start(std::unique_ptr<RunningOperation> op);
    int Count() const { return int(m_running.size()); }

Q_SIGNALS:
    // After an operation's own completion work: the panels refresh now.
    void operationFinished();

private:
    // The completion message (code 5): the worker hands its request back.
    void onCompleted(RunningOperation *op);

    struct Entry
    {
        std::unique_ptr<RunningOperation> op;
        QThread *thread = nullptr;
    };
    std::vector<Entry> m_running;
};

} // namespace korv
