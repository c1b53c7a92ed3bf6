/*
 * Keeps the hot-key record's two numeric values and three flags through BoolOpts, converts between
 * Qt key codes and X11 keysyms and modifier masks in both directions, and manages the helper
 * process that holds the key. ProcessHotKey drives the helper in a fixed order: it stops any
 * helper found through the pid file in the runtime folder, rewrites or removes the autostart
 * entry, runs the helper once with --check, and then starts it detached. runningHelperPid is the
 * only reader of the pid file, and it accepts a pid only when that process's argv[0] has the
 * helper's file name. The helper path comes from helperOverride when one is set, otherwise from
 * beside the running executable.
 */
#include "companion/hotkeyopts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace korv {

namespace {

// Rows are indexed by the Value enum, Key first and Modifiers second; both values are capped at
// 0xFFFF and default to Super+E.
constexpr OptDef kHotKeyTable[] = {
    {.name = "HotKey", .defNum = MyHotKeyOpts::kDefaultKeysym, .max = 0xFFFF, .fixOnLoad = true,
     .fallback = MyHotKeyOpts::kDefaultKeysym},
    {.name = "HotKeyModifiers", .defNum = MyHotKeyOpts::kSuperMask, .max = 0xFFFF, .fixOnLoad = true,
     .fallback = MyHotKeyOpts::kSuperMask},
};
// Fails the build when a Value is added without a matching row here.
static_assert(std::size(kHotKeyTable) == MyHotKeyOpts::Modifiers + 1);

QString &helperOverride()
{
    // Empty means no override, and HotKeyHelperProgram then uses the application's folder.
    static QString path;
    return path;
}

QString runtimeDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime location the korvane folder goes under the temporary directory instead.
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/korvane");
}

QString pidFile()
{
    return runtimeDir() + QStringLiteral("/hotkey.pid");
}

// The pid of the running helper, checked against its command line so that a stale file whose pid
// was reused by another program can never make us signal that program.
std::optional<qint64> runningHelperPid()
{
    QFile f(pidFile());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    // At most 32 bytes are read; pids of 1 and below are refused, so a damaged file can never make
    // kill target init, a process group or every process.
    const qint64 pid = f.read(32).trimmed().toLongLong(&ok);
    if (!ok || pid <= 1)
        return std::nullopt;
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmd.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only file names are compared, so a helper running as /opt/x/korvane-hotkey matches any
    // configured path ending in korvane-hotkey.
    const QByteArray argv0 = cmd.readAll().split('\0').value(0);
    if (QFileInfo(QFile::decodeName(argv0)).fileName() != QFileInfo(HotKeyHelperProgram()).fileName())
        return std::nullopt;
    return pid;
}

bool writeAutostart(bool on)
{
    const QString file = HotKeyAutostartFile();
    // Turning off succeeds when the entry is already absent or was removed.
    if (!on)
        return !QFileInfo::exists(file) || QFile::remove(file);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Exec takes no field codes and no shell: the program path is quoted as the entry format wants.
    QString program = HotKeyHelperProgram();
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again: a"b becomes a\"b.
    program.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Korvane hot key\n"
                                        "Comment=Starts Korvane with a key\nExec=\"%1\"\nNoDisplay=true\n"
                                        "OnlyShowIn=X-Cinnamon;GNOME;KDE;LXDE;LXQt;MATE;XFCE;Unity;Budgie;i3;\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(program);
    out.write(text.toUtf8());
    // QSaveFile replaces the entry only on commit, so a failed write leaves any earlier entry
    // whole.
    return out.commit();
}

} // namespace

MyHotKeyOpts::MyHotKeyOpts()
    : BoolOpts(QStringLiteral("HotKey"), 0, kHotKeyTable)
{
}

