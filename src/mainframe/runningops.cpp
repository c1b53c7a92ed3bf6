#include "mainframe/runningops.h"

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
    QThread *thread = QThread::create([this, raw] {
        raw->Work();
        QMetaObject::invokeMethod(this, [this, raw] { onCompleted(raw); }, Qt::QueuedConnection);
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
