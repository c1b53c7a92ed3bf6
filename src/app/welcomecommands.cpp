// The tip of the day and the splash window, as the application opens them.
#include "app/korvapp.h"

namespace korv {

void KorvApp::OnTipOfTheDay(bool atStartup)
{
    if (m_tipWnd) {
        m_tipWnd->show();
        m_tipWnd->raise();
        m_tipWnd->activateWindow();
        return;
    }
    if (!m_mainFrame || policyOn("DisableMenuHelpTipOfTheDay"))
        return;
    // No owner: it stays up on its own, and the main window keeps its place in the stacking order.
    auto *tip = new CTipDlg(m_mainFrame->Opts());
    if (atStartup && !tip->ShowAtStartup()) {
        delete tip;
        return;
    }
    m_tipWnd = tip;
    // Its placement lives in the main window's record: it goes with the main window.
    connect(m_mainFrame, &CMainFrame::closed, tip, &QWidget::close);
    tip->show();
}

void KorvApp::ToggleSplash()
{
    if (m_splash) {
        m_splash->close();
        return;
    }
    m_splash = new CSplashWndEx(queryKeyboardModifiers());
    m_splash->show();
}

} // namespace korv
