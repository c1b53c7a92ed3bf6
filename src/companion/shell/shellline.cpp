#include "companion/shell/shellline.h"

#include "companion/shell/shellquote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace korv {

namespace {

// Everything below runs in processes forked from a threaded program, so until the shell is
// executed only async-signal-safe calls are made and nothing is allocated.

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

void closeFrom(int first)
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, unsigned(first), ~0U, 0) == 0)
        return;
#endif
    const long max = ::sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < (max > 0 ? max : 1024); ++fd)
        ::close(int(fd));
}

void defaultSignals()
{
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

struct ExecPlan
{
    const char *program;
    char *const *argv;
    const char *workDir;
};

[[noreturn]] void runShell(const ExecPlan &plan, int errWrite)
{
    defaultSignals();
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0 && null != 0) {
        ::dup2(null, 0);
        ::close(null);
    }
    ::dup2(errWrite, 2);
    if (errWrite != 2)
        ::close(errWrite);
    closeFrom(3);
    if (::chdir(plan.workDir) != 0) {
        writeText(2, "The working folder cannot be entered.\n");
        ::_exit(ShellLineRun::kCannotExecute);
    }
    ::execve(plan.program, plan.argv, environ);
    writeText(2, "The shell cannot be started: ");
    writeText(2, plan.program);
    writeText(2, "\n");
    ::_exit(ShellLineRun::kNotFound);
}

// The keeper: runs the shell, passes its error output on, and hands Korvane the exit code and the
// first bytes of that output as soon as the shell has ended.
[[noreturn]] void keeper(const ExecPlan &plan, int statusWrite)
{
    struct sigaction ign{};
    ign.sa_handler = SIG_IGN;
    // Korvane may be gone when the report is written, and Korvane's error output may be closed.
    ::sigaction(SIGPIPE, &ign, nullptr);
    // Nothing else of Korvane's (its sockets, its watches) may stay open in a process that
    // outlives it.
    if (statusWrite != 3) {
        ::dup2(statusWrite, 3);
        statusWrite = 3;
    }
    closeFrom(4);
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        ::_exit(1);
    const pid_t shell = ::fork();
    if (shell < 0)
        ::_exit(1);
    if (shell == 0) {
        ::close(statusWrite);
        ::close(errPipe[0]);
        runShell(plan, errPipe[1]);
    }
    ::close(errPipe[1]);

    char head[ShellLineRun::kMaxErrorBytes];
    size_t headSize = 0;
    char buffer[4096];
    const auto take = [&](size_t n) {
        writeAll(2, buffer, n);
        const size_t kept = std::min(n, sizeof head - headSize);
        std::memcpy(head + headSize, buffer, kept);
        headSize += kept;
    };
    bool reported = false;
    bool open = true;
    while (open || !reported) {
        if (!reported) {
            int status = 0;
            const pid_t done = ::waitpid(shell, &status, open ? WNOHANG : 0);
            if (done == shell || (done < 0 && errno != EINTR)) {
                // A shell that wrote its message and ended between our last look at the pipe and
                // this wait has left that message in the pipe: take what is there before reporting.
                // Bounded, because a child the shell left behind may go on writing.
                for (int rounds = 0; open && rounds < 64; ++rounds) {
                    pollfd pfd{errPipe[0], POLLIN, 0};
                    if (::poll(&pfd, 1, 0) <= 0)
                        break;
                    const ssize_t n = ::read(errPipe[0], buffer, sizeof buffer);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        open = false;
                    else
                        take(size_t(n));
                }
                qint32 code = -1;
                if (done == shell && WIFEXITED(status))
                    code = WEXITSTATUS(status);
                else if (done == shell && WIFSIGNALED(status))
                    code = 128 + WTERMSIG(status);
                writeAll(statusWrite, reinterpret_cast<const char *>(&code), sizeof code);
                writeAll(statusWrite, head, headSize);
                ::close(statusWrite);
                reported = true;
                continue;
            }
            if (!open)
                continue;
        }
        pollfd pfd{errPipe[0], POLLIN, 0};
        const int ready = ::poll(&pfd, 1, reported ? -1 : 100);
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(errPipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            open = false;
            continue;
        }
        take(size_t(n));
    }
    ::_exit(0);
}

} // namespace

