// External tools: the argument vector, environment references, starting without a shell, the
// preferred/alternative choice; and the network locations of the Tools menu.
#include "mainframe/commands.h"
#include "mainframe/netdrives.h"
#include "mainframe/toolchoice.h"
#include "mainframe/toollauncher.h"
#include "settings/appopts.h"
#include "testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace korv;

Q_DECLARE_METATYPE(korv::Tool)

namespace {

// A name that a shell would split, substitute and expand in every way it can.
const QString kHostile = QStringLiteral("/tmp/x/a b;$(x)%HOME%\".txt");

QProcessEnvironment env()
{
    QProcessEnvironment e;
    e.insert(QStringLiteral("HOME"), QStringLiteral("/home/u"));
    e.insert(QStringLiteral("TOOLS"), QStringLiteral("/opt/my tools"));
    return e;
}

} // namespace

class TestTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("argTemplate");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("wantProgram");
        QTest::addColumn<QStringList>("wantArgs");
        const QString other = QStringLiteral("/tmp/y/%1 $HOME");
        QTest::addRow("hostile name is one argument")
            << "meld" << "%1" << QStringList{kHostile} << "meld" << QStringList{kHostile};
        QTest::addRow("quoted in the template")
            << "meld" << "\"%1\"" << QStringList{kHostile} << "meld" << QStringList{kHostile};
        QTest::addRow("two hostile paths")
            << "meld" << "--diff %1 %2 -x" << QStringList{kHostile, other} << "meld"
            << QStringList{QStringLiteral("--diff"), kHostile, other, QStringLiteral("-x")};
        QTest::addRow("a path marker inside a path stays")
            << "cmp" << "%1 %2" << QStringList{QStringLiteral("/a%2b"), QStringLiteral("/c")} << "cmp"
            << QStringList{QStringLiteral("/a%2b"), QStringLiteral("/c")};
        QTest::addRow("no quotes added around blanks")
            << "ed" << "/n %1" << QStringList{QStringLiteral("/x/a b.txt")} << "ed"
            << QStringList{QStringLiteral("/n"), QStringLiteral("/x/a b.txt")};
        QTest::addRow("joined in one argument")
            << "t" << "-opt=%1,%2" << QStringList{QStringLiteral("/a b"), QStringLiteral("/c")} << "t"
            << QStringList{QStringLiteral("-opt=/a b,/c")};
        QTest::addRow("template environment expanded")
            << "${TOOLS}/diff" << "--home=$HOME %1 %HOME%/x" << QStringList{QStringLiteral("/p")}
            << "/opt/my tools/diff"
            << QStringList{QStringLiteral("--home=/home/u"), QStringLiteral("/p"), QStringLiteral("/home/u/x")};
        QTest::addRow("a blank in an expanded value splits nothing")
            << "t" << "$TOOLS" << QStringList() << "t" << QStringList{QStringLiteral("/opt/my tools")};
        QTest::addRow("missing path is empty")
            << "t" << "%1 %2" << QStringList{QStringLiteral("/p")} << "t" << QStringList{QStringLiteral("/p"), QString()};
        QTest::addRow("quoted program path")
            << "\"/opt/a b/tool\"" << "" << QStringList() << "/opt/a b/tool" << QStringList();
    }

    void commandLine()
    {
        QFETCH(QString, program);
        QFETCH(QString, argTemplate);
        QFETCH(QStringList, paths);
        QFETCH(QString, wantProgram);
        QFETCH(QStringList, wantArgs);
        const std::optional<ToolCommandLine> cl = BuildToolCommandLine(program, argTemplate, paths, env());
        QVERIFY(cl);
        QCOMPARE(cl->program, wantProgram);
        QCOMPARE(cl->arguments, wantArgs);
    }

    void noProgramNoCommandLine()
    {
        QVERIFY(!BuildToolCommandLine(QStringLiteral("  "), QStringLiteral("%1"), {kHostile}, env()));
    }

    void expandEnvironment_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");
        QTest::addRow("dollar") << "$HOME/x" << "/home/u/x";
        QTest::addRow("braces") << "${HOME}x" << "/home/ux";
        QTest::addRow("percent") << "%HOME%\\x" << "/home/u\\x";
        QTest::addRow("unknown stays") << "$NOPE %NOPE% ${NOPE}" << "$NOPE %NOPE% ${NOPE}";
        QTest::addRow("path markers stay") << "%1 %2" << "%1 %2";
        QTest::addRow("lone signs") << "100% $ ${" << "100% $ ${";
        QTest::addRow("longer name is another name") << "$HOMEDIR" << "$HOMEDIR";
    }

    void expandEnvironment()
    {
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        QCOMPARE(ExpandEnvironment(text, env()), expanded);
    }

    void launchPassesArgumentsUntouched()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("show-args"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.tmp && mv args.tmp args.txt\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        const QString second = dir.filePath(QStringLiteral("$(touch pwned)`touch pwned2` *"));
        const std::optional<ToolCommandLine> cl =
            BuildToolCommandLine(script, QStringLiteral("-x \"%1\" %2"), {kHostile, second}, env());
        QVERIFY(cl);
        QString why;
        QVERIFY2(LaunchTool(*cl, dir.path(), &why), qPrintable(why));
        QFile out(dir.filePath(QStringLiteral("args.txt")));
        QTRY_VERIFY(out.exists());
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QStringList got = QString::fromUtf8(out.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(got, (QStringList{QStringLiteral("-x"), kHostile, second}));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned2"))));
    }

    void launchFailures()
    {
        QTemporaryDir dir;
        QString why;
        QVERIFY(!LaunchTool({QStringLiteral("korvane-no-such-program"), {}}, dir.path(), &why));
        QVERIFY(why.contains(QLatin1String("not found")));
        const QString plain = dir.filePath(QStringLiteral("not-executable"));
        QFile f(plain);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(!LaunchTool({plain, {}}, dir.path(), &why));
        QVERIFY(!LaunchTool({dir.path(), {}}, dir.path(), &why));
    }

    void resolve_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("externalPreferred");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Tool>("tool");
        QTest::addColumn<bool>("external");
        QTest::addColumn<QString>("policy");
        const int S = Qt::ShiftModifier, C = Qt::ControlModifier;
        QTest::addRow("editor preferred") << int(cmd::QuickEditPreferred) << false << 0 << Tool::QuickEdit << false << "DisableMenuQuickEdit";
        QTest::addRow("editor Shift flips, policy of the command") << int(cmd::QuickEditPreferred) << false << S << Tool::QuickEdit << true << "DisableMenuQuickEdit";
        QTest::addRow("editor alternative") << int(cmd::QuickEditAlternative) << false << 0 << Tool::QuickEdit << true << "DisableMenuQuickEditAlt";
        QTest::addRow("viewer Ctrl does not flip") << int(cmd::QuickViewPreferred) << false << C << Tool::QuickView << false << "DisableMenuQuickView";
        QTest::addRow("finder Shift flips, policy of the tool") << int(cmd::QuickFindPreferred) << false << S << Tool::QuickFind << true << "DisableMenuQuickFindAlt";
        QTest::addRow("folder comparer external preferred") << int(cmd::CompareFoldersPreferred) << true << S << Tool::CompareFolders << true << "DisableMenuCompareFoldersAlt";
        QTest::addRow("folder comparer alternative runs internal") << int(cmd::CompareFoldersAlternative) << true << (C | S) << Tool::CompareFolders << false << "DisableMenuCompareFolders";
        QTest::addRow("comparer Ctrl flips") << int(cmd::CompareFilesPreferred) << false << C << Tool::CompareFiles << true << "DisableMenuCompareFilesAlt";
        QTest::addRow("synchronizer Shift does not flip") << int(cmd::SynchronizePreferred) << false << S << Tool::Synchronize << false << "DisableMenuSynchronizeFolders";
    }

    void resolve()
    {
        QFETCH(int, command);
        QFETCH(bool, externalPreferred);
        QFETCH(int, modifiers);
        QFETCH(Tool, tool);
        QFETCH(bool, external);
        QFETCH(QString, policy);
        const std::optional<ToolRun> run = ResolveToolCommand(command, externalPreferred, Qt::KeyboardModifiers(modifiers));
        QVERIFY(run);
        QCOMPARE(run->tool, tool);
        QCOMPARE(run->external, external);
        QCOMPARE(QString::fromLatin1(run->policy), policy);
    }

    void preferenceFromSettings()
    {
        AppOpts opts;
        opts.Reset();
        QVERIFY(!ExternalPreferred(Tool::CompareFolders, opts));
        opts.opts4().Set(BoolOpts::Mask(AppOpts4::FolderComparerExternal), true);
        QVERIFY(ExternalPreferred(Tool::CompareFolders, opts));
        QVERIFY(!ExternalPreferred(Tool::Synchronize, opts));
        opts.Set(BoolOpts::Mask(AppOpts::QuickEditorExternal), true);
        QVERIFY(ExternalPreferred(Tool::QuickEdit, opts));
        QCOMPARE(ExternalConfig(Tool::CompareFiles).failMessage, 2086);
        QCOMPARE(ExternalConfig(Tool::QuickFind).failMessage, 2089);
        QVERIFY(!ResolveToolCommand(cmd::FullScreen, false, {}));
    }

    void networkLocation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("smb share") << "smb://nas/media" << true;
        QTest::addRow("sftp with user") << " sftp://ann@host:2222/home/ann " << true;
        QTest::addRow("password refused") << "smb://ann:secret@nas/media" << false;
        QTest::addRow("local file refused") << "file:///etc" << false;
        QTest::addRow("no host") << "smb:///media" << false;
        QTest::addRow("looks like an option") << "-oProxyCommand=touch x" << false;
        QTest::addRow("no scheme") << "nas/media" << false;
    }

    void networkLocation()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QCOMPARE(NetworkLocation(typed).has_value(), accepted);
    }

    void gvfsFolders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("location");
        QTest::addRow("smb share") << "/run/user/1000/gvfs/smb-share:server=nas,share=media/films" << "smb://nas/media/films";
        QTest::addRow("sftp with user and port") << "/run/user/1000/gvfs/sftp:host=h,port=2222,user=ann/srv" << "sftp://ann@h:2222/srv";
        QTest::addRow("sftp root") << "/run/user/1000/gvfs/sftp:host=h" << "sftp://h/";
        QTest::addRow("not a network folder") << "/home/ann/gvfs" << "";
        QTest::addRow("unknown kind") << "/run/user/1000/gvfs/mtp:host=phone/x" << "";
    }

    void gvfsFolders()
    {
        QFETCH(QString, path);
        QFETCH(QString, location);
        QCOMPARE(GvfsPathToLocation(path), location);
    }

    void mountList()
    {
        const QString out = QStringLiteral(
            "Drive(0): Samsung SSD\n  Type: GProxyDrive (GProxyVolumeMonitorUDisks2)\n"
            "Mount(0): media on nas -> smb://nas/media/\n  Type: GDaemonMount\n"
            "Mount(1): ann on h -> sftp://ann@h/\n"
            "Mount(2): phone -> mtp://phone/\n"
            "Mount(3): media on nas -> smb://nas/media/\n");
        QCOMPARE(ParseGioMountList(out), (QStringList{QStringLiteral("smb://nas/media/"), QStringLiteral("sftp://ann@h/")}));
    }
};

KORV_TEST_MAIN(TestTools)
#include "test_tools.moc"
