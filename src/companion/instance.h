#pragma once

#include "companion/instancemsg.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
class QWidget;

namespace korv {

// This process as one of the user's running instances. It serves a socket named by its id in the
// instance folder; other instances reach it there with the messages of InstanceMessage, and it
// reaches them the same way. Connections from processes of other users are dropped on both sides.
// Main thread only.
class AppInstance : public QObject
{
    Q_OBJECT

public:
    // Answers one incoming message; its value is returned to the sender. Runs on the main thread while
    // the sender waits.
    using Handler = std::function<qint64(const InstanceMessage &)>;

    // Identified by the process id.
    explicit AppInstance(QObject *parent = nullptr);
    // Identified by `id` (> 0), e.g. several instances within one process.
    explicit AppInstance(qint64 id, QObject *parent = nullptr);
    ~AppInstance() override;

    qint64 id() const { return m_id; }
    // False when the instance folder is unusable or the socket could not be set up; others then
    // cannot reach this instance, though it can still reach them if the folder is usable.
    bool isListening() const { return m_listenFd >= 0; }
    // Without a handler every message is answered with 0.
    void setHandler(Handler handler);

    // Sends `message` to instance `peer` and returns its answer, or nothing when the peer is gone,
    // is not ours, or did not answer within `timeoutMs`. While waiting, messages sent to this
    // instance are still answered (user input is held back), so two instances messaging each other
    // at once cannot deadlock.
    std::optional<qint64> send(qint64 peer, const InstanceMessage &message, int timeoutMs);
    std::optional<qint64> sendCopyData(qint64 peer, quint64 form, const QByteArray &bytes,
                                       int timeoutMs = kBroadcastTimeoutMs);
    // Sends to every other live instance at once, each bounded by `timeoutMs`; returns the answers
    // of those that answered, by instance id.
    QMap<qint64, qint64> broadcast(const InstanceMessage &message, int timeoutMs = kBroadcastTimeoutMs);
    // The other live instances, oldest first. Sockets left behind by instances that died are removed.
    QList<qint64> runningInstances();

    // Finds a running instance of this product (PellamorMessage 14 answered with 1 within 1000 ms),
    // sends it the activation request (PellamorMessage 3 with `code`) and returns its id; the most
    // recently started one is tried first. Nothing when no instance took the request.
    std::optional<qint64> ActivatePreviousInstance(int code = kActivatePreviousCode);
    // The running instance's side of that request: when `message` is the activation request for
    // `code`, restores `mainWindow` if minimized, shows, raises and activates it, and returns 1;
    // otherwise returns 0. A desktop that refuses focus stealing may leave the focus where it was.
    static qint64 OnActivatePreviousInstance(int code, QWidget *mainWindow, const InstanceMessage &message);

private:
    struct Connection;

    void acceptPending();
    void serve(std::shared_ptr<Connection> connection);
    QList<std::optional<qint64>> call(const QList<qint64> &peers, const InstanceMessage &message, int timeoutMs);
    QString socketPath(qint64 id) const;

    qint64 m_id = 0;
    QString m_folder;
    int m_listenFd = -1;
    quint64 m_inode = 0;
    QSocketNotifier *m_notifier = nullptr;
    Handler m_handler;
};

} // namespace korv
