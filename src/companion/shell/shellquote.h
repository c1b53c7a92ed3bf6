#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korv {

// How a shell reads quoted words. What matters is whether it has $'...' (control characters and
// bytes that are not UTF-8 can then be written in a one-line prompt) and fish's own quoting.
enum class ShellFamily {
    Posix,     // sh, dash: '...' only
    PosixAnsi, // bash, zsh, ksh, mksh: '...' and $'...'
    Fish,      // '...' with \\ and \', escapes outside quotes
};

// The shell a typed command line runs with: the user's $SHELL when it is of a family whose
// quoting we write, else /bin/sh, so that the quoting of inserted names always matches the shell
// that reads them.
struct PromptShell
{
    QString program;
    ShellFamily family = ShellFamily::Posix;
};

// `shellVariable` is the value of $SHELL (empty or unset: /bin/sh).
PromptShell PromptShellFor(const QString &shellVariable);
PromptShell UserPromptShell();

// One word that the shell turns back into exactly `name` (raw bytes of a file name or path): bare
// when it holds only [A-Za-z0-9_./+,:@-], otherwise quoted so that no character of it can expand
// or end the word. A name beginning with '-' becomes "./-name" when `relativeName` is set, so it
// cannot be read as an option. Nothing when the shell has no way to write it on one line (a
// control character or a byte that is not UTF-8, for sh and dash).
std::optional<QString> ShellQuote(const QByteArray &name, ShellFamily family, bool relativeName = false);

} // namespace korv
