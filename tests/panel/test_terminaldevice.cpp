// The terminal command (argument lists for awkward folder names, elevation, the policy) and the
// device notice (a volume unmounted under the panel).
#include "companion/shell/mountwatcher.h"
#include "companion/shell/terminal.h"
#include "panel/devicenotice.h"
#include "panel/terminalpart.h"
#include "panelfixture.h"
#include "testmain.h"

#include <QDir>
#include <QFileInfo>

#include <sys/mount.h>

using namespace korv;
using namespace korv::test;

namespace {

// One start as the runner sees it: the program path, its argument list and the working folder,
// compared field by field by the tests below.
struct Started
{
    QString program;
    QStringList args;
    QString workDir;
};

// A folder of stand-in programs put first on PATH, so the commands resolve the same everywhere
// and nothing real is ever started.
class FakeBin
{
public:
    // PATH is replaced, not prefixed, so every command the part looks up resolves to a script in
    // the temporary folder that only exits 0. TERMINAL is cleared so the default terminal is
    // chosen unless a test sets it.
    FakeBin() : m_oldPath(qgetenv("PATH")), m_oldTerminal(qgetenv("TERMINAL"))
    {
        // The name with a space checks that a $TERMINAL value with a quoted program name yields
        // one program path; env is needed for the elevated command line.
        for (const char *name : {"x-terminal-emulator", "pkexec", "env", "my term"}) {
            QFile f(m_dir.filePath(QString::fromLatin1(name)));
            if (f.open(QIODevice::WriteOnly)) {
                f.write("#!/bin/sh\nexit 0\n");
                f.close();
                // Without the execute bit a PATH lookup would pass over the script, and the
                // command would count as missing.
                f.setPermissions(f.permissions() | QFile::ExeUser);
            }
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()));
        qunsetenv("TERMINAL");
    }
    // Restores PATH, and restores or removes TERMINAL; a saved TERMINAL that was empty, set or
    // not, ends unset.
    ~FakeBin()
    {
        qputenv("PATH", m_oldPath);
        if (m_oldTerminal.isEmpty())
            qunsetenv("TERMINAL");
        else
            qputenv("TERMINAL", m_oldTerminal);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Deleting a script makes its command missing from PATH, which the failure checks rely on.
    void remove(const QString &name) const { QFile::remove(path(name)); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
    QByteArray m_oldTerminal;
};

} // namespace

class TestTerminalDevice : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<PanelApp> m_app;

    // Opens the panel with index 0 at `folder` through the fixture's openPanel.
    std::unique_ptr<ViewFrame> makePanel(const QString &folder)
    {
        return openPanel(*m_app, 0, folder);
    }
    // The runner stores each start instead of launching anything, and returns an empty text, after
    // which OpenTerminal reports success. `started` is captured by reference, so it must outlive
    // every OpenTerminal call on the part.
    static std::vector<Started> *recordInto(TerminalPart &part, std::vector<Started> &started)
    {
        part.SetRunner([&started](const QString &program, const QStringList &args, const QString &dir) {
            started.push_back({program, args, dir});
            return QString();
        });
        return &started;
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_app = std::make_unique<PanelApp>(*m_store);
    }
    void cleanup()
    {
        m_app.reset();
        m_store.reset();
    }

