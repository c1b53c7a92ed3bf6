#pragma once

#include "companion/shell/shellitem.h"

#include <QList>
#include <QMutex>
#include <QPointer>

#include <atomic>
#include <functional>

class QObject;

namespace korv {

// The hand-over between a lister thread and the model that shows its items. The lister pushes
// batches; the first batch after a drain wakes the receiver once (a queued call on its thread),
// and the receiver takes everything that arrived meanwhile, so a busy user-interface thread gets
// fewer, larger batches instead of a queue of small ones.
class ListingChannel
{
public:
    // `wake` runs on the receiver's thread; `receiver` is the object it is queued to.
    ListingChannel(QObject *receiver, std::function<void()> wake);

    // Lister side.
    void push(QList<ShellItem> batch);
    void finish(int error);
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    // Receiver side.
    struct Drained
    {
        QList<ShellItem> items;
        bool finished = false;
        int error = 0;
    };
    Drained drain();
    // Stops the lister at its next check and never wakes the receiver again; the receiver may
    // then be destroyed while the lister still runs (it holds the channel, not the receiver).
    void cancel();

private:
    void wakeLocked();

    QMutex m_mutex;
    QObject *m_receiver;
    std::function<void()> m_wake;
    QList<ShellItem> m_pending;
    bool m_finished = false;
    bool m_wakePosted = false;
    int m_error = 0;
    std::atomic<bool> m_cancelled{false};
};

} // namespace korv
