// The application's own commands under their policies, help requests and the Ctrl+Super key, on one
// running application (one KorvApp per process).
#include "app/korvapp.h"
#include "companion/htmlhelp.h"
#include "companion/msgbox.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "testmain.h"

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace korv;

namespace {
// Points at the temporary folder owned by appCommandsMain, which is set before any test runs;
// setPolicy writes into it.
QTemporaryDir *g_commandsRoot = nullptr;

void setPolicy(const char *name)
{
    // Truncating the file each time leaves at most one policy on. A null name leaves the file
    // empty, which turns every policy off.
    QFile policies(g_commandsRoot->filePath(QStringLiteral("policies.reg")));
    QVERIFY(policies.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (name)
        policies.write(QByteArray("REGEDIT4\n\n[Policies]\n\"") + name + "\"=dword:00000001\n");
}

// Runs a command and returns the class of the modal dialog it opened (closed again at once), or
// nothing when none opened.
QString modalOf(KorvApp &app, int command)
{
    QString seen;
    // Queued before the command so that it fires inside the dialog's own event loop. If no dialog
    // opens, it fires during processEvents below, finds no modal widget and leaves the result
    // empty.
    QTimer::singleShot(0, [&seen] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            seen = QString::fromLatin1(modal->metaObject()->className());
            qobject_cast<QDialog *>(modal)->reject();
        }
    });
    app.OnAppCommand(command);
    QCoreApplication::processEvents();
    return seen;
}
} // namespace

