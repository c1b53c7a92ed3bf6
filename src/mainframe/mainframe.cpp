#include "mainframe/mainframe.h"

#include "companion/msgbox.h"
#include "companion/policies.h"
#include "mainframe/appicon.h"
#include "mainframe/appservices.h"
#include "mainframe/cmdstatbar.h"
#include "mainframe/commands.h"
#include "mainframe/ctrlbtnwnd.h"
#include "mainframe/drivebar.h"
#include "mainframe/drivebarcmds.h"
#include "mainframe/keydispatch.h"
#include "mainframe/korvsplit.h"
#include "mainframe/log.h"
#include "mainframe/mainmenu.h"
#include "mainframe/maintbar.h"
#include "mainframe/panehost.h"
#include "mainframe/panellayout.h"
#include "mainframe/placement.h"
#include "mainframe/promptctl.h"
#include "mainframe/runningops.h"
#include "mainframe/strids.h"
#include "mainframe/toolcmds.h"
#include "mainframe/toolwindow.h"
#include "mainframe/trayicon.h"
#include "settings/appopts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <unistd.h>

namespace korv {

namespace {

// The main window's own application-level target: what the application object takes.
class AppTarget : public CmdTarget
{
public:
    explicit AppTarget(AppServices &app) : m_app(app) {}
    bool OnCommand(int id) override { return m_app.IsAppCommand(id) && m_app.OnAppCommand(id); }
    bool OnUpdateCommand(int id, CmdState &) override { return m_app.IsAppCommand(id); }

private:
    AppServices &m_app;
};

} // namespace

CMainFrame::CMainFrame(AppServices &app, PaneFactory paneFactory)
    : m_app(app)
    , m_paneFactory(std::move(paneFactory))
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowIcon(AppIcon());

    // The layout record; full screen is entered again by the window itself, so the stored bit only
    // says that it was on.
    m_frameOpts.Load();
    m_startFullScreen = m_frameOpts.IsOn(FrameOpts::FullScreen);
    m_frameOpts.Set(BoolOpts::Mask(FrameOpts::FullScreen), false);
    const bool storedSplit = m_frameOpts.IsOn(FrameOpts::Split);
    const bool storedSecondActive = m_frameOpts.IsOn(FrameOpts::SecondPanelActive);

    m_operations = new RunningOperations(this);
    m_tray = std::make_unique<SystemNotificationIcon>(windowIcon(), QStringLiteral("Korvane"));
    m_tools = std::make_unique<ToolCommands>(*this);

    // The router: the prompt (once it exists), the active panel, tool windows, this window, the
    // application.
    m_router.SetActivePanel([this]() -> CmdTarget * { return m_active; });
    m_router.SetToolWindows([this] {
        QList<CmdTarget *> out;
        for (ToolWindow *t : m_windows.ToolWindows(this))
            out.append(t);
        return out;
    });
    m_router.SetMainWindow(this);
    m_appTarget = std::make_unique<AppTarget>(m_app);
    m_router.SetApplication(m_appTarget.get());

    restorePlacement();
    m_menu = std::make_unique<MainMenu>(menuBar(), m_router,
                                        [this] { return m_app.Opts().opts3().IsOn(AppOpts3::TabsDisabled); });
    createBars();

    // The panels: stored as split unless they were maximized; the first one first.
    m_frameOpts.Set(BoolOpts::Mask(FrameOpts::Split), true);
    createPanels();
    if (storedSecondActive)
        switchPanels();
    if (!storedSplit)
        maximizeOrSplit();

    applyFontAndColors();
    UpdateTitle();
    createStatusBar();
    m_captionButtons = new CCtrlBtnWnd(*this);
    installKeys();
    installSessionHandling();
    connect(m_operations, &RunningOperations::operationFinished, this, [this] {
        // The operation's own completion has refreshed the panels it touched.
        update();
        if (m_exitWhenIdle && m_operations->Count() == 0)
            QCoreApplication::exit(0);
    });
}

CMainFrame::~CMainFrame()
{
    if (m_keys)
        qApp->removeEventFilter(m_keys);
}

