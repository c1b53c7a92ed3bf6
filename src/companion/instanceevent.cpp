#include "companion/instanceevent.h"

#include "companion/instancefolder.h"
#include "companion/log.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

// Close-on-exec matters: a program we launch must not keep the signal alive after we end.
int openLockFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int flockRetrying(int fd, int operation)
{
    int rc;
    do
        rc = ::flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

SingleInstanceEvent::SingleInstanceEvent()
{
    const std::optional<QString> folder = InstanceFolder::open();
    if (!folder)
        return;
    const QString base = *folder + QLatin1Char('/') + QLatin1String(kSingleInstanceEventName);
    const int fd = openLockFile(base + QStringLiteral(".lock"));
    if (fd < 0) {
        qCWarning(lcCompanion, "single-instance lock cannot be opened: %s", std::strerror(errno));
        return;
    }

    // Probing with an exclusive lock and then stepping down to a shared one is not atomic in flock;
    // the gate keeps two starting instances from both slipping through that gap and each believing
    // it is alone. It is held only for the few calls below; a holder that froze in between is not
    // worth hanging for, so after two seconds we probe without it.
    const int gate = openLockFile(base + QStringLiteral(".gate"));
    bool gated = false;
    if (gate >= 0) {
        const QDeadlineTimer deadline(2000);
        while (!(gated = flockRetrying(gate, LOCK_EX | LOCK_NB) == 0) && errno == EWOULDBLOCK && !deadline.hasExpired())
            QThread::msleep(5);
    }
    if (!gated)
        qCWarning(lcCompanion, "single-instance gate unavailable; probing without it");

    m_another = flockRetrying(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (flockRetrying(fd, LOCK_SH) != 0) {
        qCWarning(lcCompanion, "single-instance lock cannot be held: %s", std::strerror(errno));
        ::close(fd);
    } else {
        m_fd = fd;
    }

    if (gate >= 0)
        ::close(gate);
}

SingleInstanceEvent::~SingleInstanceEvent()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace korv
