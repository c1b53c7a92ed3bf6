#pragma once

#include "companion/fileop/fileopquestions.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>

class QObject;
class QWidget;

namespace korv {

// Runs `f` on the UI thread and returns its result. Widgets may only be made there; the caller
// (a worker) waits, which is safe because the UI thread never waits for a worker.
template<typename F>
auto onUiThread(F f) -> decltype(f())
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return f();
    decltype(f()) result{};
    // The blocking call already orders our writes before `f` and its result before our return, but
    // through Qt's own event queue and semaphore, which thread checkers cannot see; the two flags
    // state both hand-overs in the language.
    std::atomic_bool posted{false};
    std::atomic_bool ready{false};
    posted.store(true, std::memory_order_release);
    QMetaObject::invokeMethod(
        app,
        [&] {
            (void)posted.load(std::memory_order_acquire);
            result = f();
            ready.store(true, std::memory_order_release);
        },
        Qt::BlockingQueuedConnection);
    (void)ready.load(std::memory_order_acquire);
    return result;
}

// Asks the user. The engine calls these methods on its worker thread; each question is handed to
// the UI thread through a blocking queued call (the worker waits, the UI thread never does) and
// shown there over `owner`. Called on the UI thread itself, it asks directly.
class UiQuestions : public FileOpQuestions
{
public:
    explicit UiQuestions(QWidget *owner);

    YesNoAll askReplace(const ObjectFacts &existing, const ObjectFacts &incoming) override;
    ErrorChoice askError(const QString &verb, const QByteArray &path, int errnoValue, bool canRetry) override;
    bool confirmDelete(DeleteKind kind, int count, const QByteArray &first) override;
    YesNoAll askDeleteForGood(const QByteArray &path, int errnoValue) override;

private:
    QWidget *owner() const;

    QPointer<QObject> m_owner;
};

} // namespace korv