void CMainFrame::createBars()
{
    // The bars exist from the start so that the saved bar layout has something to restore into.
    auto *mainBar = new CMainTBar(*this);
    m_mainToolBar = mainBar;
    addToolBar(Qt::TopToolBarArea, m_mainToolBar);
    AddCommandPart(MakeToolbarCommands(*this, *mainBar));
    auto *driveBar = new DriveBar(m_app.Opts(), false, this);
    m_driveBar = driveBar;
    m_driveBar->setObjectName(QStringLiteral("DriveBar"));
    addToolBar(Qt::TopToolBarArea, m_driveBar);
    AddCommandPart(std::make_unique<DriveBarCommands>(*this, *driveBar));
    driveBar->Fill();
}

void CMainFrame::createPanels()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new KorvSplit(Qt::Horizontal, central);
    // Always: even during start-up nobody may move a locked bar.
    splitter->SetDragLock([this] {
        return m_app.GetPolicies().IsOn(QStringLiteral("LockPositionMainSplitter"), 0) != 0;
    });
    layout->addWidget(splitter);
    setCentralWidget(central);

    for (size_t i = 0; i < 2; ++i) {
        PaneHost *pane = m_paneFactory ? m_paneFactory(int(i), splitter) : nullptr;
        if (!pane)
            pane = new PlaceholderPane(splitter);
        pane->setObjectName(QStringLiteral("pane%1").arg(i));
        m_panes[i] = pane;
        connect(pane, &PaneHost::activationRequested, this, [this, pane] { SetActivePanel(pane, false, true); });
    }
    m_layout = std::make_unique<PanelLayout>(m_frameOpts, splitter, m_panes[0], m_panes[1]);
    m_active = m_panes[0];
    m_panes[0]->SetActive(true, false);
    m_panes[1]->SetActive(false, false);
}

void CMainFrame::restorePlacement()
{
    const QRect avail = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    QRect rect(0, 0, qMin(1100, avail.width() * 4 / 5), qMin(700, avail.height() * 4 / 5));
    rect.moveCenter(avail.center());
    if (const std::optional<FramePlacement> saved = FramePlacement::Load()) {
        rect = PlaceOnScreen(saved->rect, ScreenWorkAreas());
        m_storedShow = saved->show;
    }
    setGeometry(rect);
}

void CMainFrame::SetReady()
{
    m_ready = true;
    m_acceptedGeometry = geometry();
    m_acceptedState = windowState() & (Qt::WindowMinimized | Qt::WindowMaximized);
}

PaneHost *CMainFrame::PassivePanel() const
{
    return m_layout ? m_layout->Other(m_active) : nullptr;
}

PaneHost *CMainFrame::PanelAt(int index) const
{
    return m_layout ? m_layout->Pane(index) : nullptr;
}

bool CMainFrame::PolicyOn(const char *name, bool onceReady, int notify) const
{
    if (onceReady && !m_ready)
        return false;
    return m_app.GetPolicies().IsOn(QString::fromLatin1(name), notify) != 0;
}

bool CMainFrame::SetActivePanel(PaneHost *panel, bool takeFocus, bool byUser)
{
    if (!panel)
        return false;
    // In prompt mode the prompt keeps the focus; the mode goes on with the other panel dimmed.
    const bool promptMode = m_prompt && m_prompt->InMode();
    if (promptMode)
        takeFocus = false;
    if (panel == m_active) {
        if (takeFocus)
            panel->SetActive(true, true);
        return true;
    }
    if (byUser && PolicyOn("DisableMenuPanelNext", true)) {
        // The click must not leave the focus in the panel that stays passive.
        m_active->SetActive(true, true);
        return false;
    }
    PaneHost *old = m_active;
    m_active = panel;
    old->SetActive(false, false);
    panel->SetActive(true, takeFocus);
    if (promptMode)
        m_prompt->PanelSwitched(old, panel);
    if (m_app.Opts().opts3().IsOn(AppOpts3::ShowActiveFolderInTitle))
        UpdateTitle();
    Q_EMIT activePanelChanged();
    return true;
}

void CMainFrame::SetPaneFolder(int pane, const QString &folder, const QString &select)
{
    if (PaneHost *p = PanelAt(pane); p && (pane == 0 || pane == 1)) {
        p->SetStartupFolder(folder, select);
        if (p == m_active)
            UpdateTitle();
    }
}

QString CMainFrame::PaneFolder(int pane) const
{
    const PaneHost *p = (pane == 0 || pane == 1) ? PanelAt(pane) : nullptr;
    return p ? p->CurrentPath() : QString();
}

int CMainFrame::ActivePane() const
{
    return m_active ? m_active->PanelIndex() : 0;
}

