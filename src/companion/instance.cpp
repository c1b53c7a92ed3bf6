/*
 * Runs this instance's side of the local socket protocol. The constructor listens at a socket
 * named by the id, acceptPending takes each connection from the same user, and serve splits its
 * bytes into frames, decodes each request, runs the handler and writes back the encoded reply.
 * Outgoing traffic goes through call, which connects to several peers at once, writes one request
 * frame to each and spins a local event loop until every peer has answered or failed, or the
 * deadline passes. send, sendCopyData, broadcast and ActivatePreviousInstance are all built on
 * call, and runningInstances finds peers by listing the instance folder.
 */
#include "companion/instance.h"

#include "companion/instancefolder.h"
#include "companion/instancewire.h"
#include "companion/log.h"

#include <QDir>
#include <QEventLoop>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace korv {

// Shared by the readyRead and disconnected handlers of one accepted socket; inbox collects bytes
// until a whole frame is present.
struct AppInstance::Connection
{
    QPointer<QLocalSocket> socket;
    QByteArray inbox;
    bool busy = false;    // a handler for this connection is running (and may spin an event loop)
    bool closed = false;
};

AppInstance::AppInstance(QObject *parent)
    : AppInstance(qint64(::getpid()), parent)
{
}

AppInstance::AppInstance(qint64 id, QObject *parent)
    : QObject(parent)
    , m_id(id)
{
    const std::optional<QString> folder = InstanceFolder::open();
    // In either case m_folder stays empty, so call answers nothing and runningInstances finds no
    // one.
    if (!folder || id <= 0)
        return;
    m_folder = *folder;
    ino_t inode = 0;
    m_listenFd = InstanceSocket::listenAt(socketPath(id), &inode);
    if (m_listenFd < 0)
        return;
    // Kept so the destructor removes the socket file only while it is still this instance's own.
    m_inode = inode;
    m_notifier = new QSocketNotifier(qintptr(m_listenFd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &AppInstance::acceptPending);
}

AppInstance::~AppInstance()
{
    // The notifier goes first so it never watches a descriptor that is already closed.
    delete m_notifier;
    if (m_listenFd >= 0) {
        // removeOwn leaves the path alone when a newer instance has put its own socket there.
        InstanceSocket::removeOwn(socketPath(m_id), ino_t(m_inode));
        ::close(m_listenFd);
    }
}

void AppInstance::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

QString AppInstance::socketPath(qint64 id) const
{
    return m_folder + QLatin1Char('/') + QString::number(id);
}

void AppInstance::acceptPending()
{
    // Drains every pending connection on each activation; the listening socket is non-blocking, so
    // the loop ends on EAGAIN.
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                qCWarning(lcCompanion, "instance %lld cannot accept: %s", m_id, std::strerror(errno));
            return;
        }
        // The peer's uid must equal our effective uid; any other connection is closed with no
        // reply.
        if (!InstanceFolder::isTrustedPeer(fd)) {
            qCWarning(lcCompanion, "instance %lld dropped a connection from another user", m_id);
            ::close(fd);
            continue;
        }
        auto *socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(qintptr(fd), QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
            ::close(fd);
            delete socket;
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        // Both handlers use the socket as context, so they go when it is deleted; the shared
        // Connection lives as long as either handler holds it.
        connect(socket, &QLocalSocket::readyRead, socket, [this, connection] { serve(connection); });
        connect(socket, &QLocalSocket::disconnected, socket, [connection] {
            connection->closed = true;
            // A running handler still needs the socket for its answer; serve() cleans up after it.
            if (!connection->busy && connection->socket)
                connection->socket->deleteLater();
        });
    }
}