class TestAppCommands : public QObject
{
    Q_OBJECT

public:
    explicit TestAppCommands(KorvApp &app) : m_app(app) {}

private:
    KorvApp &m_app;
    QStringList m_messages;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_app.InitInstance());
        // Every message box is answered OK without being shown, and its text is collected, so
        // tests can check reports by count and content.
        setMsgResponder([this](const MsgRequest &r) {
            m_messages << r.text;
            return IDOK;
        });
    }
    void cleanupTestCase() { setMsgResponder({}); }
    void init()
    {
        // Each test function starts with no messages and no policy, so one test's policy never
        // leaks into the next.
        m_messages.clear();
        setPolicy(nullptr);
    }

    // Each command opens its dialog, and nothing while its policy is on.
    void dialogsUnderPolicies_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("options") << int(cmd::Options) << QByteArray("DisableMenuViewOptions") << QStringLiteral("korv::DlgOpts");
        // Folder Options is blocked by the Options policy as well as by its own.
        QTest::newRow("folder options") << int(cmd::FolderOptions) << QByteArray("DisableMenuViewOptions")
                                        << QStringLiteral("korv::DlgOpts");
        QTest::newRow("folder options, own policy") << int(cmd::FolderOptions) << QByteArray("DisableMenuToolsFolderOptions")
                                                    << QStringLiteral("korv::DlgOpts");
        QTest::newRow("system information") << int(cmd::HelpSystemInfo) << QByteArray("DisableMenuHelpSystemInfo")
                                            << QStringLiteral("korv::DlgSysInfo");
        QTest::newRow("about") << int(cmd::HelpAbout) << QByteArray("DisableMenuHelpAbout") << QStringLiteral("korv::DlgAbout");
        QTest::newRow("welcome") << int(cmd::HelpWelcome) << QByteArray("DisableMenuHelpWelcome")
                                 << QStringLiteral("korv::DlgWelcome");
    }
    void dialogsUnderPolicies()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, policy);
        QFETCH(QString, dialog);
        // The command must be recognized as the application's own before its dialog and policy are
        // checked.
        QVERIFY(m_app.IsAppCommand(command));
        QCOMPARE(modalOf(m_app, command), dialog);
        setPolicy(policy.constData());
        QCOMPARE(modalOf(m_app, command), QString());
    }

    // Folder Options opens at the Panels page; Cancel keeps that page for the next time.
    void folderOptionsShowsPanels()
    {
        QTimer::singleShot(0, [] {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            QCOMPARE(HelpIdOf(modal), 907);
            qobject_cast<QDialog *>(modal)->reject();
        });
        m_app.OnAppCommand(cmd::FolderOptions);
        // The dialog reported help id 907 and was cancelled, yet page 2 is stored, so the next
        // Options opens on that page again.
        QCOMPARE(m_app.Opts().Num(AppOpts::OptsPage), 2u);
        // Options opens again where it was left, also after Cancel.
        int reopened = 0;
        QTimer::singleShot(0, [&reopened] {
            QWidget *modal = QApplication::activeModalWidget();
            reopened = modal ? HelpIdOf(modal) : -1;
            if (modal)
                qobject_cast<QDialog *>(modal)->reject();
        });
        m_app.OnAppCommand(cmd::Options);
        QCOMPARE(reopened, 907);
    }

    // Start-up offered the tip (its "Show Tips on StartUp" is on by default); the command shows the
    // one window there is, and none while its policy is on.
    void tipOfTheDay()
    {
        QPointer<CTipDlg> atStart = m_app.TipWindow();
        QVERIFY(atStart);
        // Asking again while the window is open must reuse it rather than create a second one.
        m_app.OnAppCommand(cmd::HelpTipOfTheDay);
        QCOMPARE(m_app.TipWindow(), atStart.data());
        atStart->reject();
        // Polls until the QPointer turns null, that is, until the rejected window has been
        // destroyed.
        QTRY_VERIFY(!atStart);
        setPolicy("DisableMenuHelpTipOfTheDay");
        m_app.OnAppCommand(cmd::HelpTipOfTheDay);
        // With the policy on, the command creates no window at all.
        QVERIFY(!m_app.TipWindow());
        setPolicy(nullptr);
        m_app.OnAppCommand(cmd::HelpTipOfTheDay);
        QVERIFY(m_app.TipWindow() && m_app.TipWindow()->isVisible());
        m_app.TipWindow()->reject();
    }

    void splashToggles()
    {
        // The app was started with /nosplash by appCommandsMain, so no splash exists at first.
        QVERIFY(!m_app.Splash()); // /nosplash
        m_app.ToggleSplash();
        QVERIFY(m_app.Splash() && m_app.Splash()->isVisible());
        m_app.ToggleSplash();
        // The second toggle closes the splash; QTRY waits for the deletion that follows the close.
        QTRY_VERIFY(!m_app.Splash());
    }

    void checkForUpdatesSaysPackageManager()
    {
        m_app.OnAppCommand(cmd::HelpCheckForUpdates);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].contains(QStringLiteral("package manager")));
        setPolicy("DisableMenuHelpCheckForUpdates");
        m_app.OnAppCommand(cmd::HelpCheckForUpdates);
        // With the policy on, the command adds no further message.
        QCOMPARE(m_messages.size(), 1);
    }

    // F1 in the main window shows its page; the help window is one, and a page that cannot be
    // shown is reported.
    void helpRequests()
    {
        m_app.OnAppCommand(cmd::HelpUsersGuide);
        QVERIFY(m_app.HelpWindow());
        QCOMPARE(m_app.HelpWindow()->CurrentPage(), QStringLiteral("users-guide_welcome.htm"));
        CHelpWnd *first = m_app.HelpWindow();
        // Both ids are served by the one help window, which ends on the page for 100.
        QVERIFY(m_app.ShowHelp(924));
        QVERIFY(m_app.ShowHelp(100));
        QCOMPARE(m_app.HelpWindow(), first);
        QCOMPARE(first->CurrentPage(), QStringLiteral("users-guide_wnd-quick-editor.htm"));
        // A page that does not exist returns false and produces exactly one message naming it.
        QVERIFY(!m_app.ShowHelpPage(QStringLiteral("users-guide_missing.htm")));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].contains(QStringLiteral("users-guide_missing.htm")));
        // With the F1 policy on, the two calls below are still expected to leave the window on the
        // options dialog's page.
        setPolicy("DisableMenuHelpF1");
        m_app.ShowHelp(905);
        m_app.OnAppCommand(cmd::HelpContext);
        QCOMPARE(first->CurrentPage(), QStringLiteral("users-guide_dlg-options.htm"));
    }

    // F1 in a dialog shows the dialog's page.
    void f1InADialog()
    {
        QDialog dlg(m_app.MainFrame());
        // F1 goes to a child widget, so the test expects the page to come from the enclosing
        // dialog's object name.
        dlg.setObjectName(QStringLiteral("995"));
        auto *child = new QWidget(&dlg);
        child->setFocusPolicy(Qt::StrongFocus);
        dlg.show();
        QTest::keyClick(child, Qt::Key_F1);
        QCOMPARE(m_app.HelpWindow()->CurrentPage(), QStringLiteral("users-guide_dlg-options-external-tool.htm"));
    }

    // Ctrl+Super does nothing while its option is off, else minimizes, iconizes or closes.
    void ctrlSuperKey()
    {
        CMainFrame *frame = m_app.MainFrame();
        frame->showNormal();
        // With the option off, even EscKeyAction 0 (which closes the window further down) must
        // leave it visible and not minimized.
        m_app.Opts().opts3().Set(BoolOpts::Mask(AppOpts3::CtrlWinKeysAction), false);
        m_app.Opts().opts2().SetNum(AppOpts2::EscKeyAction, 0);
        QVERIFY(frame->RunCommand(cmd::CtrlWindowsKey));
        QCoreApplication::processEvents();
        QVERIFY(m_app.MainFrame() && frame->isVisible() && !frame->isMinimized());

        m_app.Opts().opts3().Set(BoolOpts::Mask(AppOpts3::CtrlWinKeysAction), true);
        // 1 minimizes; QTRY polls because the state may change only after the call returns.
        m_app.Opts().opts2().SetNum(AppOpts2::EscKeyAction, 1);
        frame->RunCommand(cmd::CtrlWindowsKey);
        QTRY_VERIFY(frame->isMinimized());
        frame->showNormal();

        m_app.Opts().opts2().SetNum(AppOpts2::EscKeyAction, 2);
        frame->RunCommand(cmd::CtrlWindowsKey);
        // 2 either iconizes the window or minimizes it; either outcome passes.
        QVERIFY(frame->IsIconized() || frame->isMinimized());
        frame->RestoreFromTray();

        m_app.Opts().opts2().SetNum(AppOpts2::EscKeyAction, 0);
        frame->RunCommand(cmd::CtrlWindowsKey);
        // 0 closes the main window and MainFrame() turns null. QTest runs slots in declaration
        // order, and this is the last one, so no later test needs the window.
        QTRY_VERIFY(!m_app.MainFrame());
    }
};

