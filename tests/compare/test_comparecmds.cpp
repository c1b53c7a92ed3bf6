// Compare Folders and Find Differences as the menu runs them, on two real panels.
#include "../fileops/fileopsfixture.h"
#include "compare/comparecmds.h"
#include "compare/dlgcompare.h"
#include "compare/dlgcomparefiles.h"
#include "compare_fixture.h"
#include "testmain.h"

#include <QPlainTextEdit>

using namespace korv;
using namespace korv::test;

namespace {

// Collects the base names of the panel's selected paths and sorts them, so the checks do not
// depend on selection order.
QStringList selectedNames(ViewFrame &panel)
{
    QStringList names;
    for (const QByteArray &p : panel.SelectedPaths())
        names.append(QFileInfo(QFile::decodeName(p)).fileName());
    names.sort();
    return names;
}

// Runs `fn` on the next modal dialog once it is up; not at all once `context` is gone.
void whenShown(QObject *context, const std::function<void(QWidget *)> &fn)
{
    // Passing context as the receiver drops the queued call if context is destroyed before the
    // event loop turns; fixture::onModal has no such guard.
    QTimer::singleShot(0, context, [fn] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            fn(dialog);
    });
}

} // namespace

// Runs the compare commands through the frame's command dispatch on two real panels. Each test
// gets a fresh TempStore, FileOpsFrame and CompareCmds. The external-tool launcher and the
// keyboard-modifier probe are replaced, so no process starts and the Ctrl state is fixed.
class TestCompareCmds : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FileOpsFrame> m_f;
    CompareCmds *m_cmds = nullptr;
    std::unique_ptr<fixture::WorkDir> m_dir;
    // Each call the stubbed launcher received: the tool command line and the working folder.
    QList<QPair<ToolCommandLine, QString>> m_launched;
    // Value the stubbed launcher returns; false makes the launch count as failed.
    bool m_launchResult = true;
    // Answer given by the can-elevate callback handed to CompareCmds.
    bool m_canElevate = false;

    QByteArray root() const { return m_dir->path(); }
    // Builds trees A and B, shows B in panel 1 and A in panel 0, then makes panel 0 active, so A
    // is the active side and B the passive one.
    void showBoth(const QStringList &a, const QStringList &b)
    {
        fixture::buildTree(root() + "/A", a);
        fixture::buildTree(root() + "/B", b);
        QVERIFY(m_f->show(1, QFile::decodeName(root() + "/B")));
        QVERIFY(m_f->show(0, QFile::decodeName(root() + "/A")));
        m_f->frame->SetActivePanel(&m_f->panel(0), true);
    }

