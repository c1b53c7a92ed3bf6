// Closing the main window: the exit checks, storing the layout, and the end of the session.
#include "companion/msgbox.h"
#include "companion/policies.h"
#include "companion/regkey.h"
#include "mainframe/appservices.h"
#include "mainframe/commands.h"
#include "mainframe/log.h"
#include "mainframe/mainframe.h"
#include "mainframe/panehost.h"
#include "mainframe/panellayout.h"
#include "mainframe/placement.h"
#include "mainframe/runningops.h"
#include "mainframe/sessionend.h"
#include "mainframe/toolwindow.h"
#include "mainframe/trayicon.h"
#include "settings/appopts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSessionManager>

namespace korv {

bool CMainFrame::CanClose()
{
    // (The remembered panel area is kept current by every resize, so there is nothing to refresh.)
    // The administrator may forbid leaving.
    if (PolicyOn("DisableMenuFolderExit", true))
        return false;
    // Whatever is asked next must be seen; a window in the notification area stays there (its
    // icon is the way back when closing is refused).
    if (!isHidden())
        BringToFront();
    // Running operations would be cut off.
    if (m_operations->Count() > 0) {
        Msg(this, 2067, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The exit confirmation, unless a restart asked for the close.
    if (m_app.Opts().IsOn(AppOpts::ConfirmExit) && !m_app.IsRestarting()) {
        if (MsgFmt(this, 2009, MB_YESNO | MB_ICONQUESTION, {QStringLiteral("Korvane")}) != IDYES)
            return false;
    }
    // Editors with unsaved text ask to save; the first refusal keeps the program open.
    for (ToolWindow *t : m_windows.ToolWindows(this)) {
        if (t->ToolKind() == ToolWindow::Kind::Editor && !t->MayClose())
            return false;
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    // The window manager's Close goes to the notification area when the user asked for that (Ctrl
    // keeps the ordinary close).
    if (event->spontaneous() && m_app.Opts().IsOn(AppOpts::IconizeOnClose) && !IsIconized()
        && !(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) && m_tray && m_tray->Available()) {
        event->ignore();
        RunCommand(cmd::TrayIconize);
        return;
    }
    if (!CanClose()) {
        // A refused close must not leave a restart armed for some later, ordinary exit.
        m_app.CancelRestart();
        event->ignore();
        return;
    }
    SetFullScreen(false);
    if (!m_app.Opts().IsOn(AppOpts::NoConnectionMessages))
        m_app.OpenPleaseWait(true);
    m_closing = true;
    // The tool windows go first; the editors have already agreed.
    for (ToolWindow *t : m_windows.ToolWindows(this)) {
        if (auto *w = dynamic_cast<QWidget *>(t))
            w->close();
    }
    storeLayout(false);
    if (m_tray)
        m_tray->Hide();
    event->accept();
    Q_EMIT closed();
}

void CMainFrame::storeLayout(bool keepFullScreen)
{
    // The panels first: what they keep in the main window's record goes out with it.
    for (PaneHost *pane : m_panes) {
        if (pane)
            pane->SaveState();
    }
    const bool fullScreen = IsFullScreen();
    m_frameOpts.Set(BoolOpts::Mask(FrameOpts::SecondPanelActive), ActivePane() == 1);
    m_frameOpts.Set(BoolOpts::Mask(FrameOpts::FullScreen), keepFullScreen && fullScreen);
    m_frameOpts.Store();
    m_frameOpts.Set(BoolOpts::Mask(FrameOpts::FullScreen), fullScreen);

    FramePlacement placement = FramePlacement::Of(this);
    if (fullScreen) {
        // The window returns to where it was before full screen.
        placement.show = (m_stateBeforeFullScreen & Qt::WindowMaximized) ? 2 : 0;
        if (m_rectBeforeFullScreen.isValid())
            placement.rect = m_rectBeforeFullScreen;
    }
    placement.Store();

    StoreBarState(saveState());
    RegStore::sync();
}

void CMainFrame::installSessionHandling()
{
    // Bars: their saved layout comes back before the window is first shown.
    if (const std::optional<QByteArray> state = LoadBarState())
        restoreState(*state);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &CMainFrame::sessionCommitData, Qt::DirectConnection);
    connect(&SessionEnd::instance(), &SessionEnd::terminateRequested, this, &CMainFrame::terminateRequested);
}

void CMainFrame::sessionCommitData(QSessionManager &manager)
{
    // The session asks whether it may end: the exit checks decide, so that unsaved editor texts and
    // running operations are not lost without a word.
    if (manager.allowsInteraction()) {
        const bool may = CanClose();
        manager.release();
        if (!may) {
            manager.cancel();
            return;
        }
    } else if (m_operations->Count() > 0) {
        qCWarning(lcMainframe) << "session ends while" << m_operations->Count() << "operations run";
    }
    m_app.Opts().Store();
    storeLayout(true);
}

void CMainFrame::terminateRequested()
{
    // Terminated from outside: nobody can be asked, but nothing the user set is lost.
    qCInfo(lcMainframe) << "terminate request: storing settings";
    m_app.Opts().Store();
    storeLayout(true);
    m_closing = true;
    if (m_operations->Count() > 0) {
        // The running operations finish first; the process ends with the last of them.
        qCWarning(lcMainframe) << "waiting for" << m_operations->Count() << "running operations before leaving";
        m_exitWhenIdle = true;
        return;
    }
    QCoreApplication::exit(0);
}

} // namespace korv
