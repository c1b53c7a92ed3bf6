#include "companion/shell/listing.h"

#include <QMetaObject>
#include <QObject>

namespace korv {

ListingChannel::ListingChannel(QObject *receiver, std::function<void()> wake) :
    m_receiver(receiver), m_wake(std::move(wake))
{
}

void ListingChannel::wakeLocked()
{
    if (m_wakePosted || !m_receiver)
        return;
    m_wakePosted = true;
    // Queued while the mutex is held: cancel() takes the mutex before the receiver can go, and Qt
    // drops calls queued to an object that is deleted, so the call never reaches a dead receiver.
    QMetaObject::invokeMethod(m_receiver, m_wake, Qt::QueuedConnection);
}

void ListingChannel::push(QList<ShellItem> batch)
{
    if (batch.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    if (!m_receiver)
        return;
    if (m_pending.isEmpty())
        m_pending = std::move(batch);
    else
        m_pending.append(std::move(batch));
    wakeLocked();
}

void ListingChannel::finish(int error)
{
    QMutexLocker lock(&m_mutex);
    m_finished = true;
    m_error = error;
    wakeLocked();
}

ListingChannel::Drained ListingChannel::drain()
{
    QMutexLocker lock(&m_mutex);
    Drained out;
    out.items = std::move(m_pending);
    m_pending = {};
    out.finished = m_finished;
    out.error = m_error;
    m_wakePosted = false;
    return out;
}

void ListingChannel::cancel()
{
    m_cancelled.store(true, std::memory_order_relaxed);
    QMutexLocker lock(&m_mutex);
    m_receiver = nullptr;
    m_pending.clear();
}

} // namespace korv
