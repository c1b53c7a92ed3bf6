// The main window as a whole: commands through its router, the exit checks, the notification
// area, full screen, the position lock and the layout kept across a restart.
#include "companion/msgbox.h"
#include "companion/strings.h"
#include "fakeapp.h"
#include "mainframe/cmdstatbar.h"
#include "mainframe/commands.h"
#include "mainframe/ctrlbtnwnd.h"
#include "mainframe/drivebar.h"
#include "mainframe/korvsplit.h"
#include "mainframe/mainframe.h"
#include "mainframe/mainmenu.h"
#include "mainframe/panehost.h"
#include "mainframe/panellayout.h"
#include "mainframe/runningops.h"
#include "mainframe/toolwindow.h"
#include "mainframe/trayicon.h"
#include "settings/appopts.h"
#include "testmain.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <array>
#include <csignal>

using namespace korv;
using korv::test::MsgRecorder;

namespace {

// Reports the availability fixed at construction and tracks whether it is shown; the callback
// handed to Show is dropped, so tests can only observe the icon through IsShown.
class FakeIcon : public NotificationIcon
{
public:
    explicit FakeIcon(bool available) : m_available(available) {}
    bool Available() const override { return m_available; }
    void Show(std::function<void(int)>) override { m_shown = true; }
    void Hide() override { m_shown = false; }
    bool IsShown() const override { return m_shown; }

private:
    bool m_available;
    bool m_shown = false;
};

// An editor tool window whose answer to MayClose is fixed at construction; asked counts how often
// the frame asked, which exitChecksInOrder uses to tell whether the editor's turn came at all.
class FakeEditor : public QWidget, public ToolWindow
{
public:
    explicit FakeEditor(bool mayClose) : m_mayClose(mayClose) {}
    Kind ToolKind() const override { return Kind::Editor; }
    bool MayClose() override
    {
        ++asked;
        return m_mayClose;
    }
    // Returns false for every command and every update, so it claims none of them.
    bool OnCommand(int) override { return false; }
    bool OnUpdateCommand(int, CmdState &) override { return false; }
    int asked = 0;

private:
    bool m_mayClose;
};

// An operation that works until the test lets it finish.
class GatedOperation : public RunningOperation
{
public:
    // Holds references only, so the semaphore and the flag must outlive the operation; Work blocks
    // in acquire until the test releases a permit, and Completed records whether it was invoked on
    // the application's main thread.
    GatedOperation(QSemaphore &gate, bool &completedOnMain) : m_gate(gate), m_completedOnMain(completedOnMain) {}
    void Work() override { m_gate.acquire(); }
    void Completed() override { m_completedOnMain = QThread::currentThread() == qApp->thread(); }

private:
    QSemaphore &m_gate;
    bool &m_completedOnMain;
};

// Looks up a resource string by number, so message box texts can be compared with what the frame
// should have shown.
QString text(int id)
{
    return ResStr(id);
}

// A pane that counts what the main window asks of it, and where the frame record stood when it
// was asked to save (a panel's part of that record must go out with it).
class CountingPane : public PlaceholderPane
{
public:
    using PlaceholderPane::PlaceholderPane;
    void ApplySettings() override { ++applied; }
    // Only calls with keepFocused set are counted: a call with false leaves refreshed unchanged,
    // so a count of 1 means exactly one focus-keeping refresh.
    void RefreshView(bool keepFocused) override { refreshed += keepFocused ? 1 : 0; }
    void SaveState() override { ++saved; }
    int applied = 0;
    int refreshed = 0;
    int saved = 0;
};

} // namespace

// init and cleanup give each test function a fresh store and application, so options and policies
// set in one test never reach the next.
class TestMainFrame : public QObject
{
    Q_OBJECT

private:
    // Declared before m_app because the application is built from a reference to this store.
    std::unique_ptr<test::TempStore> m_store;
    std::unique_ptr<test::FakeApp> m_app;

    // Applies the Normal show state and, by default, marks the frame ready; passing false lets a
    // test check behavior before ready, where the test rows below expect policies not to apply.
    std::unique_ptr<CMainFrame> makeFrame(bool ready = true)
    {
        auto frame = std::make_unique<CMainFrame>(*m_app);
        frame->ApplyShowState(CMainFrame::Show::Normal);
        if (ready)
            frame->SetReady();
        return frame;
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<test::TempStore>();
        m_app = std::make_unique<test::FakeApp>(*m_store);
    }

    void cleanup()
    {
        // The application goes first because it was constructed on the store and must not outlive
        // it.
        m_app.reset();
        m_store.reset();
    }

