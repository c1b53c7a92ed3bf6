/*
 * Installs a SIGTERM handler that only writes one byte into a socket pair. A QSocketNotifier on
 * the other end wakes the main thread, which drains the pair and emits terminateRequested. The
 * pair and the handler are set up once, on the first call to instance().
 */
#include "mainframe/sessionend.h"

#include "mainframe/log.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korv {

namespace {

int g_fds[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe, read on the main thread.
void onSigterm(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &b, 1);
}

} // namespace

SessionEnd &SessionEnd::instance()
{
    static SessionEnd *self = new SessionEnd;
    return *self;
}

SessionEnd::SessionEnd()
    : QObject(QCoreApplication::instance())
{
    // Non-blocking, so the handler's write never stalls and the drain loop ends once the pair is
    // empty. If this fails, no handler is installed and SIGTERM keeps its default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) {
        qCWarning(lcMainframe) << "no terminate notice: socketpair failed";
        return;
    }
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionEnd::onReadable);
    struct sigaction sa = {};
    sa.sa_handler = onSigterm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &sa, nullptr) != 0)
        qCWarning(lcMainframe) << "no terminate notice: sigaction failed";
}

void SessionEnd::onReadable()
{
    char buf[16];
    // Several signals that arrive before this runs leave several bytes; all of them are consumed
    // here and give one emission.
    while (::read(g_fds[1], buf, sizeof buf) > 0) {
    }
    Q_EMIT terminateRequested();
}

} // namespace korv
