#pragma once

#include <QString>

class QWidget;

namespace korv {

// Answers of DoErrorDlg. The positive ones double as the settings reset type of start-up; any
// answer below ErrorDlgStartNormally ends start-up.
enum ErrorDlgAnswer : int {
    ErrorDlgExit = 0,
    ErrorDlgStartNormally = 1,
    ErrorDlgStartWithDefaults = 2,
};

// Tells whether an earlier run of the program ended without a clean exit. Each running process
// keeps a record `running-<pid>` (its pid, the boot id and its start time) in the record folder
// from start to clean exit; a record whose process is gone, or whose pid now belongs to another
// process or to another boot, is what a crash, a kill or a power loss leaves behind.
class CrashGuard
{
public:
    explicit CrashGuard(const QString &dir = defaultDir());

    // $XDG_STATE_HOME/Korvane, or ~/.local/state/Korvane.
    static QString defaultDir();
    QString dir() const { return m_dir; }

    // Writes this process's record; false when it cannot be written.
    bool markRunning();
    // Removes this process's record.
    void markCleanExit();

    // True when records of ended runs exist that nobody has asked about yet. They are marked as
    // asked at once, so of several instances starting together only one asks the user.
    bool claimStaleRecords();
    // Removes the records of ended runs, asked about or not; records of live processes stay.
    // Returns how many were removed.
    int clearStaleRecords();

private:
    QString m_dir;
};

// Records this process as running (start-up step 10).
void SetupUnhandledExceptions();
// 0: nonzero when the previous run ended abnormally and the user has not been asked yet.
// 1: clear the records of ended runs; returns how many were removed.
int UnhandledExceptionEvent(int op);
// Asks how to start after an abnormal end; returns an ErrorDlgAnswer. Goes through the message
// box responder when one is set.
int DoErrorDlg(QWidget *owner);

} // namespace korv