    // Folder names a shell would split, expand or run, or that a program would read as an option
    // or as a variable assignment.
    void terminalInFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << "a folder with spaces";
        QTest::newRow("quotes") << "it's \"quoted\"";
        QTest::newRow("separators") << "x; rm -rf ~ && echo $(id) | `true`";
        QTest::newRow("leading dash") << "-rf";
        QTest::newRow("equals") << "A=B --chdir=..";
    }
    void terminalInFolder()
    {
        QFETCH(QString, name);
        FakeBin bin;
        Tree t;
        t.dirs({name});
        const QString folder = t.path(name);
        auto panel = makePanel(folder);
        QCOMPARE(panel->CurrentPath(), folder);
        auto *part = panel->FindPart<TerminalPart>();
        QVERIFY(part);
        std::vector<Started> started;
        recordInto(*part, started);

        // The folder is the working folder and appears in no argument.
        QVERIFY(part->OpenTerminal(false));
        // Exactly one start: the terminal found on PATH, with no arguments at all.
        QCOMPARE(started.size(), size_t(1));
        QCOMPARE(started[0].program, bin.path(QStringLiteral("x-terminal-emulator")));
        QCOMPARE(started[0].args, QStringList());
        QCOMPARE(started[0].workDir, folder);

        // Elevated: pkexec runs env, which changes to the folder given as one whole argument
        // before any variable, then runs the terminal.
        qputenv("DISPLAY", ":7");
        QVERIFY(part->OpenTerminal(true));
        QCOMPARE(started.size(), size_t(2));
        const Started &e = started[1];
        QCOMPARE(e.program, bin.path(QStringLiteral("pkexec")));
        QCOMPARE(e.args.value(0), bin.path(QStringLiteral("env")));
        // The folder travels whole inside the single --chdir= argument, so spaces, quotes and
        // separators reach env unsplit; for "-rf" the argument is "--chdir=<tree>/-rf", which
        // cannot be read as an option of its own.
        QCOMPARE(e.args.value(1), QStringLiteral("--chdir=") + folder);
        // The DISPLAY value set above is passed on as a NAME=value argument.
        QVERIFY(e.args.contains(QStringLiteral("DISPLAY=:7")));
        QCOMPARE(e.args.last(), bin.path(QStringLiteral("x-terminal-emulator")));
        // Every argument between --chdir= and the terminal must be a NAME=value pair that does not
        // begin with a dash, so env cannot read any of them as an option.
        for (int i = 2; i < e.args.size() - 1; ++i)
            QVERIFY2(e.args[i].contains(u'=') && !e.args[i].startsWith(u'-'), qPrintable(e.args[i]));
        // The folder name, for instance "A=B --chdir=..", must appear nowhere after the --chdir=
        // argument, so it never turns into a variable or an option.
        QVERIFY(!e.args.mid(2).join(u' ').contains(name));
    }

    void terminalChoiceAndFailures()
    {
        FakeBin bin;
        MsgRecorder msgs;
        auto panel = makePanel(QDir::homePath());
        auto *part = panel->FindPart<TerminalPart>();
        std::vector<Started> started;
        recordInto(*part, started);

        // $TERMINAL wins, with the arguments the user gave it.
        qputenv("TERMINAL", "\"my term\" --hold");
        // $TERMINAL is split like a list of shell words: the quoted "my term" becomes one program,
        // found on PATH, and --hold its only argument.
        QVERIFY(part->OpenTerminal(false));
        QCOMPARE(started.back().program, bin.path(QStringLiteral("my term")));
        QCOMPARE(started.back().args, QStringList{QStringLiteral("--hold")});
        QVERIFY(part->OpenTerminal(true));
        // Elevated, the whole $TERMINAL command, program and argument, closes the argument list.
        QCOMPARE(started.back().args.mid(started.back().args.size() - 2),
                 (QStringList{bin.path(QStringLiteral("my term")), QStringLiteral("--hold")}));
        qunsetenv("TERMINAL");

        // A virtual folder: the home folder.
        QVERIFY(panel->BrowseTo(PIDL::computer()));
        // The computer folder has no file system path, so both modes below fall back to the home
        // folder.
        QVERIFY(panel->CurrentPath().isEmpty());
        QVERIFY(part->OpenTerminal(true));
        QCOMPARE(started.back().args.value(1), QStringLiteral("--chdir=") + QDir::homePath());
        QVERIFY(part->OpenTerminal(false));
        QCOMPARE(started.back().workDir, QDir::homePath());
        // Falling back to home shows no message.
        QVERIFY(msgs.texts.isEmpty());

        // Nothing to start with: said, and nothing started.
        const size_t before = started.size();
        bin.remove(QStringLiteral("pkexec"));
        // Without pkexec the elevated start fails, and its message names pkexec.
        QVERIFY(!part->OpenTerminal(true));
        bin.remove(QStringLiteral("x-terminal-emulator"));
        // With neither x-terminal-emulator on PATH nor $TERMINAL the plain start fails as well;
        // nothing reaches the runner and one message is shown for each failure.
        QVERIFY(!part->OpenTerminal(false));
        QCOMPARE(started.size(), before);
        QCOMPARE(msgs.texts.size(), 2);
        QVERIFY(msgs.texts[0].contains(QStringLiteral("pkexec")));
    }

    void terminalPolicy()
    {
        FakeBin bin;
        // The policy is set before the panel is built, so the panel is created under it.
        m_app->SetPolicies({QStringLiteral("DisableMenuToolsCommandPromptWindow")});
        auto panel = makePanel(QDir::homePath());
        auto *part = panel->FindPart<TerminalPart>();
        std::vector<Started> started;
        recordInto(*part, started);
        // The command is still reported as handled, the direct call is refused too, and the runner
        // never sees a start.
        QVERIFY(panel->OnCommand(32852));
        QVERIFY(!part->OpenTerminal(true));
        QVERIFY(started.empty());
    }

    void mountTableChangesAreHeard()
    {
        QTemporaryDir dir;
        MountWatcher &watcher = MountWatcher::instance();
        // The watcher must be usable before a mount is tried; where mounting is not allowed the
        // test is skipped rather than failed.
        QVERIFY(watcher.isValid());
        QSignalSpy changed(&watcher, &MountWatcher::changed);
        const QByteArray point = QFile::encodeName(dir.path());
        if (::mount("korvtest", point.constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("mounting a tmpfs is not permitted here");
        // The changed signal must arrive within five seconds of the mount, before the mount table
        // is read.
        QVERIFY(changed.wait(5000));
        // mountOf picks the entry for this mount point out of the watcher's current table.
        const std::optional<MountEntry> mount = mountOf(point, watcher.mounts());
        QVERIFY(mount && mount->mountPoint == point && mount->fsType == "tmpfs");
        QVERIFY(watcher.isMounted(*mount));
        // Unmounting must be heard too, after which the entry kept from before no longer counts as
        // mounted.
        QCOMPARE(::umount2(point.constData(), 0), 0);
        QVERIFY(changed.wait(5000));
        QVERIFY(!watcher.isMounted(*mount));
    }

    void unmountSendsPanelToComputer()
    {
        Tree t;
        t.dirs({QStringLiteral("mnt")});
        const QByteArray point = QFile::encodeName(t.path(QStringLiteral("mnt")));
        if (::mount("korvtest", point.constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("mounting a tmpfs is not permitted here");
        // Declared after the mount succeeded and after the Tree, so it is destroyed first: a lazy
        // detach runs even when a check returns early, and the tree is then removed with nothing
        // mounted on it.
        struct Unmount
        {
            QByteArray point;
            ~Unmount() { ::umount2(point.constData(), MNT_DETACH); }
        } guard{point};
        // Made after mounting, so sub lies on the tmpfs and the panel's folder belongs to that
        // volume.
        QVERIFY(QDir().mkpath(t.path(QStringLiteral("mnt/sub"))));

        auto panel = makePanel(t.path(QStringLiteral("mnt/sub")));
        QVERIFY(waitListed(*panel));
        auto *part = panel->FindPart<DeviceNoticePart>();
        // The notice part has found the volume holding the panel's folder, the tmpfs at `point`.
        QVERIFY(part && part->Volume());
        QCOMPARE(part->Volume()->mountPoint, point);

        // Another volume going away leaves the panel alone.
        Tree other;
        const QByteArray otherPoint = QFile::encodeName(other.path());
        // The first mount worked, so this one is expected to work as well instead of skipping.
        QCOMPARE(::mount("korvtest2", otherPoint.constData(), "tmpfs", 0, "size=1m"), 0);
        // The waits give the watcher time to hear both changes; the panel must still be in its
        // folder afterwards.
        QTest::qWait(100);
        QCOMPARE(::umount2(otherPoint.constData(), 0), 0);
        QTest::qWait(300);
        QCOMPARE(panel->CurrentPath(), t.path(QStringLiteral("mnt/sub")));

        QCOMPARE(::umount2(point.constData(), 0), 0);
        // Losing its own volume sends the panel to the computer folder; on failure the message
        // shows where it is instead.
        QTRY_VERIFY2(panel->IsComputer(), qPrintable(panel->CurrentPath()));
        // The notice forgets the volume once it is gone.
        QVERIFY(!part->Volume());
    }
};

KORV_TEST_MAIN(TestTerminalDevice)
#include "test_terminaldevice.moc"