quint32 MyHotKeyOpts::EffectiveKeysym() const
{
    // Example: CustomKey set but Key 0 still gives the default 'e'; with CustomKey clear a stored
    // Key is ignored.
    return IsOn(CustomKey) && Num(Key) != 0 ? Num(Key) : kDefaultKeysym;
}

quint32 MyHotKeyOpts::EffectiveModifiers() const
{
    // Uses the same test as EffectiveKeysym, so key and modifiers always come from one source;
    // unknown bits are dropped, e.g. a stored 0x141 yields 0x41, Shift plus Super.
    return IsOn(CustomKey) && Num(Key) != 0 ? (Num(Modifiers) & kKnownModifiers) : kSuperMask;
}

std::optional<quint32> KeysymFromQtKey(int qtKey)
{
    // Qt codes letters in upper case while the keysym is the lower-case letter, so Key_A gives
    // 0x61.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return quint32(qtKey - Qt::Key_A + 'a');
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || qtKey == Qt::Key_Space)
        return quint32(qtKey);
    // Function keys are consecutive from 0xFFBE: Key_F3 gives 0xFFC0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return quint32(0xFFBE + (qtKey - Qt::Key_F1));
    // Built once on first use; covers the keys whose keysym differs from their Qt code.
    static const QHash<int, quint32> table = {
        {Qt::Key_Escape, 0xFF1B}, {Qt::Key_Tab, 0xFF09},      {Qt::Key_Backspace, 0xFF08},
        {Qt::Key_Return, 0xFF0D}, {Qt::Key_Enter, 0xFF8D},    {Qt::Key_Insert, 0xFF63},
        {Qt::Key_Delete, 0xFFFF}, {Qt::Key_Pause, 0xFF13},    {Qt::Key_Print, 0xFF61},
        {Qt::Key_Home, 0xFF50},   {Qt::Key_End, 0xFF57},      {Qt::Key_Left, 0xFF51},
        {Qt::Key_Up, 0xFF52},     {Qt::Key_Right, 0xFF53},    {Qt::Key_Down, 0xFF54},
        {Qt::Key_PageUp, 0xFF55}, {Qt::Key_PageDown, 0xFF56}, {Qt::Key_ScrollLock, 0xFF14},
    };
    if (const auto it = table.constFind(qtKey); it != table.cend())
        return *it;
    // Printable Latin-1 keys share their code with their keysym.
    if (qtKey >= 0x21 && qtKey <= 0xFF)
        return quint32(QChar(qtKey).toLower().unicode());
    return std::nullopt;
}

int QtKeyFromKeysym(quint32 keysym)
{
    // The reverse lookup runs each listed key through KeysymFromQtKey, so the two directions
    // cannot drift apart.
    for (int k : {int(Qt::Key_Escape), int(Qt::Key_Tab), int(Qt::Key_Backspace), int(Qt::Key_Return),
                  int(Qt::Key_Enter), int(Qt::Key_Insert), int(Qt::Key_Delete), int(Qt::Key_Pause),
                  int(Qt::Key_Print), int(Qt::Key_Home), int(Qt::Key_End), int(Qt::Key_Left), int(Qt::Key_Up),
                  int(Qt::Key_Right), int(Qt::Key_Down), int(Qt::Key_PageUp), int(Qt::Key_PageDown),
                  int(Qt::Key_ScrollLock)}) {
        if (KeysymFromQtKey(k) == keysym)
            return k;
    }
    // The 35 keysyms from 0xFFBE map back onto Key_F1 through Key_F35.
    if (keysym >= 0xFFBE && keysym < 0xFFBE + 35)
        return int(Qt::Key_F1) + int(keysym - 0xFFBE);
    if (keysym >= 'a' && keysym <= 'z')
        return int(Qt::Key_A) + int(keysym - 'a');
    // Space (0x20) comes back as Key_Space; Latin-1 letters are raised to Qt's upper-case codes,
    // 0xE9 giving 0xC9.
    if (keysym >= 0x20 && keysym <= 0xFF)
        return QChar(char16_t(keysym)).toUpper().unicode();
    // 0 means no Qt key matches, e.g. any keysym above 0xFF that is outside the table.
    return 0;
}

