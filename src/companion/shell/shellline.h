#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace korv {

struct PromptShell;

// A command line the user typed, running detached from Korvane: in a session of its own, reading
// /dev/null, writing where Korvane writes, and free to outlive it. While Korvane lives it learns
// how the shell ended and the first bytes the line wrote to its error output, so that a line that
// could not run (exit 126 or 127) is reported instead of passing for a success.
//
// A small keeper process between Korvane and the shell holds the shell's error output: it passes
// everything on to Korvane's own error output and keeps the first kMaxErrorBytes for the report.
// Programs the line leaves running keep a reader on their error output after Korvane has ended,
// so they are not killed by a broken pipe.
class ShellLineRun : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxErrorBytes = 4096;
    // Exit codes by which the shell says a command was not found or could not be executed.
    static constexpr int kCannotExecute = 126;
    static constexpr int kNotFound = 127;

    // Starts `program` with `args` in `workDir`. Null, with the reason in `error`, when it could
    // not be started; otherwise the run reports `finished` once and may then be deleted.
    static ShellLineRun *Start(const QString &program, const QStringList &args, const QString &workDir,
                               QString *error, QObject *parent = nullptr);

    // The arguments that run `line` with `shell`: "-c LINE".
    static QStringList ShellArgs(const PromptShell &shell, const QString &line);

    ~ShellLineRun() override;

    // Exit code; 128 + N for a shell ended by signal N; -1 when the keeper itself was lost.
    int ExitCode() const { return m_exitCode; }
    QByteArray ErrorHead() const { return m_errorHead; }
    bool IsFinished() const { return m_finished; }
    // The error text for the user (the shell's own words, bounded), for a line that could not run.
    QString FailureText() const;

Q_SIGNALS:
    void finished(int exitCode);

private:
    explicit ShellLineRun(int statusFd, QObject *parent);
    void readStatus();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_data;
    QByteArray m_errorHead;
    int m_exitCode = -1;
    bool m_finished = false;
};

} // namespace korv
