// The main window's own commands: the panel arrangement, the window's states, fonts and colours,
// and the Tools commands it carries out itself.
#include "companion/msgbox.h"
#include "mainframe/appservices.h"
#include "mainframe/cmdstatbar.h"
#include "mainframe/colorref.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "mainframe/panehost.h"
#include "mainframe/panellayout.h"
#include "mainframe/toolcmds.h"
#include "mainframe/trayicon.h"
#include "settings/appopts.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QStatusBar>
#include <QTimer>
#include <QtEndian>
#include <unistd.h>

namespace korv {

namespace {

// Elevated here means running with an effective user id of 0 (root). Both the Restart item's text
// and the policy that restartElevated checks depend on it.
bool isElevated()
{
    return ::geteuid() == 0;
}

} // namespace

// Every handled case returns true even when a policy blocks the action, so a refused command still
// counts as handled and is not passed on. Only ids that no case, no Tools command and no added
// part recognises return false, which lets the router try its next target.
bool CMainFrame::OnCommand(int id)
{
    switch (id) {
    case cmd::AppExit:
        close();
        return true;
    case cmd::PanelNext:
        // The second argument makes the policy apply only once the window is ready, so before
        // SetReady these commands always go through.
        if (!PolicyOn("DisableMenuPanelNext", true))
            switchPanels();
        return true;
    case cmd::PanelMaximizeSplit:
        maximizeOrSplit();
        return true;
    case cmd::PanelSplitVertically:
        if (!PolicyOn("DisableMenuPanelSplitVertically", true))
            splitInDirection(true);
        return true;
    case cmd::PanelSplitHorizontally:
        if (!PolicyOn("DisableMenuPanelSplitHorizontally", true))
            splitInDirection(false);
        return true;
    case cmd::PanelSwap:
        if (!PolicyOn("DisableMenuPanelSwapPanels", true))
            swapPanels();
        return true;
    case cmd::FullScreen:
        // Full screen is also refused while the window position is locked, because switching to
        // full screen would move and resize the window.
        if (!PolicyOn("LockPositionMainFrame", true) && !PolicyOn("DisableMenuViewFullScreen", true)) {
            SetFullScreen(!IsFullScreen());
            // The hint is shown at most once for each window object, and only when switching into
            // full screen. m_fullScreenHintShown starts false and is never reset here.
            if (IsFullScreen() && !m_fullScreenHintShown) {
                m_fullScreenHintShown = true;
                // MsgEx receives the stored don't-show-again bits by pointer, together with the
                // bit for this hint. Whatever it leaves there is written back to the application
                // options.
                quint32 dsa = m_app.Opts().Num(AppOpts::DontShowAgain);
                MsgEx(this, 2075, MB_OK | MB_ICONINFORMATION, &dsa, AppOpts::kDsaFullScreenHint);
                m_app.Opts().SetNum(AppOpts::DontShowAgain, dsa);
            }
        }
        return true;
    case cmd::MaximizeRestore:
        maximizeRestore();
        return true;
    case cmd::Iconize:
        iconizeCommand();
        return true;
    // Unlike Iconize, which posts its work, this runs at once. closeEvent uses it to send a
    // window-manager close to the notification area.
    case cmd::TrayIconize:
        Iconize();
        return true;
    case cmd::TrayRestore:
        RestoreFromTray();
        return true;
    case cmd::TrayExit:
        trayExit();
        return true;
    // Both font items share one branch. The id selects the policy name, and chooseFont learns from
    // it whether the user wants a custom font.
    case cmd::FontSystem:
    case cmd::FontCustom:
        if (!PolicyOn(id == cmd::FontSystem ? "DisableMenuViewFontSystem" : "DisableMenuViewFontCustom", true))
            chooseFont(id == cmd::FontCustom);
        return true;
    case cmd::TextColorSystem:
    case cmd::TextColorCustom:
        if (!PolicyOn(id == cmd::TextColorSystem ? "DisableMenuViewTextColorSystem" : "DisableMenuViewTextColorCustom",
                      true))
            chooseColor(true, id == cmd::TextColorCustom);
        return true;
    case cmd::BkgColorSystem:
    case cmd::BkgColorCustom:
        if (!PolicyOn(id == cmd::BkgColorSystem ? "DisableMenuViewBkgColorSystem" : "DisableMenuViewBkgColorCustom",
                      true))
            chooseColor(false, id == cmd::BkgColorCustom);
        return true;
    case cmd::RestartElevated:
        restartElevated();
        return true;
    case cmd::EnableZipFolders:
        // The item is never enabled: there are no shell zip folders to switch here.
        return true;
    case cmd::RefreshAll:
        if (!PolicyOn("DisableMenuViewRefreshAll", true))
            refreshAll();
        return true;
    case cmd::PanelRefresh:
        // This needs an active panel. The indicators are not refreshed once closing has begun.
        if (!PolicyOn("DisableMenuPanelRefresh", true) && m_active) {
            m_active->RefreshView(true);
            if (m_statBar && !m_closing)
                m_statBar->UpdateIndicators();
        }
        return true;
    case cmd::RefreshPassive:
        // This has no policy check. It does nothing when there is no passive panel.
        if (PaneHost *passive = PassivePanel())
            passive->RefreshView(true);
        return true;
    // Unknown ids go first to the Tools commands and then to each added part, in the order they
    // were added. The first target that claims the id ends the search.
    default:
        if (m_tools->OnCommand(id))
            return true;
        for (const std::unique_ptr<CmdTarget> &part : m_parts) {
            if (part->OnCommand(id))
                return true;
        }
        return false;
    }
}

// Cases that only return true claim the id and leave state as the router passed it in. Only the
// items listed below set checked, enabled or text.
bool CMainFrame::OnUpdateCommand(int id, CmdState &state)
{
    // An empty stored font string means the system font. This value is 0 in that case and 1 for a
    // custom font.
    const quint32 font = m_frameOpts.Str(FrameOpts::Font).isEmpty() ? 0 : 1;
    switch (id) {
    case cmd::AppExit:
    case cmd::PanelNext:
    case cmd::PanelMaximizeSplit:
    case cmd::PanelSplitVertically:
    case cmd::PanelSplitHorizontally:
    case cmd::PanelSwap:
    case cmd::MaximizeRestore:
    case cmd::Iconize:
    case cmd::TrayIconize:
    case cmd::TrayRestore:
    case cmd::TrayExit:
        return true;
    case cmd::FullScreen:
        state.checked = IsFullScreen();
        return true;
    case cmd::FontSystem:
        state.checked = font == 0;
        return true;
    case cmd::FontCustom:
        state.checked = font != 0;
        return true;
    case cmd::TextColorSystem:
    case cmd::TextColorCustom:
        // For example, if TextColor holds kSystemColorRef, then TextColorSystem gives true == true
        // and is checked, while TextColorCustom gives true == false and is not. Any other stored
        // colour reverses both results.
        state.checked = (m_frameOpts.Num(FrameOpts::TextColor) == kSystemColorRef) == (id == cmd::TextColorSystem);
        return true;
    case cmd::BkgColorSystem:
    case cmd::BkgColorCustom:
        state.checked = (m_frameOpts.Num(FrameOpts::BkgColor) == kSystemColorRef) == (id == cmd::BkgColorSystem);
        return true;
    case cmd::RestartElevated:
        // The item's text is worked out again at each query, so the menu offers the opposite of
        // the current privilege.
        state.text = isElevated() ? QStringLiteral("&Restart as Standard User")
                                  : QStringLiteral("&Restart as Administrator");
        return true;
    case cmd::EnableZipFolders:
        state.enabled = false;
        state.checked = false;
        return true;
    case cmd::RefreshAll:
    case cmd::PanelRefresh:
    case cmd::RefreshPassive:
        return true;
    default:
        if (m_tools->OnUpdateCommand(id, state))
            return true;
        for (const std::unique_ptr<CmdTarget> &part : m_parts) {
            if (part->OnUpdateCommand(id, state))
                return true;
        }
        return false;
    }
}

// ---- Panels ----

void CMainFrame::refreshAll()
{
    // Each panel first re-applies the settings and then rebuilds its view. After that the status
    // bar's indicators are rebuilt and the window is repainted.
    for (PaneHost *pane : m_panes) {
        if (pane) {
            pane->ApplySettings();
            pane->RefreshView(true);
        }
    }
    if (m_statBar)
        m_statBar->RebuildIndicators();
    update();
}

void CMainFrame::switchPanels()
{
    PaneHost *passive = PassivePanel();
    if (!passive)
        return;
    // When the panels are not split, only one is visible, so the passive panel is shown in its
    // place before it becomes the active one.
    if (!m_layout->IsSplit())
        m_layout->ShowOnly(passive);
    SetActivePanel(passive, true);
}

void CMainFrame::maximizeOrSplit()
{
    // This toggles between the two modes. A split layout is maximized to the active panel, and a
    // single panel is split in the layout's current direction. Each direction is checked against
    // its own policy.
    if (m_layout->IsSplit()) {
        if (PolicyOn("DisableMenuPanelMaximize", true))
            return;
        m_layout->Maximize(m_active);
    } else {
        const bool vertical = m_layout->IsVertical();
        if (PolicyOn(vertical ? "DisableMenuPanelSplitVertically" : "DisableMenuPanelSplitHorizontally", true))
            return;
        m_layout->Split();
    }
    // After either change, the active panel is marked active again and given the focus.
    m_active->SetActive(true, true);
}

void CMainFrame::splitInDirection(bool vertical)
{
    m_layout->SplitInDirection(vertical);
    m_active->SetActive(true, true);
}

void CMainFrame::swapPanels()
{
    m_layout->Swap();
    // With only one panel shown, the swap is followed by a switch, so the panel that is now
    // passive becomes the visible, active one.
    if (!m_layout->IsSplit())
        switchPanels();
}

// ---- The window ----

void CMainFrame::maximizeRestore()
{
    // Maximize and restore do nothing in full screen. The full-screen toggle restores the earlier
    // state itself.
    if (IsFullScreen())
        return;
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void CMainFrame::iconizeCommand()
{
    // Posted, as the menu that sent it must close before the window goes.
    const int next = IsIconized() ? cmd::TrayRestore : cmd::TrayIconize;
    QTimer::singleShot(0, this, [this, next] { RunCommand(next); });
}

void CMainFrame::trayExit()
{
    // The exit question must be visible, so the window comes back first. Otherwise it stays hidden:
    // the icon is removed only once closing goes ahead (closeEvent), so a refused close leaves the
    // icon as the way back to the window.
    if (m_app.Opts().IsOn(AppOpts::ConfirmExit))
        RestoreFromTray();
    // close() sends a close event that is not spontaneous. closeEvent therefore skips its
    // iconize-on-close branch and goes straight to the exit checks.
    close();
}

void CMainFrame::chooseFont(bool custom)
{
    // Choosing the system font stores an empty string, which OnUpdateCommand reads as the system
    // font.
    if (!custom) {
        m_frameOpts.SetStr(FrameOpts::Font, QString());
    } else {
        // The dialog starts from the stored custom font if there is one, otherwise from the
        // window's current font.
        QFont start = font();
        if (const QString stored = m_frameOpts.Str(FrameOpts::Font); !stored.isEmpty())
            start.fromString(stored);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, start, this);
        // A cancelled dialog leaves the stored font and the panels unchanged.
        if (!ok)
            return;
        m_frameOpts.SetStr(FrameOpts::Font, chosen.toString());
    }
    applyFontAndColors();
}

void CMainFrame::chooseColor(bool text, bool custom)
{
    const int value = text ? FrameOpts::TextColor : FrameOpts::BkgColor;
    if (!custom) {
        // The system colour is stored as the kSystemColorRef marker, not as an actual colour.
        m_frameOpts.SetNum(value, kSystemColorRef);
        applyFontAndColors();
        return;
    }
    QByteArray customColors = m_frameOpts.Bin(FrameOpts::CustomColors);
    // The dialog's custom slots are stored as one 4-byte little-endian colour ref each, so slot i
    // occupies bytes 4*i to 4*i+3; slot 2, for example, uses bytes 8 to 11. A blob of any other
    // length is ignored, and the dialog keeps its own slots.
    if (customColors.size() == 4 * FrameOpts::kCustomColorCount) {
        for (int i = 0; i < FrameOpts::kCustomColorCount; ++i)
            QColorDialog::setCustomColor(i, FromColorRef(qFromLittleEndian<quint32>(customColors.constData() + 4 * i)));
    }
    const quint32 current = m_frameOpts.Num(value);
    // When the setting is the system marker, the dialog starts from the palette colour it stands
    // for: Text for the text colour and Base for the background.
    const QColor start = current == kSystemColorRef ? palette().color(text ? QPalette::Text : QPalette::Base)
                                                    : FromColorRef(current);
    const QColor chosen = QColorDialog::getColor(start, this);
    // The custom slots are saved even when the dialog was cancelled, so slots edited in a
    // cancelled dialog are still kept.
    customColors.resize(4 * FrameOpts::kCustomColorCount);
    for (int i = 0; i < FrameOpts::kCustomColorCount; ++i)
        qToLittleEndian<quint32>(ToColorRef(QColorDialog::customColor(i)), customColors.data() + 4 * i);
    m_frameOpts.SetBin(FrameOpts::CustomColors, customColors);
    // getColor returns an invalid colour when the dialog is cancelled.
    if (!chosen.isValid())
        return;
    m_frameOpts.SetNum(value, ToColorRef(chosen));
    applyFontAndColors();
}

void CMainFrame::applyFontAndColors()
{
    // The raw stored values are passed on. Each panel interprets the empty font string and the
    // kSystemColorRef marker itself.
    const QString font = m_frameOpts.Str(FrameOpts::Font);
    const quint32 text = m_frameOpts.Num(FrameOpts::TextColor);
    const quint32 bkg = m_frameOpts.Num(FrameOpts::BkgColor);
    for (PaneHost *p : m_panes)
        if (p)
            p->ApplyFontAndColors(font, text, bkg);
}

void CMainFrame::restartElevated()
{
    const bool elevated = isElevated();
    // The policy checked depends on the direction of the restart: restricted when already
    // elevated, elevated otherwise. The restart requested is always the opposite of the current
    // state.
    if (PolicyOn(elevated ? "DisableMenuToolsRestartRestricted" : "DisableMenuToolsRestartElevated", true))
        return;
    m_app.RestartWithElevation(!elevated);
}

} // namespace korv
