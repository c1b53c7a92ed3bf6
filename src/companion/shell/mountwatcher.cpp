#include "companion/shell/mountwatcher.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace korv {

MountWatcher &MountWatcher::instance()
{
    // Owned by the application rather than a static object: the notifier must go before the
    // event dispatcher does. A later application (as in tests) gets a new watcher.
    static QPointer<MountWatcher> shared;
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!shared)
        shared = new MountWatcher(QCoreApplication::instance());
    return *shared;
}

MountWatcher::MountWatcher(QObject *parent, const QByteArray &mountInfoPath) : QObject(parent)
{
    m_fd = ::open(mountInfoPath.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    reread();
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        reread();
        Q_EMIT changed();
    });
}

MountWatcher::~MountWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void MountWatcher::reread()
{
    // Reading the table to its end is what re-arms the kernel's notice; the text is read through
    // the descriptor being watched for that reason.
    ::lseek(m_fd, 0, SEEK_SET);
    QByteArray text;
    char buffer[16384];
    // The kernel writes the table; the bound only keeps a broken one from eating memory.
    constexpr qsizetype kMaxTable = 16 << 20;
    while (text.size() < kMaxTable) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, qsizetype(n));
    }
    m_mounts = parseMountInfo(text);
}

bool isMountedIn(const QList<MountEntry> &mounts, const MountEntry &mount)
{
    for (const MountEntry &m : mounts) {
        if (m.mountPoint == mount.mountPoint && m.source == mount.source && m.fsType == mount.fsType)
            return true;
    }
    return false;
}

} // namespace korv
