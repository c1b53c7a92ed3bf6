#pragma once

#include <QObject>

class QSocketNotifier;

namespace korv {

// Turns SIGTERM (the session ending, a service manager, `kill`) into a signal on the main thread,
// so the program stores its settings before it leaves instead of dying where it stands.
class SessionEnd : public QObject
{
    Q_OBJECT

public:
    // The process's one instance; the signal handler is installed when it is first asked for.
    static SessionEnd &instance();

Q_SIGNALS:
    void terminateRequested();

private:
    SessionEnd();
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace korv
