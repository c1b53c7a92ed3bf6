/*
 * Starts programs, desktop entries and documents without a shell, returning a translated message
 * on failure and an empty string on success. RunPidl resolves an item list to a native path and
 * hands it to RunPath. RunPath checks in turn that the path exists and is not a folder, then
 * whether it is a desktop entry accepted by isTrustedDesktopEntry that loads as an application,
 * then an executable program by isProgram. Last, any regular file opens through QDesktopServices
 * by its file URL. A desktop entry expands into command lines, each started detached through
 * RunProcess.
 */
#include "companion/shell/launch.h"
#include "companion/log.h"
#include "companion/shell/dataobject.h"
#include "companion/shell/mimeapps.h"
#include "companion/shell/namespace.h"
#include "companion/visiblename.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("korv::Launch", text);
}

// Paths are raw bytes; decodeName turns them into text for messages and Qt calls.
QString shown(const QByteArray &path)
{
    return QFile::decodeName(path);
}

} // namespace

bool isProgram(const QByteArray &path)
{
    struct stat st;
    // stat follows links, so a link to an executable regular file counts as well.
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.constData(), X_OK) != 0)
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char head[4] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    // A script needs two bytes read and an ELF image all four; a shorter file or a failed read (n
    // < 0) is not a program.
    return (n >= 2 && head[0] == '#' && head[1] == '!') || (n == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F');
}

bool isTrustedDesktopEntry(const QByteArray &path)
{
    if (!path.endsWith(".desktop"))
        return false;
    // A desktop file with execute access qualifies; otherwise its folder must equal one of the
    // applications folders exactly, so a subfolder of one does not count.
    if (::access(path.constData(), X_OK) == 0)
        return true;
    const QString folder = QFileInfo(shown(path)).absolutePath();
    return applicationFolders().contains(folder);
}

QString RunProcess(const QString &program, const QStringList &args, const QString &workDir)
{
    if (program.isEmpty())
        return tr("No program was given.");
    qint64 pid = 0;
    // The program runs without being waited for; its pid is only logged.
    if (!QProcess::startDetached(program, args, workDir, &pid))
        return tr("'%1' could not be started.").arg(program);
    qCInfo(lcCompanion) << "started" << program << "as" << pid;
    return {};
}

QString RunDesktopEntry(const DesktopEntry &entry, const QList<QByteArray> &paths, const QString &workDir)
{
    QString error;
    const std::optional<QList<QStringList>> lines = entry.commandLines(paths, &error);
    if (!lines)
        return error;
    // The entry's own working folder wins over the caller's.
    const QString dir = entry.workingDir().isEmpty() ? workDir : entry.workingDir();
    for (QStringList argv : *lines) {
        // Each line becomes "x-terminal-emulator -e program args...", with the emulator looked up
        // per line.
        if (entry.terminal()) {
            const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
            if (terminal.isEmpty())
                return tr("'%1' needs a terminal, and none is installed.").arg(entry.name());
            argv.prepend(QStringLiteral("-e"));
            argv.prepend(terminal);
        }
        // argv is a copy, so taking the program off leaves the entry's lines untouched.
        const QString program = argv.takeFirst();
        const QString e = RunProcess(program, argv, dir);
        // Stops at the first line that fails; lines already started keep running.
        if (!e.isEmpty())
            return e;
    }
    return {};
}

QString RunPath(const QByteArray &path, const QByteArray &workDir)
{
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return tr("'%1' does not exist.").arg(VisibleName(shown(path)));
    if (S_ISDIR(st.st_mode))
        return tr("'%1' is a folder.").arg(VisibleName(shown(path)));
    // Without a workDir the path's own folder is used: "/home/u/a.txt" gives "/home/u", and "/a"
    // gives "/" because the length is at least 1.
    const QString dir = shown(workDir.isEmpty() ? path.left(qMax<qsizetype>(1, path.lastIndexOf('/'))) : workDir);
    // A desktop entry that fails to load or is no application falls through to the program and
    // document checks.
    if (isTrustedDesktopEntry(path)) {
        if (const std::optional<DesktopEntry> entry = DesktopEntry::load(shown(path)); entry && entry->isApplication())
            return RunDesktopEntry(*entry, {}, dir);
    }
    if (isProgram(path))
        return RunProcess(shown(path), {}, dir);
    // Devices, pipes and sockets stop here.
    if (!S_ISREG(st.st_mode))
        return tr("'%1' is not a file that can be opened.").arg(VisibleName(shown(path)));
    // The URL keeps the name's bytes, so names that are not UTF-8 open as well.
    if (!QDesktopServices::openUrl(QUrl::fromEncoded(fileUrlOf(path))))
        return tr("No application is set to open '%1'.").arg(VisibleName(shown(path)));
    return {};
}

QString RunPidl(const PIDL &pidl, const QByteArray &workDir)
{
    const QByteArray path = GetNativePathOf(pidl);
    // An empty native path marks a virtual item; its shell name is shown instead.
    if (path.isEmpty())
        return tr("'%1' cannot be opened.").arg(VisibleName(GetShellNameOf(pidl, 0)));
    return RunPath(path, workDir);
}

} // namespace korv