    void unhandledDisabledAndPolicyOffEnabled()
    {
        auto frame = makeFrame();
        MainMenu &menu = frame->Menu();
        // Prepare refreshes the enabled state of the actions in the given popups, so the checks
        // below read current states.
        menu.Prepare(menu.Popup(1));
        menu.Prepare(menu.Popup(5));
        // No handler for Copy yet: disabled, and running it does nothing.
        QVERIFY(!menu.Action(cmd::FileCopy)->isEnabled());
        QVERIFY(!frame->RunCommand(cmd::FileCopy));
        // Swap is switched off by the administrator: it stays enabled and does nothing.
        m_app->SetPolicies({QStringLiteral("DisableMenuPanelSwapPanels")});
        menu.Prepare(menu.Popup(5));
        QVERIFY(menu.Action(cmd::PanelSwap)->isEnabled());
        PaneHost *first = frame->PanelAt(0);
        menu.Action(cmd::PanelSwap)->trigger();
        QCOMPARE(frame->PanelAt(0), first);
        m_app->SetPolicies({});
        // With the policy cleared, the same action swaps, so panel 0 becomes the other host.
        menu.Action(cmd::PanelSwap)->trigger();
        QVERIFY(frame->PanelAt(0) != first);
        // Application commands go on to the application.
        m_app->appHandles = {cmd::ImportSettings};
        menu.Prepare(menu.Popup(3));
        QVERIFY(menu.Action(cmd::ImportSettings)->isEnabled());
        menu.Action(cmd::ImportSettings)->trigger();
        QCOMPARE(m_app->appCommands, QList<int>{cmd::ImportSettings});
    }

    void switchingPanels()
    {
        auto frame = makeFrame();
        PaneHost *a = frame->PanelAt(0);
        PaneHost *b = frame->PanelAt(1);
        QCOMPARE(frame->ActivePanel(), a);
        QVERIFY(frame->RunCommand(cmd::PanelNext));
        QCOMPARE(frame->ActivePanel(), b);
        // A click into the passive panel, once ready and with switching switched off, changes nothing.
        m_app->SetPolicies({QStringLiteral("DisableMenuPanelNext")});
        // The frame is ready here (makeFrame's default), so the policy applies and the activation
        // request from the passive panel is refused.
        Q_EMIT a->activationRequested();
        QCOMPARE(frame->ActivePanel(), b);
        m_app->SetPolicies({});
        Q_EMIT a->activationRequested();
        QCOMPARE(frame->ActivePanel(), a);

        // Maximized: Tab shows the other panel in the same place; Swap shows the other panel.
        frame->RunCommand(cmd::PanelMaximizeSplit);
        QVERIFY(!frame->Layout().IsSplit());
        QVERIFY(a->isVisible() && !b->isVisible());
        frame->RunCommand(cmd::PanelNext);
        QCOMPARE(frame->ActivePanel(), b);
        QVERIFY(b->isVisible() && !a->isVisible());
        // Swap while maximized makes a active again in the shown place; its PanelIndex of 1 shows
        // it moved to the other slot rather than b being hidden.
        frame->RunCommand(cmd::PanelSwap);
        QCOMPARE(frame->ActivePanel(), a);
        QVERIFY(a->isVisible() && !b->isVisible());
        QCOMPARE(a->PanelIndex(), 1);
        frame->RunCommand(cmd::PanelMaximizeSplit);
        QVERIFY(a->isVisible() && b->isVisible());
    }

