/*
 * Carries out restart keywords by starting a new detached copy of the program: plainly, through
 * pkexec with administrator rights, or through runuser as the user who asked for elevation. The
 * option-file keywords first store or load the settings through ApplyOptionsKeyword and then
 * restart plainly, even when that step failed. Each keyword is split at its first space into the
 * word and an argument. Elevated and de-elevated starts go through env with only the display
 * variables from displayEnvironment, and every start uses the home folder as its working
 * directory.
 */
#include "app/restart.h"

#include "app/log.h"
#include "companion/optfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <pwd.h>
#include <unistd.h>

namespace korv {

namespace {

// pkexec and runuser start the program with a clean environment; the display it needs is passed
// on explicitly, nothing else.
QStringList displayEnvironment()
{
    // Only variables that are set and non-empty are passed, each as NAME=value for env.
    QStringList env;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"}) {
        const QByteArray v = qgetenv(name);
        if (!v.isEmpty())
            env << QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLocal8Bit(v);
    }
    // When XAUTHORITY is unset or empty, .Xauthority in this process's home folder is passed if
    // that file exists.
    if (qEnvironmentVariableIsEmpty("XAUTHORITY")) {
        const QString xa = QDir::homePath() + QStringLiteral("/.Xauthority");
        if (QFileInfo::exists(xa))
            env << QStringLiteral("XAUTHORITY=") + xa;
    }
    return env;
}

bool start(const QString &program, const QStringList &args, QString *error)
{
    // The process is started detached, so it outlives this one; on failure the message names the
    // program that could not start.
    if (QProcess::startDetached(program, args, QDir::homePath()))
        return true;
    if (error)
        *error = QStringLiteral("Could not start %1.").arg(program);
    return false;
}

} // namespace

bool CanElevate()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty();
}

bool IsElevated()
{
    return ::geteuid() == 0;
}

bool ApplyOptionsKeyword(const QString &keyword, QString *error)
{
    // For "LoadOptions /home/u/my file.opt" the word is "LoadOptions" and the file is "/home/u/my
    // file.opt"; with no space the file is empty and is rejected below.
    const qsizetype space = keyword.indexOf(QLatin1Char(' '));
    const QString word = space < 0 ? keyword : keyword.left(space);
    // Everything after the first space is the path, spaces and all.
    const QString file = space < 0 ? QString() : keyword.mid(space + 1);
    const bool store = word == QLatin1String(kStoreOptions);
    if (!store && word != QLatin1String(kLoadOptions)) {
        if (error)
            *error = QStringLiteral("Not an option-file request.");
        return false;
    }
    if (file.isEmpty()) {
        if (error)
            *error = QStringLiteral("No option file was named.");
        return false;
    }
    return store ? DoExportOpts(nullptr, file, true, error) : DoImportOpts(nullptr, file, true, ImportMode::Replace, error);
}

bool RunRestartKeyword(const QString &keyword, QString *error)
{
    const QString self = QCoreApplication::applicationFilePath();
    const qsizetype space = keyword.indexOf(QLatin1Char(' '));
    const QString word = space < 0 ? keyword : keyword.left(space);

    if (word == QLatin1String(kStoreOptions) || word == QLatin1String(kLoadOptions)) {
        QString why;
        if (!ApplyOptionsKeyword(keyword, &why))
            qCWarning(lcApp) << keyword << "failed:" << why;
        // The program starts again either way, so the user is not left without a window.
        return start(self, {}, error);
    }
    if (word == QLatin1String(kRestart))
        return start(self, {}, error);
    if (word == QLatin1String(kRestartElevated)) {
        const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
        if (pkexec.isEmpty()) {
            if (error)
                *error = QStringLiteral("Starting with administrator rights is not available on this system.");
            return false;
        }
        // The command becomes: pkexec env DISPLAY=... program, so the elevated copy can reach the
        // display.
        return start(pkexec, QStringList{QStringLiteral("env")} + displayEnvironment() + QStringList{self}, error);
    }
    if (word == QLatin1String(kRestartNonElevated)) {
        // A process that is not elevated restarts plainly, already as the same user.
        if (!IsElevated())
            return start(self, {}, error);
        // The user who asked for the elevation is the one to go back to.
        bool ok = false;
        uint uid = 0;
        // PKEXEC_UID is tried before SUDO_UID; an unset or non-numeric variable fails toUInt and
        // the next one is tried, and ok stays false if both fail.
        for (const char *var : {"PKEXEC_UID", "SUDO_UID"}) {
            uid = qEnvironmentVariable(var).toUInt(&ok);
            if (ok)
                break;
        }
        const struct passwd *pw = ok ? ::getpwuid(uid) : nullptr;
        const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
        if (!pw || runuser.isEmpty()) {
            if (error)
                *error = QStringLiteral("Cannot tell which user to restart Korvane as.");
            return false;
        }
        // The command becomes: runuser -u name -- env, the display variables, then the program.
        return start(runuser,
                     QStringList{QStringLiteral("-u"), QString::fromLocal8Bit(pw->pw_name), QStringLiteral("--"),
                                 QStringLiteral("env")}
                         + displayEnvironment() + QStringList{self},
                     error);
    }
    if (error)
        *error = QStringLiteral("Unknown restart request.");
    return false;
}

} // namespace korv
