/*
 * Keeps one record per running process in an owner-only folder so the program can detect runs that
 * ended without a clean exit. markRunning writes running-<pid> with the pid, boot id and start
 * time; markCleanExit removes it. claimStaleRecords renames the records of ended runs to
 * asked-<pid>; clearStaleRecords deletes asked records and ended running ones. A run counts as
 * ended when the boot id differs, the process is a zombie or gone, or the pid's start time no
 * longer matches. The free functions wrap these steps for start-up and ask the user through a
 * message box.
 */
#include "companion/crashguard.h"

#include "companion/log.h"
#include "companion/msgbox.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace korv {

namespace {

const QLatin1String kRunningPrefix("running-");
const QLatin1String kAskedPrefix("asked-");

// /proc files report a size of 0, so they are read with plain read() up to a bound.
QByteArray readSmallFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    // At most 4096 bytes are read; longer content is cut there.
    QByteArray data(4096, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t r = ::read(fd, data.data() + got, size_t(data.size() - got));
        // A read interrupted by a signal is retried; end of file or any other error stops reading.
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    ::close(fd);
    data.truncate(got);
    return data;
}

QByteArray bootId()
{
    // The id is read once per process and cached; trimming removes the trailing newline.
    static const QByteArray id = readSmallFile("/proc/sys/kernel/random/boot_id").trimmed();
    return id;
}

struct ProcState
{
    bool exists = false;
    bool exited = false; // a zombie has ended; only its parent has not reaped it yet
    QByteArray startTime;
};

ProcState procState(qint64 pid)
{
    ProcState st;
    const QByteArray stat = readSmallFile("/proc/" + QByteArray::number(pid) + "/stat");
    // The command name in parentheses may itself hold spaces and ')', so fields are counted
    // from the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return st;
    // The +2 skips the ")" and the space. In "12 (a) b) S 1 ..." the last ")" is the one after b,
    // so fields[0] is "S".
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is field 3 (state), so field 22 (start time since boot) is fields[19].
    if (fields.size() < 20)
        return st;
    st.exists = true;
    // Z is a zombie and X a dead task.
    st.exited = fields[0] == "Z" || fields[0] == "X";
    st.startTime = fields[19];
    return st;
}

struct Record
{
    QByteArray boot;
    QByteArray start;
};

bool parseRecord(const QByteArray &data, qint64 pid, Record *rec)
{
    bool pidSeen = false;
    // Lines may come in any order and unknown keys are ignored, but a line without a space, or one
    // starting with a space, rejects the whole record.
    for (const QByteArray &line : data.split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype sp = line.indexOf(' ');
        if (sp <= 0)
            return false;
        const QByteArray key = line.left(sp);
        const QByteArray value = line.mid(sp + 1);
        if (key == "pid")
            pidSeen = value.toLongLong() == pid;
        else if (key == "boot")
            rec->boot = value;
        else if (key == "start")
            rec->start = value;
    }
    // A record is valid only with a pid line matching the file's pid plus boot and start lines.
    return pidSeen && !rec->boot.isNull() && !rec->start.isEmpty();
}

bool pidFromName(const QString &name, const QLatin1String &prefix, qint64 *pid)
{
    if (!name.startsWith(prefix))
        return false;
    bool ok = false;
    *pid = QStringView(name).sliced(prefix.size()).toLongLong(&ok);
    // Example: "running-1234" gives 1234; "running-abc" and "running-0" are rejected.
    return ok && *pid > 0;
}

bool processIsGone(qint64 pid)
{
    // Signal 0 only probes the process. Only ESRCH means it is gone, so EPERM, a process of
    // another user, counts as alive.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Whether the run a `running-` record stands for has ended. When in doubt the run counts as
// alive: removing a live instance's record would hide its crash later on.
bool runHasEnded(const QString &path, qint64 pid)
{
    Record rec;
    if (!parseRecord(readSmallFile(QFile::encodeName(path)), pid, &rec)) {
        qCWarning(lcCompanion) << "unreadable run record" << path;
        return processIsGone(pid);
    }
    // Pids restart with each boot, so a record from another boot always belongs to an ended run.
    if (rec.boot != bootId())
        return true;
    const ProcState st = procState(pid);
    if (!st.exists)
        return processIsGone(pid);
    // The same pid with a different start time means the pid now belongs to a new process.
    return st.exited || st.startTime != rec.start;
}

QStringList namesWithPrefix(const QDir &dir, const QLatin1String &prefix)
{
    // Hidden and System are included so every file with the prefix is listed.
    return dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

CrashGuard::CrashGuard(const QString &dir)
    : m_dir(dir)
{
}

QString CrashGuard::defaultDir()
{
    // Relative values are to be ignored, as for every XDG base directory.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // An empty or relative value falls back to ~/.local/state.
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1String("/.local/state");
    return base + QLatin1String("/Korvane");
}

bool CrashGuard::markRunning()
{
    if (!QDir().mkpath(m_dir)) {
        qCWarning(lcCompanion) << "cannot create" << m_dir;
        return false;
    }
    // The folder is limited to its owner (rwx for the owner only).
    QFile::setPermissions(m_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const qint64 pid = ::getpid();
    // QSaveFile writes to a temporary file and renames it on commit, so readers never see a
    // half-written record.
    QSaveFile f(m_dir + QLatin1Char('/') + kRunningPrefix + QString::number(pid));
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcCompanion) << "cannot write" << f.fileName() << f.errorString();
        return false;
    }
    f.write("pid " + QByteArray::number(pid) + "\nboot " + bootId() + "\nstart "
            + procState(pid).startTime + '\n');
    return f.commit();
}

void CrashGuard::markCleanExit()
{
    QFile::remove(m_dir + QLatin1Char('/') + kRunningPrefix + QString::number(::getpid()));
}

bool CrashGuard::claimStaleRecords()
{
    const QDir dir(m_dir);
    bool claimed = false;
    for (const QString &name : namesWithPrefix(dir, kRunningPrefix)) {
        qint64 pid = 0;
        // The current process's own record is never claimed.
        if (!pidFromName(name, kRunningPrefix, &pid) || pid == ::getpid())
            continue;
        if (!runHasEnded(dir.filePath(name), pid))
            continue;
        // The rename is atomic: when two instances start at once, only one of them wins it.
        const QByteArray from = QFile::encodeName(dir.filePath(name));
        const QByteArray to = QFile::encodeName(dir.filePath(kAskedPrefix + QString::number(pid)));
        // The rename fails when another instance has already moved the record; such a record is
        // not counted.
        if (::rename(from.constData(), to.constData()) == 0)
            claimed = true;
    }
    return claimed;
}

int CrashGuard::clearStaleRecords()
{
    const QDir dir(m_dir);
    int removed = 0;
    // Asked records are deleted whatever their process's state.
    for (const QString &name : namesWithPrefix(dir, kAskedPrefix))
        removed += QFile::remove(dir.filePath(name)) ? 1 : 0;
    for (const QString &name : namesWithPrefix(dir, kRunningPrefix)) {
        qint64 pid = 0;
        if (!pidFromName(name, kRunningPrefix, &pid) || pid == ::getpid())
            continue;
        if (runHasEnded(dir.filePath(name), pid))
            removed += QFile::remove(dir.filePath(name)) ? 1 : 0;
    }
    return removed;
}

void SetupUnhandledExceptions()
{
    CrashGuard().markRunning();
}

int UnhandledExceptionEvent(int op)
{
    switch (op) {
    // Nonzero only when at least one record was renamed by this call.
    case 0: return CrashGuard().claimStaleRecords() ? 1 : 0;
    case 1: return CrashGuard().clearStaleRecords();
    default: qCWarning(lcCompanion) << "UnhandledExceptionEvent: unknown operation" << op;
    }
    return 0;
}

int DoErrorDlg(QWidget *owner)
{
    return msgChoice(owner, ResStr(IDS_CRASH_QUESTION), MB_ICONWARNING,
                     {ResStr(IDS_CRASH_START_NORMALLY), ResStr(IDS_CRASH_START_DEFAULTS), ResStr(IDS_CRASH_EXIT)},
                     {ErrorDlgStartNormally, ErrorDlgStartWithDefaults, ErrorDlgExit}, 0, ErrorDlgExit);
}

} // namespace korv
