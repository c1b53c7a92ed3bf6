#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korv {

// A program to start directly (never through a shell): what, with which arguments, where.
struct ProcessCommand
{
    QString program;
    QStringList args;
    QString workDir;
};

// The user's terminal, opened in `folder`: the program named by $TERMINAL (a program name with
// arguments of its own, as in the variable), else Debian's "x-terminal-emulator". The folder is
// only ever a working folder or a single argument of its own, so no character of it can change
// what runs.
//
// With `elevated` the terminal runs as administrator through pkexec. pkexec starts in another
// folder with a clean environment, so "env" restores the folder (--chdir) and the display the
// terminal needs.
//
// Nothing, with the message for the user in `error`, when no terminal (or for `elevated` no
// pkexec) is installed.
std::optional<ProcessCommand> TerminalCommand(const QString &folder, bool elevated, QString *error);

// `program` with `args` in `dir`, as administrator through pkexec (with the folder and the display
// carried over as above). Nothing, with the message in `error`, without pkexec.
std::optional<ProcessCommand> ElevatedCommand(const QString &program, const QStringList &args, const QString &dir,
                                              QString *error);

} // namespace korv