void AppInstance::serve(std::shared_ptr<Connection> connection)
{
    // Re-entered when a handler spins an event loop and more data arrives; the running call picks
    // that data up once the handler returns.
    if (connection->busy || !connection->socket)
        return;
    connection->busy = true;
    const QPointer<AppInstance> self(this);
    // Every complete frame already buffered is served before returning, so several requests
    // arriving in one read each get a reply, in order.
    for (;;) {
        connection->inbox += connection->socket->readAll();
        QByteArray body;
        const instancewire::Take take = instancewire::takeFrame(connection->inbox, &body);
        // takeFrame leaves a partial frame in inbox for the next readyRead.
        if (take == instancewire::Take::NeedMore)
            break;
        std::optional<InstanceMessage> message;
        // Any take other than Frame or NeedMore counts as malformed, as does a frame that fails to
        // decode.
        if (take == instancewire::Take::Frame)
            message = instancewire::decodeRequest(body);
        if (!message) {
            qCWarning(lcCompanion, "instance %lld closed a connection that sent a malformed frame", m_id);
            connection->socket->abort();
            connection->closed = true;
            break;
        }
        // A copy, so a handler that replaces the handler does not destroy itself mid-call.
        const Handler handler = m_handler;
        const qint64 result = handler ? handler(*message) : 0;
        // The handler may have deleted this instance or the socket, and then nothing more may be
        // touched.
        if (!self || !connection->socket)
            return;
        connection->socket->write(instancewire::encodeReply(result));
    }
    // busy is cleared only after the loop, and a socket that closed meanwhile is deleted only
    // then.
    connection->busy = false;
    if (connection->closed && connection->socket)
        connection->socket->deleteLater();
}

