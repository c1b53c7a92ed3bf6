#pragma once

#include "companion/shell/volumes.h"

#include <QList>
#include <QObject>

class QSocketNotifier;

namespace korv {

// Whether `mounts` still holds that file system at its point with the same source and type (a
// different file system mounted at the same point later is not the same volume).
bool isMountedIn(const QList<MountEntry> &mounts, const MountEntry &mount);

// The mount table of this process, kept current: the kernel flags /proc/self/mountinfo with
// POLLPRI whenever a file system is mounted or unmounted, and `changed` follows each such change
// with the new table already read.
class MountWatcher : public QObject
{
    Q_OBJECT

public:
    // The one watcher of the process, made on first use in the GUI thread and owned by the
    // application: every drive bar, panel and change hub reads the table through it, so a change
    // is read once however many of them listen. The descriptor belongs to the mount namespace the
    // process was in at that first use.
    static MountWatcher &instance();

    explicit MountWatcher(QObject *parent = nullptr,
                          const QByteArray &mountInfoPath = QByteArrayLiteral("/proc/self/mountinfo"));
    ~MountWatcher() override;

    bool isValid() const { return m_fd >= 0; }
    const QList<MountEntry> &mounts() const { return m_mounts; }
    // Whether that file system is still mounted (isMountedIn).
    bool isMounted(const MountEntry &mount) const { return isMountedIn(m_mounts, mount); }

Q_SIGNALS:
    void changed();

private:
    void reread();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QList<MountEntry> m_mounts;
};

} // namespace korv