void CMainFrame::UpdateTitle()
{
    QString title = QStringLiteral("Korvane");
    if (m_app.Opts().opts3().IsOn(AppOpts3::ShowActiveFolderInTitle) && m_active) {
        const QString name = m_active->DisplayName();
        if (!name.isEmpty())
            title = name;
    }
    if (::geteuid() == 0)
        title.prepend(QStringLiteral("Administrator: "));
    if (windowTitle() != title)
        setWindowTitle(title);
}

void CMainFrame::ApplySettings()
{
    // Every bar is built again, which takes a moment with many volumes.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_statBar)
        m_statBar->RebuildIndicators();
    // The drive bars take their labels' font and their buttons from the settings as they fill; the
    // tool bars their image style and size.
    RebuildBars(*this);
    applyFontAndColors();
    for (ToolWindow *t : m_windows.ToolWindows(this))
        t->ApplySettings();
    UpdateTitle();
    QGuiApplication::restoreOverrideCursor();
    // Posted, as the command itself would be: whoever changed the settings finishes first.
    QTimer::singleShot(0, this, [this] { RunCommand(cmd::RefreshAll); });
}

bool CMainFrame::RunCommand(int id)
{
    return m_router.Execute(id);
}

void CMainFrame::AddToolWindow(QWidget *window)
{
    if (!window)
        return;
    window->installEventFilter(this);
    m_windows.Activated(window);
}

// ---- Show states, full screen, notification area ----

void CMainFrame::ApplyShowState(Show state)
{
    const bool first = !isVisible() && !IsIconized();
    switch (state) {
    case Show::Minimized:
        showMinimized();
        break;
    case Show::Maximized:
        showMaximized();
        break;
    case Show::Iconized:
        if (first)
            show(); // the window exists on screen once before it goes to the notification area
        Iconize();
        break;
    case Show::Normal:
        if (IsIconized() || isMinimized())
            BringToFront();
        else if (first && m_storedShow == 2)
            showMaximized();
        else
            show();
        break;
    }
    if (first && m_startFullScreen && state != Show::Iconized && state != Show::Minimized)
        SetFullScreen(true);
    m_startFullScreen = false;
    // Shown, the window knows its screen, which sizes the buttons.
    if (first && m_captionButtons)
        m_captionButtons->Place();
}

