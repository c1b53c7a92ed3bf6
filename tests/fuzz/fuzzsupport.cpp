/*
 * Supports the fuzz targets. Input hands out the fuzzer's bytes through one read position that
 * each call moves on: a single byte, a piece up to the next NUL, or everything left.
 * LLVMFuzzerInitialize runs once per process, before any input. It makes a temporary folder tree,
 * points HOME and the XDG variables into it, records the work folder that scratchDir returns,
 * drops Qt messages short of fatal and creates the application object. fail prints the broken
 * condition with its detail and aborts.
 */
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace korv::fuzz {

quint8 Input::byte()
{
    // Past the end every byte reads as 0, so a short input still gives each target a full set of
    // parameters.
    return atEnd() ? 0 : quint8(m_data.at(m_pos++));
}

QByteArray Input::piece()
{
    if (atEnd())
        return {};
    qsizetype end = m_data.indexOf('\0', m_pos);
    if (end < 0)
        end = m_data.size();
    QByteArray out = m_data.mid(m_pos, end - m_pos);
    // Moving one past the NUL consumes the separator. When no NUL is left, end is the size and the
    // position goes one past it, which atEnd still counts as the end.
    m_pos = end + 1;
    return out;
}

QByteArray Input::rest()
{
    QByteArray out = atEnd() ? QByteArray() : m_data.mid(m_pos);
    m_pos = m_data.size();
    return out;
}

namespace {

QString &scratch()
{
    static QString dir;
    return dir;
}

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Warnings about refused input are expected by the thousand; only a fatal one matters.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

QString scratchDir()
{
    return scratch();
}

void fail(const char *condition, const char *file, int line, const QString &detail)
{
    std::fprintf(stderr, "\n*** broken invariant at %s:%d: %s\n    %s\n", file, line, condition,
                 qPrintable(detail));
    std::abort();
}

} // namespace korv::fuzz

// Every target runs in throw-away HOME and XDG folders, like the unit tests, so that nothing a
// target writes can reach the user's own settings.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty())
        base = "/tmp";
    QByteArray dir = base + "/korvane-fuzz.XXXXXX";
    if (!::mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    for (const char *sub : {"home", "config", "data", "cache", "state", "runtime", "work"})
        QDir().mkpath(QString::fromLocal8Bit(QByteArray(dir + '/' + sub)));
    const auto setDir = [&dir](const char *name, const char *sub) {
        ::setenv(name, QByteArray(dir + '/' + sub).constData(), 1);
    };
    setDir("HOME", "home");
    setDir("XDG_CONFIG_HOME", "config");
    setDir("XDG_DATA_HOME", "data");
    setDir("XDG_CACHE_HOME", "cache");
    setDir("XDG_STATE_HOME", "state");
    setDir("XDG_RUNTIME_DIR", "runtime");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    korv::fuzz::scratch() = QString::fromLocal8Bit(QByteArray(dir + "/work"));
    qInstallMessageHandler(korv::fuzz::quietHandler);
    // Static, so the application object outlives this call and stays for every input the process
    // runs.
    static QCoreApplication app(*argc, *argv);
    return 0;
}
