// The application object in this process: start-up, the messages a running instance answers, and
// closing. One KorvApp per process, so the whole file is one scenario in order.
#include "app/korvapp.h"
#include "companion/instance.h"
#include "companion/msgbox.h"
#include "companion/regkey.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "testmain.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace korv;

namespace {
// Points at the QTemporaryDir in korvAppMain, which lives through qExec; folder() builds paths
// under it.
QTemporaryDir *g_appRoot = nullptr;
QString folder(const char *name) { return g_appRoot->filePath(QString::fromLatin1(name)); }
} // namespace

class TestKorvApp : public QObject
{
    Q_OBJECT

public:
    // The app is built in korvAppMain before QTest runs, because only one KorvApp may exist per
    // process.
    explicit TestKorvApp(KorvApp &app) : m_app(app) {}

private:
    KorvApp &m_app;
    // A second AppInstance in this process that sends messages to the app as another instance
    // would.
    std::unique_ptr<AppInstance> m_peer;

    // Sends msg to the app's instance id with a limit of 2000 and returns the reply, or -1 when
    // send yields no value.
    qint64 send(const InstanceMessage &msg)
    {
        return m_peer->send(m_app.property("instanceId").toLongLong(), msg, 2000).value_or(-1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // InitInstance must succeed and leave a ready main frame before any message is sent.
        QVERIFY(m_app.InitInstance());
        QVERIFY(m_app.MainFrame());
        QVERIFY(m_app.MainFrame()->IsReady());
        // The peer must see exactly one running instance, the app; its id is stored as a property
        // for send().
        m_peer = std::make_unique<AppInstance>(qint64(0x7FFF0001));
        QCOMPARE(m_peer->runningInstances().size(), 1);
        m_app.setProperty("instanceId", m_peer->runningInstances().first());
    }

    void startupFoldersFromCommandLine()
    {
        // The single argument "a,b" from korvAppMain filled both panels.
        QCOMPARE(m_app.MainFrame()->PaneFolder(0), folder("a"));
        QCOMPARE(m_app.MainFrame()->PaneFolder(1), folder("b"));
    }

    void answersIdentification()
    {
        // The korvane form answers kKorvaneIdentification; the pellamor form answers 1 only for
        // kProductNumber and 0 for any other number.
        QCOMPARE(send(InstanceMessage::korvane(KorvaneMsgCode::Identify)), kKorvaneIdentification);
        QCOMPARE(send(InstanceMessage::pellamor(PellamorMsgCode::Identify, kProductNumber)), 1);
        QCOMPARE(send(InstanceMessage::pellamor(PellamorMsgCode::Identify, 12345)), 0);
    }

    void forwardedCommandLineOpensFolders()
    {
        // A quoted line of the kind a second instance forwards: /path names the first panel and
        // /maximize the show state.
        const QString line = QStringLiteral("\"/path,%1\" \"/maximize\"").arg(folder("c"));
        QCOMPARE(m_peer->sendCopyData(m_app.property("instanceId").toLongLong(), CopyDataForm::CommandLine,
                                      copyDataFromCommandLine(line)),
                 std::optional<qint64>(1));
        QCOMPARE(m_app.MainFrame()->PaneFolder(0), folder("c"));
        // The second panel keeps its folder: a forwarded line names only what it names.
        QCOMPARE(m_app.MainFrame()->PaneFolder(1), folder("b"));
        QCOMPARE(int(m_app.Startup().show), int(ShowState::Maximized));
    }

    void pendingFolderTakenByCode12()
    {
        // The pending folder is one-shot: at first nothing is pending, then a copy-data message
        // sets it, one request takes it, and then it is gone.
        QCOMPARE(send(InstanceMessage::korvane(KorvaneMsgCode::ApplyPendingFolder)), 0); // nothing pending
        QByteArray utf16;
        const QString path = folder("d");
        // The folder is sent as UTF-16 code units of two bytes each, followed by two zero bytes
        // that end the string.
        utf16.append(reinterpret_cast<const char *>(path.utf16()), path.size() * 2);
        utf16.append(2, '\0');
        QCOMPARE(m_peer->sendCopyData(m_app.property("instanceId").toLongLong(), 42, utf16), std::optional<qint64>(1));
        QCOMPARE(send(InstanceMessage::korvane(KorvaneMsgCode::ApplyPendingFolder)), 1);
        // Taking the pending folder sets the active panel's folder.
        QCOMPARE(m_app.MainFrame()->PaneFolder(m_app.MainFrame()->ActivePane()), folder("d"));
        QCOMPARE(send(InstanceMessage::korvane(KorvaneMsgCode::ApplyPendingFolder)), 0); // released
    }

    void reloadsSettingsWrittenByAnother()
    {
        // ConfirmExit starts off. A separate AppOpts then writes it on and syncs the store, and
        // ReloadSettings, carrying the peer's id, makes the app read it back.
        QVERIFY(!m_app.Opts().IsOn(AppOpts::ConfirmExit));
        AppOpts other;
        other.Load();
        other.Set(BoolOpts::Mask(AppOpts::ConfirmExit), true);
        other.Store();
        RegStore::sync();
        QCOMPARE(send(InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings, m_peer->id())), 0);
        QVERIFY(m_app.Opts().IsOn(AppOpts::ConfirmExit));
    }