quint32 X11ModifiersFromQt(Qt::KeyboardModifiers mods)
{
    // Only Shift, Control, Alt and Meta are carried over; any other Qt modifier, such as keypad,
    // is dropped.
    quint32 mask = 0;
    if (mods & Qt::ShiftModifier)
        mask |= MyHotKeyOpts::kShiftMask;
    if (mods & Qt::ControlModifier)
        mask |= MyHotKeyOpts::kControlMask;
    if (mods & Qt::AltModifier)
        mask |= MyHotKeyOpts::kAltMask;
    if (mods & Qt::MetaModifier)
        mask |= MyHotKeyOpts::kSuperMask;
    return mask;
}

Qt::KeyboardModifiers QtModifiersFromX11(quint32 mask)
{
    // Bits outside the four known masks are ignored.
    Qt::KeyboardModifiers mods;
    if (mask & MyHotKeyOpts::kShiftMask)
        mods |= Qt::ShiftModifier;
    if (mask & MyHotKeyOpts::kControlMask)
        mods |= Qt::ControlModifier;
    if (mask & MyHotKeyOpts::kAltMask)
        mods |= Qt::AltModifier;
    if (mask & MyHotKeyOpts::kSuperMask)
        mods |= Qt::MetaModifier;
    return mods;
}

QString HotKeyHelperProgram()
{
    if (!helperOverride().isEmpty())
        return helperOverride();
    // By default the helper sits beside the running executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/korvane-hotkey");
}

void SetHotKeyHelperProgram(const QString &path)
{
    helperOverride() = path;
}

QString HotKeyAutostartFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/korvane-hotkey.desktop");
}

bool IsHotKeyRunning()
{
    return runningHelperPid().has_value();
}

bool ProcessHotKey(bool create, QString *why)
{
    // Stop, then wait: the old helper gets SIGTERM, its pid file is removed, and its /proc entry
    // is polled up to 100 times every 20 ms, about 2 s at most.
    if (const std::optional<qint64> pid = runningHelperPid()) {
        // A running helper holds the old key; it is replaced so that a changed key takes effect.
        ::kill(pid_t(*pid), SIGTERM);
        QFile::remove(pidFile());
        // The trial grab below would find the key still held by the helper that is going away.
        const QString proc = QStringLiteral("/proc/%1").arg(*pid);
        for (int i = 0; i < 100 && QFileInfo::exists(proc); ++i)
            QThread::msleep(20);
    }
    // The autostart entry follows `create` even when the start below fails.
    writeAutostart(create);
    if (!create)
        return true;
    const QString program = HotKeyHelperProgram();
    // `why` is written only when the caller passed one.
    if (!QFileInfo(program).isExecutable()) {
        if (why)
            *why = QStringLiteral("The hot-key helper %1 is missing.").arg(program);
        return false;
    }
    // A trial grab first, so that a key the desktop already holds is reported now rather than
    // silently not working.
    QProcess check;
    check.start(program, {QStringLiteral("--check")});
    // The check gets five seconds; a hung check is killed and then reaped for up to one more
    // second.
    if (!check.waitForFinished(5000)) {
        check.kill();
        check.waitForFinished(1000);
        if (why)
            *why = QStringLiteral("The hot-key helper did not answer.");
        return false;
    }
    // A crash or a non-zero exit both fail, and the helper's trimmed standard error becomes the
    // reason.
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0) {
        if (why)
            *why = QString::fromLocal8Bit(check.readAllStandardError()).trimmed();
        return false;
    }
    // The runtime folder also holds the pid file that runningHelperPid reads.
    QDir().mkpath(runtimeDir());
    // Detached so the helper outlives this process; true only means it was started.
    return QProcess::startDetached(program, {});
}

} // namespace korv