private Q_SLOTS:
    void initTestCase() { UseOwnDataHome(); }
    void init()
    {
        m_store = std::make_unique<TempStore>();
        m_f = std::make_unique<FileOpsFrame>(*m_store);
        // The first callback reads m_canElevate at call time, so a test can change it after setup.
        // The second callback always answers false.
        auto cmds = std::make_unique<CompareCmds>(*m_f->frame, m_f->ops, [this] { return m_canElevate; }, [] { return false; });
        m_cmds = cmds.get();
        // No modifiers, so the preferred command is never flipped; externalTools replaces this
        // probe for each row.
        m_cmds->SetModifierProbe([] { return Qt::NoModifier; });
        m_launched.clear();
        m_launchResult = true;
        // Records each launch and returns m_launchResult instead of starting a process; the
        // error-text pointer is ignored.
        m_cmds->SetLauncher([this](const ToolCommandLine &line, const QString &dir, QString *) {
            m_launched.append({line, dir});
            return m_launchResult;
        });
        // The frame takes ownership of the command part, and m_cmds stays a non-owning pointer
        // that is valid until m_f is reset.
        m_f->frame->AddCommandPart(std::move(cmds));
        m_dir = std::make_unique<fixture::WorkDir>();
    }
    void cleanup()
    {
        // The frame is built on *m_store, so it goes first; the work dir is removed last.
        m_f.reset();
        m_store.reset();
        m_dir.reset();
    }

    // "newer" differs only by time (2000 against 1000), "mine" and "theirs" exist on one side
    // only, and "sub" differs by the size of sub/x. Panel 1 does not get "newer" because its copy
    // is older and the default criteria hold no "older"; "same" is selected nowhere.
    void selectsDifferences()
    {
        showBoth({"f same 3 1000", "f newer 3 2000", "f mine 1 1000", "d sub", "f sub/x 1 1000"},
                 {"f same 3 1000", "f newer 3 1000", "f theirs 1 1000", "d sub", "f sub/x 2 1000"});
        // Every question is answered IDYES; an empty list afterwards shows that no message came up
        // once differences were found.
        MsgRecorder msgs(IDYES);
        pressOkWhenShown();
        QVERIFY(m_f->frame->RunCommand(cmd::CompareFoldersPreferred));
        QCOMPARE(selectedNames(m_f->panel(0)), (QStringList{"mine", "newer", "sub"}));
        QCOMPARE(selectedNames(m_f->panel(1)), (QStringList{"sub", "theirs"}));
        QVERIFY(msgs.texts.isEmpty());
    }

    // 2018 only when the folders were compared whole and nothing differs.
    void verdict_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("identical") << "identical" << "No differences detected between these folders.";
        QTest::newRow("cancelled") << "cancel" << "";
        QTest::newRow("unreadable subfolder") << "unreadable" << "These folders could not be read";
        QTest::newRow("difference hidden by the filter") << "filter" << "1 of the differing objects are not shown";
    }
    // Both trees are the same, and each row adds one twist. One row makes opening A/sub fail with
    // EACCES through the fault hook. Another puts a hidden file only in B while panel 1 hides
    // hidden files. A third rejects the dialog from its started callback. Exactly one message with
    // the expected start is required, or none for the cancel row, and panel 0 never gets a
    // selection.
    void verdict()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        const QStringList same{"f a 3 1000", "d sub", "f sub/x 1 1000"};
        showBoth(same, situation == QLatin1String("filter") ? same + QStringList{"f .hidden 1 1000"} : same);
        fixture::FaultHook hook;
        // While set through SetIO, the compare's file access goes through this CoreIO, so the
        // hook's rules apply. SetIO(nullptr) removes it before hook and io go out of scope.
        CoreIO io(&hook);
        if (situation == QLatin1String("unreadable"))
            hook.rules.append({IoCall::Open, "A/sub", 0, EACCES});
        m_cmds->SetIO(&io);
        if (situation == QLatin1String("filter"))
            m_f->panel(1).View().setShowHidden(false);
        MsgRecorder msgs(IDYES);
        pressOkWhenShown([&](QWidget *dialog) {
            if (situation == QLatin1String("cancel"))
                static_cast<DlgCompare *>(dialog)->SetOnStarted([dialog] { static_cast<DlgCompare *>(dialog)->reject(); });
        });
        QVERIFY(m_f->frame->RunCommand(cmd::CompareFoldersPreferred));
        m_cmds->SetIO(nullptr);
        if (message.isEmpty()) {
            QVERIFY2(msgs.texts.isEmpty(), qPrintable(msgs.texts.join(u'|')));
        } else {
            QCOMPARE(msgs.texts.size(), 1);
            QVERIFY2(msgs.texts[0].startsWith(message), qPrintable(msgs.texts[0]));
        }
        QVERIFY(m_f->panel(0).SelectedPaths().isEmpty());
    }

    void questionsBefore()
    {
        // Showing A in panel 1 as well makes the active and passive folders the same. Answering
        // IDNO must end the command with no dialog left open.
        showBoth({"f a 1 1000"}, {"f a 1 1000"});
        QVERIFY(m_f->show(1, QFile::decodeName(root() + "/A")));
        {
            MsgRecorder msgs(IDNO);
            QVERIFY(m_f->frame->RunCommand(cmd::CompareFoldersPreferred));
            QCOMPARE(msgs.texts, QStringList{"The active and passive folders are the same!\n\nAre you sure you want to compare the panels?"});
            QVERIFY(!QApplication::activeModalWidget());
        }
        // With a filter on in panel 1, the filter warning is the single question asked.
        m_f->panel(1).SetFilterOn(true);
        MsgRecorder msgs(IDNO);
        QVERIFY(m_f->frame->RunCommand(cmd::CompareFoldersPreferred));
        QCOMPARE(msgs.texts.size(), 1);
        QVERIFY(msgs.texts[0].startsWith(QStringLiteral("One (or both) of the panels has a Filter applied")));
    }

    void optionsStored()
    {
        // The file times 1001 and 1000 are one second apart. With IgnoreSmallTimeDiffs off, spin
        // box c1345 starts disabled. Clicking c1344 enables it, it is set to 2 and c1135 is
        // ticked. After the run, both values must be stored in AppOpts.
        showBoth({"f a 1 1001"}, {"f a 1 1000"});
        AppOpts &opts = m_f->app.Opts();
        opts.opts3().Set(BoolOpts::Mask(AppOpts3::IgnoreSmallTimeDiffs), false);
        MsgRecorder msgs(IDYES);
        pressOkWhenShown([](QWidget *dialog) {
            auto *secs = control<QSpinBox>(dialog, "c1345");
            QVERIFY(!secs->isEnabled());
            control<QCheckBox>(dialog, "c1344")->click();
            QVERIFY(secs->isEnabled());
            secs->setValue(2);
            control<QCheckBox>(dialog, "c1135")->setChecked(true);
        });
        QVERIFY(m_f->frame->RunCommand(cmd::CompareFoldersPreferred));
        QVERIFY(opts.opts3().IsOn(AppOpts3::IgnoreSmallTimeDiffs));
        QCOMPARE(opts.Num(AppOpts::IgnoreTimeDiffsSecs), 2u);
        // A second apart within 2 seconds: the same time, so nothing is newer.
        QCOMPARE(msgs.texts, QStringList{"No differences detected between these folders."});
    }

    // The external comparers get the paths as single arguments, whatever they hold.
    void externalTools_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("folder");
        // Each folder name holds text that a shell or an argument template could treat specially:
        // a space, $(...) and %...%.
        QTest::newRow("alternative folder comparer") << int(cmd::CompareFoldersAlternative) << Qt::KeyboardModifiers() << "A b";
        QTest::newRow("Ctrl flips the preferred one") << int(cmd::CompareFoldersPreferred) << Qt::KeyboardModifiers(Qt::ControlModifier) << "$(rm -rf x)";
        QTest::newRow("file comparer") << int(cmd::CompareFilesAlternative) << Qt::KeyboardModifiers() << "%HOME% 50%";
    }
    // "--left %1 --right=%2" must give three arguments, with B's path glued after "--right=". The
    // quoted diff template must give the two selected files without quotes. Panel 1 is shown with
    // a trailing slash, yet the argument is b without it. The working folder is always the active
    // panel's folder.
    void externalTools()
    {
        QFETCH(int, command);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, folder);
        // Turns the folder name into the local 8-bit path bytes that buildTree and the panels work
        // with.
        const QByteArray dir = QFile::encodeName(folder);
        fixture::buildTree(root() + "/" + dir, {"f one 1 1000", "f two 2 1000"});
        fixture::buildTree(root() + "/B", {});
        AppOpts &opts = m_f->app.Opts();
        opts.SetStr(AppOpts::ExtComparePath, QStringLiteral("/usr/bin/meld"));
        opts.SetStr(AppOpts::ExtCompareArgs, QStringLiteral("--left %1 --right=%2"));
        opts.SetStr(AppOpts::ExtDiffPath, QStringLiteral("/usr/bin/meld"));
        opts.SetStr(AppOpts::ExtDiffArgs, QStringLiteral("\"%1\" \"%2\""));
        const QString a = QFile::decodeName(root() + "/" + dir);
        const QString b = QFile::decodeName(root() + "/B");
        QVERIFY(m_f->show(1, b + QLatin1Char('/')));
        QVERIFY(m_f->show(0, a, {"one", "two"}));
        m_f->frame->SetActivePanel(&m_f->panel(0), true);
        m_cmds->SetModifierProbe([modifiers] { return modifiers; });
        MsgRecorder msgs(IDYES);
        QVERIFY(m_f->frame->RunCommand(command));
        QVERIFY(msgs.texts.isEmpty());
        QCOMPARE(m_launched.size(), 1);
        QCOMPARE(m_launched[0].first.program, QStringLiteral("/usr/bin/meld"));
        if (command == cmd::CompareFilesAlternative)
            QCOMPARE(m_launched[0].first.arguments, (QStringList{a + QStringLiteral("/one"), a + QStringLiteral("/two")}));
        else
            QCOMPARE(m_launched[0].first.arguments, (QStringList{"--left", a, "--right=" + b}));
        QCOMPARE(m_launched[0].second, a);

        // With a launcher that fails, the command still returns true but shows one error message.
        m_launchResult = false;
        QVERIFY(m_f->frame->RunCommand(command));
        QCOMPARE(msgs.texts.size(), 1);
        QVERIFY(msgs.texts[0].startsWith(QStringLiteral("Cannot  run the external f")));
    }

    void filePairs_data()
    {
        QTest::addColumn<QStringList>("active");
        QTest::addColumn<QStringList>("passive");
        QTest::addColumn<QString>("first");  // empty: 2014
        QTest::addColumn<QString>("second");
        QTest::newRow("two in the active panel") << QStringList{"x", "y"} << QStringList{"z"} << "A/x" << "A/y";
        QTest::newRow("one in each") << QStringList{"x"} << QStringList{"z"} << "A/x" << "B/z";
        QTest::newRow("three") << QStringList{"x", "y", "w"} << QStringList{} << "" << "";
        QTest::newRow("one alone") << QStringList{"x"} << QStringList{} << "" << "";
    }
    // Two files selected in the active panel are paired in order. One file in each panel pairs the
    // active file first and the passive file second. Three files, or a single file, give a message
    // asking for two. Fields c1323 and c1326 are read, and then the dialog is closed.
    void filePairs()
    {
        QFETCH(QStringList, active);
        QFETCH(QStringList, passive);
        QFETCH(QString, first);
        QFETCH(QString, second);
        showBoth({"f x 1 1000", "f y 2 1000", "f w 3 1000"}, {"f z 1 1000"});
        QVERIFY(m_f->show(0, QFile::decodeName(root() + "/A"), active));
        QVERIFY(m_f->show(1, QFile::decodeName(root() + "/B"), passive));
        MsgRecorder msgs(IDOK);
        QString shown1, shown2;
        // The callback captures locals by reference. Tying it to this local context keeps it from
        // firing after the test returns in rows where no dialog appears.
        QObject context;
        whenShown(&context, [&](QWidget *dialog) {
            shown1 = control<QLineEdit>(dialog, "c1323")->text();
            shown2 = control<QLineEdit>(dialog, "c1326")->text();
            dialog->close();
        });
        QVERIFY(m_f->frame->RunCommand(cmd::CompareFilesPreferred));
        if (first.isEmpty()) {
            QCOMPARE(msgs.texts, QStringList{"Please select two files (in the same or opposite panels) to find the differences between them."});
        } else {
            QCOMPARE(shown1, QFile::decodeName(root() + "/" + first.toUtf8()));
            QCOMPARE(shown2, QFile::decodeName(root() + "/" + second.toUtf8()));
        }
    }

    void filesDialog()
    {
        // The two 4-byte files first differ at offset 2 ('c' against 'X'). The report gives that
        // offset in decimal and hex, then the bytes from there in hex and as characters.
        fixture::buildTree(root() + "/A", {"f x 4 1000 abcd", "f y 4 1000 abXd"});
        const QString x = QFile::decodeName(root() + "/A/x"), y = QFile::decodeName(root() + "/A/y");
        {
            // Both files exist: compared at once.
            DlgCompareFiles dlg(m_f->app.Opts(), m_f->frame->Opts(), x, y);
            // The inner timer posts reject one further loop turn later, after whatever the dialog
            // queued on its first turn.
            QTimer::singleShot(0, &dlg, [&] { QTimer::singleShot(0, &dlg, &QDialog::reject); });
            dlg.exec();
            QVERIFY(dlg.Report().endsWith(QStringLiteral("Found difference at byte offset 2 (0x2):\r\n   File 1: 63 64 [ c d ]\r\n   File 2: 58 64 [ X d ]\r\n")));
            QVERIFY(control<QPlainTextEdit>(&dlg, "c1328")->toPlainText().contains(QStringLiteral("\n   File 2: 58 64 [ X d ]")));
        }
        // A path that is no file is dropped, nothing runs, and Compare says what is missing.
        DlgCompareFiles dlg(m_f->app.Opts(), m_f->frame->Opts(), x, QFile::decodeName(root() + "/A"));
        QCOMPARE(control<QLineEdit>(&dlg, "c1326")->text(), QString());
        MsgRecorder msgs(IDOK);
        dlg.Compare();
        QCOMPARE(msgs.texts, QStringList{"Please specify the file(s) to compare."});
        // A path that names nothing gives a message naming it, and still no comparison report is
        // produced.
        control<QLineEdit>(&dlg, "c1326")->setText(QStringLiteral("/nonexistent/file"));
        dlg.Compare();
        QCOMPARE(msgs.texts.last(), QStringLiteral("File /nonexistent/file does not exist."));
        QVERIFY(dlg.Report().isEmpty());
    }
};

KORV_TEST_MAIN(TestCompareCmds)
#include "test_comparecmds.moc"