static int appCommandsMain(int argc, char **argv)
{
    QTemporaryDir root;
    g_commandsRoot = &root;
    // HOME and every XDG directory point inside the temporary folder, so the app's settings and
    // data stay apart from the user's and are removed afterwards.
    for (const char *sub : {"home", "config", "runtime", "state", "data"})
        QDir().mkpath(root.filePath(QString::fromLatin1(sub)));
    // Qt expects XDG_RUNTIME_DIR to be owned by the user with mode 0700 and warns otherwise.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("runtime"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root.filePath(QStringLiteral("state"))));
    // The offscreen platform lets windows be created and shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QByteArray home = QFile::encodeName(root.filePath(QStringLiteral("home")));
    QByteArray nosplash("/nosplash");
    // The app gets its own argument list: the program, the home folder and /nosplash. QTest keeps
    // the original arguments for its own options.
    char *appArgv[] = {argv[0], home.data(), nosplash.data(), nullptr};
    int appArgc = 3;
    // The policies file given here is the one setPolicy rewrites.
    KorvApp app(appArgc, appArgv, root.filePath(QStringLiteral("policies.reg")));
    TestAppCommands test(app);
    return QTest::qExec(&test, argc, argv);
}

KORV_TEST_ENTRY(appCommandsMain)
#include "test_appcommands.moc"