    void refusedCloseDisarmsRestart()
    {
        // The exit policy refuses even a restart's close; the restart must not stay armed for a
        // later, ordinary exit.
        QFile policies(folder("policies.reg"));
        // Writes a policy file forbidding exit, at the path handed to the KorvApp constructor.
        QVERIFY(policies.open(QIODevice::WriteOnly));
        policies.write("REGEDIT4\n\n[Policies]\n\"DisableMenuFolderExit\"=dword:00000001\n");
        policies.close();
        // The restart is armed at first; QTRY_VERIFY lets the event loop run the refused close
        // that disarms it.
        QVERIFY(m_app.RequestRestart(QStringLiteral("Restart"), false));
        QVERIFY(m_app.IsRestarting());
        QTRY_VERIFY(!m_app.IsRestarting());
        QVERIFY(m_app.MainFrame());
        // No restart keyword is left behind for a later exit.
        QCOMPARE(m_app.RestartKeyword(), QString());
        // Removing the file lifts the policy for the tests that close the app later.
        QVERIFY(policies.remove());
    }

    void exitConfirmationRefused()
    {
        int asked = 0;
        // The responder stands in for message boxes: it counts each call, answers No to the exit
        // question and OK otherwise.
        setMsgResponder([&](const MsgRequest &r) {
            ++asked;
            return r.text.contains(QStringLiteral("exit")) ? IDNO : IDOK;
        });
        QVERIFY(m_app.Opts().IsOn(AppOpts::ConfirmExit));
        // MayClose asks the user once and returns 0 when refused.
        QCOMPARE(send(InstanceMessage::pellamor(PellamorMsgCode::MayClose, kProductNumber)), 0);
        QCOMPARE(asked, 1);
        // Closing the frame directly asks again, is refused, and the frame survives.
        QVERIFY(!m_app.MainFrame()->close());
        QCOMPARE(asked, 2);
        QVERIFY(m_app.MainFrame());
        // Clearing the responder restores normal message boxes for the tests that follow.
        setMsgResponder({});
    }

    void unhideMessages()
    {
        // Sets two don't-show-again bits: refusing the unhide question keeps their value 3, and
        // accepting it clears them to 0.
        m_app.Opts().SetNum(AppOpts::DontShowAgain, AppOpts::kDsaFullScreenHint | AppOpts::kDsaFileOpVirtualHint);
        int answer = IDNO;
        setMsgResponder([&](const MsgRequest &) { return answer; });
        m_app.OnAppCommand(cmd::UnhideMessages);
        QCOMPARE(m_app.Opts().Num(AppOpts::DontShowAgain), 3u);
        answer = IDYES;
        m_app.OnAppCommand(cmd::UnhideMessages);
        QCOMPARE(m_app.Opts().Num(AppOpts::DontShowAgain), 0u);
        setMsgResponder({});
    }

    void closeStoresSettings()
    {
        // ConfirmExit is turned off so the close is not asked; the history size of 33 is a marker
        // to find in the stored settings.
        m_app.Opts().Set(BoolOpts::Mask(AppOpts::ConfirmExit), false);
        m_app.Opts().SetNum(AppOpts::MRVF_HistSize, 33);
        // QPointer becomes null once the frame is deleted, which QTRY_VERIFY waits for.
        QPointer<CMainFrame> frame = m_app.MainFrame();
        QCOMPARE(send(InstanceMessage::pellamor(PellamorMsgCode::Close, kProductNumber)), 0);
        QTRY_VERIFY(frame.isNull());
        // After ExitInstance returns 0, a fresh AppOpts must read the marker back.
        QCOMPARE(m_app.ExitInstance(), 0);
        AppOpts stored;
        stored.Load();
        QCOMPARE(stored.Num(AppOpts::MRVF_HistSize), 33u);
    }
};

static int korvAppMain(int argc, char **argv)
{
    // The temporary tree lives on this frame so that it outlasts qExec.
    QTemporaryDir root;
    g_appRoot = &root;
    for (const char *sub : {"home", "config", "runtime", "state", "a", "b", "c", "d"})
        QDir().mkpath(root.filePath(QString::fromLatin1(sub)));
    // Restricts the runtime folder to its owner, as is required of XDG_RUNTIME_DIR.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Every location is redirected into the tree before KorvApp exists, and the offscreen platform
    // needs no display.
    qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("runtime"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root.filePath(QStringLiteral("state"))));
    qputenv("QT_QPA_PLATFORM", "offscreen");

    // The app gets its own argv, one argument naming folders a and b plus /nosplash; the test's
    // argv goes only to qExec.
    const QByteArray arg = QFile::encodeName(folder("a") + QLatin1Char(',') + folder("b"));
    QByteArray nosplash("/nosplash");
    // argv ends with a null pointer, and arg and nosplash own the bytes for as long as app exists.
    char *appArgv[] = {argv[0], const_cast<char *>(arg.constData()), nosplash.data(), nullptr};
    int appArgc = 3;
    KorvApp app(appArgc, appArgv, root.filePath(QStringLiteral("policies.reg")));
    TestKorvApp test(app);
    return QTest::qExec(&test, argc, argv);
}

KORV_TEST_ENTRY(korvAppMain)
#include "test_korvapp.moc"