QStringList ShellLineRun::ShellArgs(const PromptShell &, const QString &line)
{
    return {QStringLiteral("-c"), line};
}

ShellLineRun *ShellLineRun::Start(const QString &program, const QStringList &args, const QString &workDir,
                                  QString *error, QObject *parent)
{
    const QFileInfo info(program);
    if (!info.isAbsolute() || !info.isExecutable() || info.isDir()) {
        *error = tr("\"%1\" cannot be started.").arg(program);
        return nullptr;
    }
    if (!QFileInfo(workDir).isDir()) {
        *error = tr("The folder \"%1\" cannot be used as the working folder.").arg(workDir);
        return nullptr;
    }
    // Prepared before forking: the forked processes may not allocate.
    const QByteArray programBytes = QFile::encodeName(program);
    const QByteArray dirBytes = QFile::encodeName(workDir);
    QList<QByteArray> argBytes{programBytes};
    for (const QString &a : args)
        argBytes.append(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const ExecPlan plan{programBytes.constData(), argv.data(), dirBytes.constData()};

    int statusPipe[2];
    if (::pipe2(statusPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = tr("The command cannot be started: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    const pid_t starter = ::fork();
    if (starter < 0) {
        const int err = errno;
        ::close(statusPipe[0]);
        ::close(statusPipe[1]);
        *error = tr("The command cannot be started: %1").arg(QString::fromLocal8Bit(std::strerror(err)));
        return nullptr;
    }
    if (starter == 0) {
        // The starter leaves at once, so the keeper and the shell belong to no process of Korvane's
        // and live on in their own session.
        ::close(statusPipe[0]);
        ::setsid();
        const pid_t keeperPid = ::fork();
        if (keeperPid == 0) {
            const int flags = ::fcntl(statusPipe[1], F_GETFL);
            ::fcntl(statusPipe[1], F_SETFL, flags & ~O_NONBLOCK);
            keeper(plan, statusPipe[1]);
        }
        ::_exit(keeperPid < 0 ? 1 : 0);
    }
    ::close(statusPipe[1]);
    int status = 0;
    while (::waitpid(starter, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ::close(statusPipe[0]);
        *error = tr("The command cannot be started.");
        return nullptr;
    }
    return new ShellLineRun(statusPipe[0], parent);
}

ShellLineRun::ShellLineRun(int statusFd, QObject *parent)
    : QObject(parent)
    , m_fd(statusFd)
{
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShellLineRun::readStatus);
}

ShellLineRun::~ShellLineRun()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ShellLineRun::readStatus()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            // The keeper writes at most the code and the bounded head; anything past that is not
            // ours to keep.
            if (m_data.size() < qsizetype(sizeof(qint32)) + kMaxErrorBytes)
                m_data.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        break;
    }
    m_notifier->setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    if (m_data.size() >= qsizetype(sizeof(qint32))) {
        qint32 code = -1;
        std::memcpy(&code, m_data.constData(), sizeof code);
        m_exitCode = code;
        m_errorHead = m_data.mid(sizeof code, kMaxErrorBytes);
    }
    m_finished = true;
    Q_EMIT finished(m_exitCode);
}

QString ShellLineRun::FailureText() const
{
    QString text = QString::fromUtf8(m_errorHead).trimmed();
    constexpr int kShown = 600;
    if (text.size() > kShown)
        text = text.left(kShown) + QStringLiteral("...");
    if (text.isEmpty()) {
        text = m_exitCode == kNotFound ? tr("The command was not found.")
                                       : tr("The command could not be executed.");
    }
    return text;
}

} // namespace korv