QList<std::optional<qint64>> AppInstance::call(const QList<qint64> &peers, const InstanceMessage &message,
                                               int timeoutMs)
{
    // Answers line up with peers by index; a peer that cannot be reached keeps an empty answer.
    QList<std::optional<qint64>> answers(peers.size());
    if (m_folder.isEmpty())
        return answers;
    // The copy carries our id as sender so the receiver knows who asked.
    InstanceMessage stamped = message;
    stamped.sender = m_id;
    const std::optional<QByteArray> frame = instancewire::encodeRequest(stamped);
    if (!frame) {
        qCWarning(lcCompanion, "message of %lld bytes is too large to send", qint64(message.data.size()));
        return answers;
    }

    struct Pending
    {
        QLocalSocket *socket = nullptr;
        QByteArray inbox;
        // done starts true, so finish ignores peers that were never connected.
        bool done = true;
    };
    std::vector<Pending> pending(size_t(peers.size()));
    QEventLoop loop;
    int open = 0;
    // finish acts once per peer, whether reached by a reply, a disconnect or an error, and ends
    // the loop when the last open peer is done.
    const auto finish = [&](size_t i) {
        if (pending[i].done)
            return;
        pending[i].done = true;
        if (--open == 0)
            loop.quit();
    };

    for (size_t i = 0; i < pending.size(); ++i) {
        int fd = -1;
        if (InstanceSocket::connectTo(socketPath(peers[qsizetype(i)]), &fd) != InstanceSocket::Connect::Connected)
            continue;
        // No parent: the cleanup loop below deletes each socket itself.
        auto *socket = new QLocalSocket;
        if (!socket->setSocketDescriptor(qintptr(fd), QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
            ::close(fd);
            delete socket;
            continue;
        }
        pending[i].socket = socket;
        pending[i].done = false;
        ++open;
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [&, i] {
            Pending &p = pending[i];
            p.inbox += p.socket->readAll();
            QByteArray body;
            const instancewire::Take take = instancewire::takeFrame(p.inbox, &body);
            if (take == instancewire::Take::NeedMore)
                return;
            // Any take other than Frame finishes the peer with no answer.
            if (take == instancewire::Take::Frame)
                answers[qsizetype(i)] = instancewire::decodeReply(body);
            finish(i);
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [&, i] { finish(i); });
        QObject::connect(socket, &QLocalSocket::errorOccurred, socket, [&, i] { finish(i); });
        socket->write(*frame);
    }

    if (open > 0) {
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        // A negative timeout is treated as 0.
        deadline.start(std::max(timeoutMs, 0));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    for (Pending &p : pending) {
        if (!p.socket)
            continue;
        // Our lambdas point into this frame; none may run once it is gone.
        QObject::disconnect(p.socket, nullptr, nullptr, nullptr);
        p.socket->abort();
        delete p.socket;
    }
    return answers;
}

std::optional<qint64> AppInstance::send(qint64 peer, const InstanceMessage &message, int timeoutMs)
{
    // One peer gives a one-element list, whose only answer is returned.
    return call({peer}, message, timeoutMs).constFirst();
}

std::optional<qint64> AppInstance::sendCopyData(qint64 peer, quint64 form, const QByteArray &bytes, int timeoutMs)
{
    return send(peer, InstanceMessage::copyData(form, bytes), timeoutMs);
}

QMap<qint64, qint64> AppInstance::broadcast(const InstanceMessage &message, int timeoutMs)
{
    const QList<qint64> peers = runningInstances();
    const QList<std::optional<qint64>> answers = call(peers, message, timeoutMs);
    QMap<qint64, qint64> answered;
    // Peers that did not answer are left out of the map.
    for (qsizetype i = 0; i < peers.size(); ++i) {
        if (answers[i])
            answered.insert(peers[i], *answers[i]);
    }
    return answered;
}

QList<qint64> AppInstance::runningInstances()
{
    if (m_folder.isEmpty())
        return {};
    // Sorted by socket mtime in nanoseconds, with ties broken by id.
    std::vector<std::pair<qint64, qint64>> live;   // (started, id)
    const QStringList names = QDir(m_folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 id = name.toLongLong(&ok);
        // Only canonical numbers: temporary names and anything else in the folder are not instances.
        if (!ok || id <= 0 || id == m_id || name != QString::number(id))
            continue;
        const QString path = socketPath(id);
        qint64 started = 0;
        if (!InstanceSocket::isOurSocketFile(path, &started))
            continue;
        int fd = -1;
        // Busy means the listener's backlog is full, so it still counts as live; connectTo removes
        // Dead sockets, and every other result is skipped.
        switch (InstanceSocket::connectTo(path, &fd)) {
        case InstanceSocket::Connect::Connected:
            ::close(fd);
            live.emplace_back(started, id);
            break;
        case InstanceSocket::Connect::Busy:
            live.emplace_back(started, id);
            break;
        default:
            break;
        }
    }
    std::sort(live.begin(), live.end());
    QList<qint64> ids;
    ids.reserve(qsizetype(live.size()));
    for (const auto &entry : live)
        ids.append(entry.second);
    return ids;
}

std::optional<qint64> AppInstance::ActivatePreviousInstance(int code)
{
    // call and send spin event loops in which this object may be deleted; the QPointer ends the
    // search then.
    const QPointer<AppInstance> self(this);
    const QList<qint64> peers = runningInstances();
    // Only peers answering Identify with exactly 1 are tried below.
    const QList<std::optional<qint64>> same =
        call(peers, InstanceMessage::pellamor(PellamorMsgCode::Identify, kProductNumber), kRestartProbeTimeoutMs);
    // Newest first, since runningInstances lists the oldest first.
    for (qsizetype i = peers.size() - 1; i >= 0 && self; --i) {
        if (!same[i] || *same[i] != 1)
            continue;
        if (send(peers[i], InstanceMessage::pellamor(PellamorMsgCode::Activate, code), kBroadcastTimeoutMs))
            return peers[i];
    }
    return std::nullopt;
}

qint64 AppInstance::OnActivatePreviousInstance(int code, QWidget *mainWindow, const InstanceMessage &message)
{
    if (!mainWindow || !message.is(InstanceMessage::Kind::PellamorMessage, PellamorMsgCode::Activate)
        || message.lParam != code)
        return 0;
    // Only the minimized bit is cleared, so a maximized window stays maximized.
    if (mainWindow->isMinimized())
        mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowMinimized);
    mainWindow->show();
    mainWindow->raise();
    mainWindow->activateWindow();
    if (QWindow *window = mainWindow->windowHandle())
        window->requestActivate();
    return 1;
}

} // namespace korv
