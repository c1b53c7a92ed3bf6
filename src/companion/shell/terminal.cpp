#include "companion/shell/terminal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace korv {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("korv::Terminal", text);
}

// What a program started through pkexec needs to reach the user's display; nothing else of the
// user's environment goes along to the administrator's terminal.
QStringList displayEnvironment()
{
    QStringList env;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR"}) {
        const QString v = qEnvironmentVariable(name);
        if (!v.isEmpty())
            env << QString::fromLatin1(name) + QLatin1Char('=') + v;
    }
    if (qEnvironmentVariableIsEmpty("XAUTHORITY")) {
        const QString xa = QDir::homePath() + QStringLiteral("/.Xauthority");
        if (QFileInfo::exists(xa))
            env << QStringLiteral("XAUTHORITY=") + xa;
    }
    return env;
}

} // namespace

std::optional<ProcessCommand> TerminalCommand(const QString &folder, bool elevated, QString *error)
{
    // $TERMINAL is the user's own setting, so its words are taken as the user wrote them.
    QStringList terminal = QProcess::splitCommand(qEnvironmentVariable("TERMINAL"));
    if (terminal.isEmpty())
        terminal = {QStringLiteral("x-terminal-emulator")};
    const QString program = QStandardPaths::findExecutable(terminal.first());
    if (program.isEmpty()) {
        *error = tr("No terminal program was found. Set the environment variable TERMINAL to the terminal you "
                    "use, or install one (x-terminal-emulator).");
        return std::nullopt;
    }
    const QString dir = folder.isEmpty() ? QDir::homePath() : folder;
    const QStringList terminalArgs = terminal.mid(1);
    if (!elevated)
        return ProcessCommand{program, terminalArgs, dir};

    return ElevatedCommand(program, terminalArgs, dir, error);
}

std::optional<ProcessCommand> ElevatedCommand(const QString &program, const QStringList &args, const QString &dir,
                                              QString *error)
{
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) {
        *error = tr("Running a program as administrator needs pkexec, which is not installed.");
        return std::nullopt;
    }
    const QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
    // env takes every leading word with a '=' for a variable; a program path with one would be
    // taken apart instead of run.
    if (env.isEmpty() || program.contains(QLatin1Char('='))) {
        *error = tr("\"%1\" cannot be started as administrator from here.").arg(program);
        return std::nullopt;
    }
    // "--chdir=" and the folder are one argument: env reads everything after the '=' as the
    // folder, whatever it holds, and options end before the first variable.
    QStringList all{env, QStringLiteral("--chdir=") + dir};
    all << displayEnvironment() << program << args;
    return ProcessCommand{pkexec, all, dir};
}

} // namespace korv