void CMainFrame::BringToFront()
{
    if (IsIconized())
        RestoreFromTray();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool CMainFrame::IsIconized() const
{
    return m_tray && m_tray->IsShown();
}

void CMainFrame::SetNotificationIcon(std::unique_ptr<NotificationIcon> icon)
{
    if (m_tray && m_tray->IsShown())
        m_tray->Hide();
    m_tray = std::move(icon);
}

bool CMainFrame::iconizeRefused() const
{
    return m_ready && (PolicyOn("LockPositionMainFrame", true) || PolicyOn("DisableMenuViewIconize", true));
}

void CMainFrame::Iconize()
{
    if (iconizeRefused())
        return;
    // Without a notification area a hidden window could never be reached again: minimize instead.
    if (!m_tray || !m_tray->Available()) {
        showMinimized();
        return;
    }
    m_tray->Show([this](int id) {
        // Run from the icon's own menu: leave that menu before anything opens a window.
        QTimer::singleShot(0, this, [this, id] { RunCommand(id); });
    });
    for (ToolWindow *t : m_windows.ToolWindows(this))
        if (auto *w = dynamic_cast<QWidget *>(t))
            w->hide();
    hide();
}

void CMainFrame::RestoreFromTray()
{
    if (m_tray)
        m_tray->Hide();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    for (ToolWindow *t : m_windows.ToolWindows(this))
        if (auto *w = dynamic_cast<QWidget *>(t))
            w->show();
    raise();
    activateWindow();
}

void CMainFrame::SetFullScreen(bool on)
{
    if (on == IsFullScreen())
        return;
    if (!on) {
        m_frameOpts.Set(BoolOpts::Mask(FrameOpts::FullScreen), false);
        menuBar()->show();
        if (m_stateBeforeFullScreen & Qt::WindowMaximized) {
            showMaximized();
        } else {
            showNormal();
            if (m_rectBeforeFullScreen.isValid())
                setGeometry(m_rectBeforeFullScreen);
        }
        // The window system may have remapped the window; the user is still working in it.
        activateWindow();
        return;
    }
    m_frameOpts.Set(BoolOpts::Mask(FrameOpts::FullScreen), true);
    m_stateBeforeFullScreen = windowState();
    m_rectBeforeFullScreen = (windowState() & Qt::WindowMaximized) ? normalGeometry() : geometry();
    // The menu is part of the window's frame in full screen: the panels and bars fill the monitor.
    menuBar()->hide();
    showFullScreen();
    // Without a window manager that takes the full-screen request, the window covers the monitor
    // itself.
    QTimer::singleShot(0, this, [this] {
        if (IsFullScreen() && screen() && geometry() != screen()->geometry())
            setGeometry(screen()->geometry());
    });
}

bool CMainFrame::positionLocked() const
{
    return m_ready && m_app.GetPolicies().IsOn(QStringLiteral("LockPositionMainFrame"), 0) != 0;
}

void CMainFrame::enforcePositionLock()
{
    if (!positionLocked()) {
        m_acceptedGeometry = geometry();
        return;
    }
    if (m_acceptedGeometry.isValid() && geometry() != m_acceptedGeometry) {
        // The window system has moved or sized the window already; put it back.
        const QRect back = m_acceptedGeometry;
        QTimer::singleShot(0, this, [this, back] {
            if (positionLocked())
                setGeometry(back);
        });
    }
}

void CMainFrame::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && m_ready && !m_closing) {
        const auto *e = static_cast<QWindowStateChangeEvent *>(event);
        const Qt::WindowStates minMax = Qt::WindowMinimized | Qt::WindowMaximized;
        const Qt::WindowStates now = windowState() & minMax;
        const bool minimizedNow = (now & Qt::WindowMinimized) && !(e->oldState() & Qt::WindowMinimized);
        if (!IsFullScreen() && now != m_acceptedState && PolicyOn("LockPositionMainFrame", true, 1)) {
            // Back to the state the window had when it was locked (not to the one just left, which
            // may itself have been a refused change).
            const Qt::WindowStates back = (windowState() & ~minMax) | m_acceptedState;
            QTimer::singleShot(0, this, [this, back] { setWindowState(back); });
        } else {
            m_acceptedState = now;
            if (minimizedNow && m_app.Opts().IsOn(AppOpts::IconizeOnMinimize) && !IsIconized()
                && !(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) && m_tray
                && m_tray->Available()) {
                // Minimizing goes to the notification area when the user asked for that; Ctrl
                // keeps the ordinary minimize.
                QTimer::singleShot(0, this, [this] {
                    // Switched off, the window simply stays minimized.
                    if (iconizeRefused())
                        return;
                    setWindowState(windowState() & ~Qt::WindowMinimized);
                    RunCommand(cmd::TrayIconize);
                });
            }
        }
    }
    QMainWindow::changeEvent(event);
}

bool CMainFrame::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        m_windows.Activated(this);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (isVisible() && !IsFullScreen() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            enforcePositionLock();
        break;
    case QEvent::LayoutRequest:
        // Locked bars go back to their saved places at every layout pass.
        if (m_ready && m_app.GetPolicies().IsOn(QStringLiteral("LockPositionMainToolbar"), 0)) {
            if (const std::optional<QByteArray> saved = LoadBarState(); saved && *saved != saveState())
                restoreState(*saved);
        }
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        if (auto *w = qobject_cast<QWidget *>(watched); w && w->isWindow())
            m_windows.Activated(w);
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::installKeys()
{
    KeyDispatcher::Hooks hooks;
    hooks.context = [this] {
        if (m_prompt && m_prompt->InMode() && m_prompt->HasFocus())
            return keys::KeyContext::Prompt;
        if (m_active && m_active->IsRenaming())
            return keys::KeyContext::InPlaceEdit;
        if (m_active && m_active->IsEditingTitle())
            return keys::KeyContext::FolderTree;
        return keys::KeyContext::Normal;
    };
    hooks.altLayout = [this] { return m_app.Opts().IsOn(AppOpts::AltKeyLayout); };
    hooks.runCommand = [this](int id) { return RunCommand(id); };
    hooks.shellKeyTarget = [this]() -> QWidget * { return m_active ? m_active->ViewWidget() : nullptr; };
    hooks.policyOn = [this](const QString &name, int notify) {
        return m_app.GetPolicies().IsOn(name, notify) != 0;
    };
    m_keys = new KeyDispatcher(this, m_windows, std::move(hooks), this);
    qApp->installEventFilter(m_keys);
}

} // namespace korv