    // The asked column uses the numbers the responder below maps: 2067 for the running-operation
    // message, 2009 for the exit question, 0 for the editor's MayClose.
    void exitChecksInOrder_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("policies");
        QTest::addColumn<bool>("operationRunning");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("restarting");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("editorAgrees");
        QTest::addColumn<bool>("mayClose");
        QTest::addColumn<QList<int>>("asked"); // message numbers, in order; 0 for the editor
        const QStringList exitOff{QStringLiteral("DisableMenuFolderExit")};
        QTest::addRow("nothing in the way") << true << QStringList() << false << false << false << IDYES << true << true << QList<int>{0};
        // The policy check comes first: even with an operation running and confirmation on, no box
        // appears and the editor is not asked.
        QTest::addRow("exit policy refuses silently") << true << exitOff << true << true << false << IDYES << true << false << QList<int>{};
        QTest::addRow("exit policy not before ready") << false << exitOff << false << false << false << IDYES << true << true << QList<int>{0};
        // The box is answered Yes, yet closing is refused and neither the exit question nor the
        // editor follows: a running operation stops the checks.
        QTest::addRow("running operation") << true << QStringList() << true << true << false << IDYES << true << false << QList<int>{2067};
        QTest::addRow("confirmation No") << true << QStringList() << false << true << false << IDNO << true << false << QList<int>{2009};
        QTest::addRow("confirmation Yes") << true << QStringList() << false << true << false << IDYES << true << true << QList<int>{2009, 0};
        // The answer would be No, but with a restart pending the exit question is skipped and only
        // the editor is asked.
        QTest::addRow("no confirmation for a restart") << true << QStringList() << false << true << true << IDNO << true << true << QList<int>{0};
        // The exit question is answered Yes, then the editor refuses, so the result is false
        // despite the user's consent.
        QTest::addRow("editor keeps its text") << true << QStringList() << false << true << false << IDYES << false << false << QList<int>{2009, 0};
    }

    void exitChecksInOrder()
    {
        QFETCH(bool, ready);
        QFETCH(QStringList, policies);
        QFETCH(bool, operationRunning);
        QFETCH(bool, confirm);
        QFETCH(bool, restarting);
        QFETCH(int, answer);
        QFETCH(bool, editorAgrees);
        QFETCH(bool, mayClose);
        QFETCH(QList<int>, asked);

        auto frame = makeFrame(ready);
        m_app->SetPolicies(policies);
        // ConfirmExit decides whether the exit question (2009) is asked at all.
        m_app->Opts().Set(BoolOpts::Mask(AppOpts::ConfirmExit), confirm);
        m_app->restarting = restarting;
        FakeEditor editor(editorAgrees);
        // The frame is given a raw pointer to the editor, which lives on this stack frame.
        frame->AddToolWindow(&editor);
        QSemaphore gate;
        bool completedOnMain = false;
        if (operationRunning)
            frame->Operations().Start(std::make_unique<GatedOperation>(gate, completedOnMain));

        QList<int> order;
        // Each box text is mapped to its number and any other text records -1, so an unexpected
        // question fails the comparison; every box gets the row's answer.
        setMsgResponder([&](const MsgRequest &r) {
            order.append(r.text == text(2067) ? 2067 : r.text.startsWith(QLatin1String("Are you sure you want to exit")) ? 2009 : -1);
            return answer;
        });
        // The editor count is sampled around CanClose and 0 is appended after it returns, so 0
        // always lands last in order.
        const int editorBefore = editor.asked;
        const bool result = frame->CanClose();
        if (editor.asked > editorBefore)
            order.append(0);
        // The responder captures order and answer by reference; it is cleared before those locals
        // go out of scope.
        setMsgResponder({});
        QCOMPARE(result, mayClose);
        QCOMPARE(order, asked);

        // Releasing a permit lets GatedOperation::Work return; QTRY polls until the operation list
        // is empty. Without an operation the release is unused and the count is already 0.
        gate.release();
        QTRY_COMPARE(frame->Operations().Count(), 0);
        if (operationRunning)
            QVERIFY(completedOnMain);
    }

    void refusedCloseKeepsTheWindow()
    {
        auto frame = makeFrame();
        QSignalSpy closed(frame.get(), &CMainFrame::closed);
        m_app->SetPolicies({QStringLiteral("DisableMenuFolderExit")});
        m_app->restarting = true;
        // With the exit policy on and a restart pending, close() is refused: no closed signal, the
        // window stays, and the fake application counts one cancelled restart.
        QVERIFY(!frame->close());
        QCOMPARE(closed.size(), 0);
        QCOMPARE(m_app->cancelledRestarts, 1);
        QVERIFY(frame->isVisible());
    }

    void trayExitRunsTheChecksFirst()
    {
        auto frame = makeFrame();
        frame->SetNotificationIcon(std::make_unique<FakeIcon>(true));
        QSignalSpy closed(frame.get(), &CMainFrame::closed);
        frame->RunCommand(cmd::Iconize);
        // QTRY polls because the iconized state is reached only after events are processed.
        QTRY_VERIFY(frame->IsIconized());
        QVERIFY(!frame->isVisible());

        // Closing is refused: the window stays in the notification area, and its icon with it.
        m_app->SetPolicies({QStringLiteral("DisableMenuFolderExit")});
        frame->RunCommand(cmd::TrayExit);
        QCOMPARE(closed.size(), 0);
        QVERIFY(frame->IsIconized());

        // With the exit question, the window comes back so the question is seen; No keeps it.
        m_app->SetPolicies({});
        m_app->Opts().Set(BoolOpts::Mask(AppOpts::ConfirmExit), true);
        {
            // MsgRecorder answers IDNO to each box and keeps its text until the end of this scope.
            MsgRecorder boxes(IDNO);
            frame->RunCommand(cmd::TrayExit);
            QCOMPARE(boxes.texts.size(), 1);
        }
        QCOMPARE(closed.size(), 0);
        // After the No answer the window is no longer iconized and is visible, since it was
        // brought back to ask the question.
        QVERIFY(!frame->IsIconized());
        QVERIFY(frame->isVisible());

        // Closing goes ahead: only now does the icon go.
        m_app->Opts().Set(BoolOpts::Mask(AppOpts::ConfirmExit), false);
        // Iconized again because the previous step restored the window; closed then rises from 0
        // to 1 and the iconized state ends.
        frame->RunCommand(cmd::Iconize);
        QTRY_VERIFY(frame->IsIconized());
        frame->RunCommand(cmd::TrayExit);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!frame->IsIconized());
    }

    void iconizeWithoutNotificationArea()
    {
        auto frame = makeFrame();
        frame->SetNotificationIcon(std::make_unique<FakeIcon>(false));
        frame->RunCommand(cmd::TrayIconize);
        // Never hidden without a way back: minimized instead.
        QVERIFY(!frame->IsIconized());
        QVERIFY(frame->isVisible());
        QVERIFY(frame->isMinimized());

        // BringToFront undoes the minimize before the second half.
        frame->BringToFront();
        frame->SetNotificationIcon(std::make_unique<FakeIcon>(true));
        m_app->SetPolicies({QStringLiteral("DisableMenuViewIconize")});
        // The icon is now available, but with the iconize policy on the command leaves the window
        // visible and not iconized.
        frame->RunCommand(cmd::TrayIconize);
        QVERIFY(!frame->IsIconized());
        QVERIFY(frame->isVisible());
    }

    void minimizeAndCloseGoToTheNotificationArea()
    {
        auto frame = makeFrame();
        frame->SetNotificationIcon(std::make_unique<FakeIcon>(true));
        QSignalSpy closed(frame.get(), &CMainFrame::closed);
        frame->showMinimized();
        // qWait gives the minimize time to be processed; IconizeOnMinimize is not yet set, so the
        // window only minimizes.
        QTest::qWait(20);
        QVERIFY(!frame->IsIconized()); // only when asked for
        frame->BringToFront();

        m_app->Opts().Set(BoolOpts::Mask(AppOpts::IconizeOnMinimize), true);
        frame->showMinimized();
        QTRY_VERIFY(frame->IsIconized());
        QVERIFY(!frame->isVisible());
        frame->RunCommand(cmd::TrayRestore);
        QVERIFY(frame->isVisible() && !frame->isMinimized());
        // Iconizing switched off: minimizing still minimizes.
        m_app->SetPolicies({QStringLiteral("DisableMenuViewIconize")});
        frame->showMinimized();
        QTest::qWait(20);
        QVERIFY(frame->isMinimized());
        QVERIFY(!frame->IsIconized());
        m_app->SetPolicies({});
        frame->BringToFront();

        // The window system's Close, with the option on, iconizes rather than closes.
        m_app->Opts().Set(BoolOpts::Mask(AppOpts::IconizeOnClose), true);
        // (A close event sent to the native window reaches the widget as the window system's own.)
        QCloseEvent byWindowSystem;
        QApplication::sendEvent(frame->windowHandle(), &byWindowSystem);
        // The close event is left unaccepted, so the window stays open and goes to the
        // notification area instead.
        QVERIFY(!byWindowSystem.isAccepted());
        QVERIFY(frame->IsIconized());
        QCOMPARE(closed.size(), 0);
        // Our own Exit closes.
        frame->RunCommand(cmd::AppExit);
        QCOMPARE(closed.size(), 1);
    }

    void fullScreen()
    {
        auto frame = makeFrame();
        {
            // IDOK answers the one-time full-screen hint, whose text is checked right after
            // entering full screen.
            MsgRecorder boxes(IDOK);
            frame->RunCommand(cmd::FullScreen);
            QVERIFY(frame->IsFullScreen());
            QVERIFY(frame->isFullScreen());
            QVERIFY(!frame->menuBar()->isVisible());
            QCOMPARE(boxes.texts, QStringList{text(2075)});
            // Maximize/Restore does nothing in full screen.
            frame->RunCommand(cmd::MaximizeRestore);
            QVERIFY(frame->isFullScreen());
            frame->RunCommand(cmd::FullScreen);
            QVERIFY(!frame->IsFullScreen());
            QVERIFY(frame->menuBar()->isVisible());
            // Entering full screen a second time shows no hint, so the recorded count stays at 1.
            frame->RunCommand(cmd::FullScreen);
            QCOMPARE(boxes.texts.size(), 1); // the hint comes once
        }
        // With LockPositionMainFrame the FullScreen command is refused, so the frame stays in full
        // screen.
        m_app->SetPolicies({QStringLiteral("LockPositionMainFrame")});
        frame->RunCommand(cmd::FullScreen);
        QVERIFY(frame->IsFullScreen()); // refused both ways
        m_app->SetPolicies({});
        // Closing in full screen stores it off: the next start is not in full screen.
        QVERIFY(frame->close());
        FrameOpts stored;
        stored.Load();
        QVERIFY(!stored.IsOn(FrameOpts::FullScreen));
    }

    void fullScreenHintSuppressed()
    {
        // The DontShowAgain number is set to the full-screen hint flag before the frame is built,
        // so the hint box never appears.
        m_app->Opts().SetNum(AppOpts::DontShowAgain, AppOpts::kDsaFullScreenHint);
        auto frame = makeFrame();
        MsgRecorder boxes(IDOK);
        frame->RunCommand(cmd::FullScreen);
        QVERIFY(frame->IsFullScreen());
        QVERIFY(boxes.texts.isEmpty());
    }

    void terminateStoresEverything()
    {
        auto frame = makeFrame();
        // A horizontal split is stored as SideBySide off, which the last check reads back.
        frame->RunCommand(cmd::PanelSplitHorizontally);
        {
            MsgRecorder boxes(IDOK);
            frame->RunCommand(cmd::FullScreen);
        }
        // 21 is only a value to look for in the store; it is set after the frame exists so only a
        // save made on termination can store it.
        m_app->Opts().SetNum(AppOpts::MRVF_HistSize, 21);
        ::raise(SIGTERM);
        // Loads a new AppOpts on each call, so every poll reads the store rather than the options
        // in memory.
        auto storedHistSize = [] {
            AppOpts o;
            o.Load();
            return o.Num(AppOpts::MRVF_HistSize);
        };
        QTRY_COMPARE(storedHistSize(), 21u);
        FrameOpts stored;
        stored.Load();
        // The session's own end keeps full screen for the next start.
        QVERIFY(stored.IsOn(FrameOpts::FullScreen));
        QVERIFY(!stored.IsOn(FrameOpts::SideBySide));
    }

    void panelsFollowRefreshAllAndClosing()
    {
        std::array<CountingPane *, 2> panes{};
        // The factory is called for indices 0 and 1 and creates each pane with the frame's widget
        // as parent; the array keeps raw pointers for counting.
        CMainFrame frame(*m_app, [&](int index, QWidget *parent) {
            panes[size_t(index)] = new CountingPane(parent);
            return panes[size_t(index)];
        });
        frame.ApplyShowState(CMainFrame::Show::Normal);
        frame.SetReady();
        // RefreshAll is expected to apply settings once and refresh with focus kept once on each
        // pane, and to save nothing.
        QVERIFY(frame.RunCommand(cmd::RefreshAll));
        for (CountingPane *p : panes) {
            QCOMPARE(p->applied, 1);
            QCOMPARE(p->refreshed, 1);
            QCOMPARE(p->saved, 0);
        }
        m_app->SetPolicies({QStringLiteral("DisableMenuViewRefreshAll")});
        // With the policy on, RefreshAll does nothing: applied stays at 1.
        frame.RunCommand(cmd::RefreshAll);
        QCOMPARE(panes[0]->applied, 1);
        m_app->SetPolicies({});
        // Closing asks each pane to save its state exactly once.
        QVERIFY(frame.close());
        for (CountingPane *p : panes)
            QCOMPARE(p->saved, 1);
    }

    // Refresh (38510) refreshes the active panel unless its policy is on once the window is
    // ready; Shift+F5 (32809) refreshes the passive one.
    void panelRefreshCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("policies");
        QTest::addColumn<int>("activeRefreshed");
        QTest::addColumn<int>("passiveRefreshed");
        const QStringList refreshOff{QStringLiteral("DisableMenuPanelRefresh")};
        QTest::newRow("refresh") << int(cmd::PanelRefresh) << true << QStringList() << 1 << 0;
        QTest::newRow("refresh switched off") << int(cmd::PanelRefresh) << true << refreshOff << 0 << 0;
        // Before ready the policy is not applied, so the active panel is refreshed even with
        // refreshOff set.
        QTest::newRow("refresh before ready") << int(cmd::PanelRefresh) << false << refreshOff << 1 << 0;
        // refreshOff covers only the active-panel command: the passive panel is still refreshed.
        QTest::newRow("refresh passive") << int(cmd::RefreshPassive) << true << refreshOff << 0 << 1;
    }
    void panelRefreshCommands()
    {
        QFETCH(int, command);
        QFETCH(bool, ready);
        QFETCH(QStringList, policies);
        QFETCH(int, activeRefreshed);
        QFETCH(int, passiveRefreshed);
        std::array<CountingPane *, 2> panes{};
        CMainFrame frame(*m_app, [&](int index, QWidget *parent) {
            panes[size_t(index)] = new CountingPane(parent);
            return panes[size_t(index)];
        });
        frame.ApplyShowState(CMainFrame::Show::Normal);
        if (ready)
            frame.SetReady();
        m_app->SetPolicies(policies);
        // Every row expects the command enabled, including the switched-off one, so a policy-off
        // command stays enabled and simply does nothing.
        QCOMPARE(frame.Router().Update(command).enabled, true);
        QVERIFY(frame.RunCommand(command));
        // The casts hold because every panel was created by the factory above.
        QCOMPARE(static_cast<CountingPane *>(frame.ActivePanel())->refreshed, activeRefreshed);
        QCOMPARE(static_cast<CountingPane *>(frame.PassivePanel())->refreshed, passiveRefreshed);
        m_app->SetPolicies({});
    }

    void layoutSurvivesRestart()
    {
        QRect geometry;
        {
            auto frame = makeFrame();
            frame->setGeometry(QRect(50, 60, 900, 600));
            frame->RunCommand(cmd::PanelSplitHorizontally);
            frame->RunCommand(cmd::PanelNext);
            frame->RunCommand(cmd::PanelMaximizeSplit);
            // The geometry is read after the layout commands, so the comparison after restart uses
            // the value the frame had when it closed.
            geometry = frame->geometry();
            QVERIFY(frame->close());
        }
        auto frame = makeFrame();
        // Panel 1 was made active with PanelNext before closing; active pane, maximized state and
        // horizontal split all come back.
        QCOMPARE(frame->ActivePane(), 1);
        QVERIFY(!frame->Layout().IsSplit());
        QVERIFY(!frame->Opts().IsOn(FrameOpts::SideBySide));
        QVERIFY(frame->ActivePanel()->isVisible());
        QVERIFY(!frame->PassivePanel()->isVisible());
        QCOMPARE(frame->geometry(), geometry);
        frame->RunCommand(cmd::PanelMaximizeSplit);
        QVERIFY(frame->Layout().IsSplit());
        // A horizontal split corresponds to Qt::Vertical splitter orientation, where Qt stacks the
        // panels top to bottom.
        QCOMPARE(frame->Layout().Splitter()->orientation(), Qt::Vertical);
    }

    void barsLockedInPlace()
    {
        {
            auto frame = makeFrame();
            // The toolbar is found by its object name; the same name is used after the restart.
            auto *bar = frame->findChild<QToolBar *>(QStringLiteral("Toolbar"));
            QVERIFY(bar);
            bar->addAction(QStringLiteral("x"));
            bar->show();
            QVERIFY(frame->close()); // the bar layout is saved with the bar at the top
        }
        auto frame = makeFrame();
        auto *bar = frame->findChild<QToolBar *>(QStringLiteral("Toolbar"));
        QCOMPARE(frame->toolBarArea(bar), Qt::TopToolBarArea);
        QVERIFY(bar->isVisible());
        // addToolBar with an existing bar moves it to the new area.
        frame->addToolBar(Qt::LeftToolBarArea, bar);
        QTest::qWait(20);
        QCOMPARE(frame->toolBarArea(bar), Qt::LeftToolBarArea);
        m_app->SetPolicies({QStringLiteral("LockPositionMainToolbar")});
        frame->addToolBar(Qt::BottomToolBarArea, bar);
        // Under the lock the bar returns to the top, the place saved at the last close, not the
        // left where it was last moved; QTRY polls because it moves back later.
        QTRY_COMPARE(frame->toolBarArea(bar), Qt::TopToolBarArea);
    }

    void positionLock()
    {
        auto frame = makeFrame();
        const QRect start = frame->geometry();
        m_app->SetPolicies({QStringLiteral("LockPositionMainFrame")});
        // Under the lock the move is undone and the geometry returns to start; QTRY polls because
        // the undo is asynchronous.
        frame->move(start.topLeft() + QPoint(40, 30));
        QTRY_COMPARE(frame->geometry(), start);
        frame->showMaximized();
        QTRY_VERIFY(!frame->isMaximized());
        // The refusal does not turn into a tug of war with itself.
        QTest::qWait(20);
        QVERIFY(!frame->isMaximized());
        QCOMPARE(frame->geometry(), start);
        m_app->SetPolicies({});
        // With the policy cleared the move sticks.
        const QPoint moved = frame->pos() + QPoint(40, 30);
        frame->move(moved);
        QTest::qWait(20);
        QCOMPARE(frame->pos(), moved);
    }

    void titleAndFonts()
    {
        auto frame = makeFrame();
        frame->SetPaneFolder(0, QStringLiteral("/srv/projects"));
        // Until ShowActiveFolderInTitle is on, the title ends with the application name;
        // afterwards it ends with the last component of panel 0's folder.
        QCOMPARE(frame->windowTitle().endsWith(QLatin1String("Korvane")), true);
        m_app->Opts().opts3().Set(BoolOpts::Mask(AppOpts3::ShowActiveFolderInTitle), true);
        frame->ApplySettings();
        QVERIFY(frame->windowTitle().endsWith(QLatin1String("projects")));

        CmdState state;
        // OnUpdateCommand returns true when the frame handles the command; no custom font is
        // stored yet, so FontSystem is checked.
        QVERIFY(frame->OnUpdateCommand(cmd::FontSystem, state));
        QVERIFY(state.checked);
        QFont big;
        big.setPointSize(23);
        frame->Opts().SetStr(FrameOpts::Font, big.toString());
        frame->Opts().SetNum(FrameOpts::BkgColor, 0x00FF0000u); // blue, as 0x00BBGGRR
        frame->ApplySettings();
        QCOMPARE(frame->ActivePanel()->ViewWidget()->font().pointSize(), 23);
        // 0x00FF0000 in 0x00BBGGRR order has blue at 0xFF and red and green at 0, which the view's
        // Base color shows as QColor(0, 0, 255).
        QCOMPARE(frame->ActivePanel()->ViewWidget()->palette().color(QPalette::Base), QColor(0, 0, 255));
        state = {};
        frame->OnUpdateCommand(cmd::FontCustom, state);
        QVERIFY(state.checked);
        frame->RunCommand(cmd::FontSystem);
        // FontSystem empties the stored font string and BkgColorSystem writes the number checked
        // below; the passive panel falls back to the default point size.
        frame->RunCommand(cmd::BkgColorSystem);
        QVERIFY(frame->Opts().Str(FrameOpts::Font).isEmpty());
        QCOMPARE(frame->Opts().Num(FrameOpts::BkgColor), 0x0FFFFFFFu);
        QCOMPARE(frame->PassivePanel()->ViewWidget()->font().pointSize(), QFont().pointSize());
    }

    // Settings changed elsewhere: under a wait cursor the status bar, the drive bars and the tool
    // windows take them again; Refresh All follows once the caller is done.
    void reapplySettings()
    {
        std::array<CountingPane *, 2> panes{};
        CMainFrame frame(*m_app, [&](int index, QWidget *parent) {
            panes[size_t(index)] = new CountingPane(parent);
            return panes[size_t(index)];
        });
        frame.ApplyShowState(CMainFrame::Show::Normal);
        frame.SetReady();
        // Records the override cursor's shape each time settings are applied, or -1 when no
        // override cursor is set.
        struct SettingsEditor : FakeEditor
        {
            using FakeEditor::FakeEditor;
            void ApplySettings() override
            {
                const QCursor *cursor = QGuiApplication::overrideCursor();
                cursorShapes.append(cursor ? int(cursor->shape()) : -1);
            }
            QList<int> cursorShapes;
        } editor(true);
        frame.AddToolWindow(&editor);
        auto *driveBar = frame.findChild<DriveBar *>(QStringLiteral("DriveBar"));
        QVERIFY(driveBar);
        // The starting values are read and then inverted, so the checks see a change whichever way
        // the store started.
        const bool bold = driveBar->LabelFont().bold();
        const bool date = frame.StatBar()->PaneIds().contains(CmdStatBar::PaneDate);

        AppOpts &opts = m_app->Opts();
        opts.opts2().Set(BoolOpts::Mask(AppOpts2::DriveBarDisplayToggle), !bold);
        opts.Set(BoolOpts::Mask(AppOpts::IndicatorDate), !date);
        frame.ApplySettings();
        QCOMPARE(driveBar->LabelFont().bold(), !bold);
        QCOMPARE(frame.StatBar()->PaneIds().contains(CmdStatBar::PaneDate), !date);
        // The editor applied settings exactly once, under the wait cursor, and the cursor is gone
        // once ApplySettings returns.
        QCOMPARE(editor.cursorShapes, QList<int>{int(Qt::WaitCursor)});
        QVERIFY(!QGuiApplication::overrideCursor());
        // Right after ApplySettings the panes are untouched; QTRY waits for the Refresh All that
        // follows, which applies settings to both.
        QCOMPARE(panes[0]->applied, 0);
        QTRY_COMPARE(panes[0]->applied, 1);
        QCOMPARE(panes[1]->applied, 1);
    }

    // The caption buttons sit at the right end of the menu bar; each splits the panels its way,
    // under its own policy, and their images follow the screen's resolution.
    void captionButtons()
    {
        auto frame = makeFrame();
        CCtrlBtnWnd *buttons = frame->CaptionButtons();
        QVERIFY(buttons);
        QCOMPARE(frame->menuBar()->cornerWidget(Qt::TopRightCorner), buttons);
        QToolButton *vertical = buttons->Button(38508);
        QToolButton *horizontal = buttons->Button(38507);
        QVERIFY(vertical && horizontal);
        QCOMPARE(horizontal->toolTip(), QStringLiteral("Split horizontally"));
        QVERIFY(vertical->isEnabled() && horizontal->isEnabled());

        // Which button changes the orientation depends on the starting layout, so the test works
        // with either stored orientation.
        const bool startedVertical = frame->Layout().IsVertical();
        QToolButton *other = startedVertical ? horizontal : vertical;
        QToolButton *same = startedVertical ? vertical : horizontal;
        // The policy switches off the other button's split direction, so its click leaves the
        // orientation unchanged.
        m_app->SetPolicies({startedVertical ? QStringLiteral("DisableMenuPanelSplitHorizontally")
                                            : QStringLiteral("DisableMenuPanelSplitVertically")});
        other->click();
        QTest::qWait(20);
        QCOMPARE(frame->Layout().IsVertical(), startedVertical);
        m_app->SetPolicies({});
        other->click();
        QTRY_COMPARE(frame->Layout().IsVertical(), !startedVertical);
        // After maximizing, clicking the button for the current orientation splits again with that
        // orientation.
        frame->Layout().Maximize(frame->ActivePanel());
        same->click();
        QTRY_VERIFY(frame->Layout().IsSplit());
        QCOMPARE(frame->Layout().IsVertical(), startedVertical);

        // 96 gives 16, while 120 and 191 both give 24; 192 already gives 32, so the boundary value
        // lands on the larger size.
        QCOMPARE(CCtrlBtnWnd::ImageSizeFor(96), 16);
        QCOMPARE(CCtrlBtnWnd::ImageSizeFor(120), 24);
        QCOMPARE(CCtrlBtnWnd::ImageSizeFor(191), 24);
        QCOMPARE(CCtrlBtnWnd::ImageSizeFor(192), 32);
    }

    void diskUsageAndNetworkTools()
    {
        QTemporaryDir bin;
        const QByteArray oldPath = qgetenv("PATH");
        // PATH is replaced with the empty temporary directory so no external tool is found; it is
        // restored at the end.
        qputenv("PATH", QFile::encodeName(bin.path()));
        auto frame = makeFrame();
        frame->SetPaneFolder(0, bin.path());
        {
            // Nothing installed: the user is told, nothing starts.
            MsgRecorder boxes(IDOK);
            QVERIFY(frame->RunCommand(cmd::DiskUsage));
            QVERIFY(frame->RunCommand(cmd::MapNetworkDrive));
            QVERIFY(frame->RunCommand(cmd::DisconnectNetworkDrive));
            // DiskUsage shows message 2066 once, and each network-drive command shows message
            // 9403.
            QCOMPARE(boxes.texts, (QStringList{text(2066), text(9403), text(9403)}));
        }
        // A disk-usage program of the desktop is given the active panel's folder.
        QFile tool(bin.filePath(QStringLiteral("filelight")));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        // The script writes its first argument, without a newline, to its own path plus .out, so
        // the test can read what the frame passed.
        tool.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.out\"\n");
        tool.close();
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        {
            MsgRecorder boxes(IDOK);
            frame->RunCommand(cmd::DiskUsage);
            QVERIFY(boxes.texts.isEmpty());
        }
        QFile out(tool.fileName() + QStringLiteral(".out"));
        // QTRY polls because the program runs as a separate process and writes its file later.
        QTRY_VERIFY(out.size() > 0);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(out.readAll()), bin.path());
        qputenv("PATH", oldPath);
    }

    void restartAndZipItems()
    {
        auto frame = makeFrame();
        CmdState state;
        QVERIFY(frame->OnUpdateCommand(cmd::RestartElevated, state));
        // The update handler sets a text starting with the Restart as caption.
        QVERIFY(state.text && state.text->startsWith(QLatin1String("&Restart as")));
        frame->RunCommand(cmd::RestartElevated);
        QCOMPARE(m_app->restartRequests.size(), 1);
        m_app->SetPolicies({QStringLiteral("DisableMenuToolsRestartElevated"), QStringLiteral("DisableMenuToolsRestartRestricted")});
        // With both restart policies on, the command adds no request: the count stays at 1.
        frame->RunCommand(cmd::RestartElevated);
        QCOMPARE(m_app->restartRequests.size(), 1);
        state = {};
        // The zip-folders command is handled by the frame but reported disabled.
        QVERIFY(frame->OnUpdateCommand(cmd::EnableZipFolders, state));
        QVERIFY(!state.enabled);
    }
};

KORV_TEST_MAIN(TestMainFrame)
#include "test_mainframe.moc"
