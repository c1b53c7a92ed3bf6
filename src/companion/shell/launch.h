#pragma once

#include "companion/pidl.h"
#include "companion/shell/desktopentry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korv {

// Starting things, never through a shell. Each returns an empty text on success, otherwise the
// message for the user.

// Opens a file-system object that is not a folder: a program (an executable file that starts
// with "#!" or is an ELF image) starts directly; a desktop entry the user may trust (marked
// executable, or installed in an applications folder) starts its application; any other file
// opens with its associated application after checking that it exists.
QString RunPath(const QByteArray &path, const QByteArray &workDir = {});
// The same for an item list; items without a path (virtual items) cannot be run.
QString RunPidl(const PIDL &pidl, const QByteArray &workDir = {});
// Starts a program with an argument list.
QString RunProcess(const QString &program, const QStringList &args, const QString &workDir = {});
// Starts the application of `entry` on the files (Open With).
QString RunDesktopEntry(const DesktopEntry &entry, const QList<QByteArray> &paths, const QString &workDir = {});

// An executable program rather than a document that merely has its execute bit set (everything on
// some volumes does): an ELF image or a script with "#!".
bool isProgram(const QByteArray &path);
// A desktop entry that may be started: executable, or in one of the applications folders.
bool isTrustedDesktopEntry(const QByteArray &path);

} // namespace korv
