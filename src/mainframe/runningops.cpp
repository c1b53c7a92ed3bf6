#include "mainframe/runningops.h"

#include <atomic>
#include <memory>

#include <QMetaObject>
#include <QThread>

namespace korv {

RunningOperations::RunningOperations(QObject *parent)
    : QObject(parent)
{
}

RunningOperations::~RunningOperations()
{
    // Closing is refused while operations run, so this only waits when the process is torn down
    // some other way; a worker must not outlive the request it works on.
    for (Entry &e : m_running) {
        e.thread->wait();
        delete e.thread;
    }
}

void RunningOperations::Start(std::unique_ptr<RunningOperation> op)
{
    RunningOperation *raw = op.get();
    // The queued call and QThread::wait already order the worker's writes before Completed, but
    // inside Qt, where thread checkers cannot see; the flag states that hand-over in the language.
    auto worked = std::make_shared<std::atomic_bool>(false);
    QThread *thread = QThread::create([this, raw, worked] {
        raw->Work();
        worked->store(true, std::memory_order_release);
        QMetaObject::invokeMethod(
            this,
            [this, raw, worked] {
                (void)worked->load(std::memory_order_acquire);
                onCompleted(raw);
            },
            Qt::QueuedConnection);
    });
    thread->setObjectName(QStringLiteral("korvane-operation"));
    m_running.push_back(Entry{std::move(op), thread});
    thread->start();
}

void RunningOperations::onCompleted(RunningOperation *op)
{
    auto it = std::find_if(m_running.begin(), m_running.end(), [op](const Entry &e) { return e.op.get() == op; });
    if (it == m_running.end())
        return;
    Entry entry = std::move(*it);
    m_running.erase(it);
    entry.thread->wait();
    delete entry.thread;
    entry.op->Completed();
    entry.op.reset();
    Q_EMIT operationFinished();
}

} // namespace korv
