#include "panel/paneltoolbar.h"
#include "companion/policies.h"
#include "companion/regkey.h"
#include "companion/shell/attributes.h"
#include "mainframe/appservices.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "mainframe/promptctl.h"
#include "mainframe/maintbar.h"
#include "mainframe/paneltbar.h"
#include "panel/navmenus.h"
#include "panel/viewframe.h"
#include "panel/viewmodes.h"

#include <QMenu>
#include <QTimer>

namespace korv {

namespace {

constexpr int kParent = 38102;
constexpr int kPrevious = 38106;
constexpr int kNext = 38107;
constexpr int kHistory = 38108;
constexpr int kComputer = 38111;
constexpr int kNetwork = 38112;
constexpr int kPreviousList = 38118;
constexpr int kNextList = 38119;
constexpr int kDrives = 38122;
constexpr int kRefreshAll = 38415;

} // namespace

QString PanelToolbarPart::VisibleValueName()
{
    return QStringLiteral("Panel Toolbar");
}

QString PanelToolbarPart::BarStateKey(int panelIndex)
{
    return QStringLiteral("Pane%1ControlBars").arg(panelIndex + 1);
}

PanelToolbarPart::PanelToolbarPart(ViewFrame &panel)
    : PanelPart(panel)
{
    m_bar = new CPanelTBar(panel.App(), &panel);
    panel.AddTopBar(m_bar, 0);
    wireBar();

    RegKey key;
    bool shown = true;
    if (key.OpenApp(BarStateKey(panel.PanelIndex()), false))
        shown = key.GetDWORD(VisibleValueName(), 1) != 0;
    m_bar->setVisible(shown);
    QObject::connect(&panel, &ViewFrame::stateSaving, m_bar, [this] { saveShown(); });
}

void PanelToolbarPart::wireBar()
{
    m_bar->SetCommandSink([this](int command) { click(command); });
    m_bar->SetDropDownSink([this](int button) { arrow(button); });
    m_bar->SetMenuSink([this](int command) {
        // Posted to the main window, as the bar's menu commands are.
        QTimer::singleShot(0, m_bar, [this, command] { postToFrame(command); });
    });
    QObject::connect(m_bar, &CPanelTBar::contextMenuRequested, m_bar, [this] { activate(); });
    // The buttons say what they would do in this panel; what the panel does not know (the file
    // commands, the tools) the main window's chain decides.
    m_bar->SetStateSource([this](int command) {
        CmdState state;
        if (Panel().OnUpdateCommand(command, state))
            return state;
        if (CMainFrame *frame = Panel().MainFrame())
            return frame->Router().Update(command);
        return CmdState{false, false, std::nullopt, std::nullopt};
    });
}

bool PanelToolbarPart::IsBarShown() const
{
    return !m_bar->isHidden();
}

void PanelToolbarPart::setShown(bool shown)
{
    m_bar->setVisible(shown);
}

void PanelToolbarPart::saveShown() const
{
    RegKey key;
    if (key.OpenApp(BarStateKey(Panel().PanelIndex()), true))
        key.SetDWORD(VisibleValueName(), IsBarShown() ? 1 : 0);
}

bool PanelToolbarPart::activate()
{
    CMainFrame *frame = Panel().MainFrame();
    if (!frame)
        return true;
    // In prompt mode no panel is the one worked in, so the menu would describe none: the click
    // makes this panel the one, and the mode ends.
    if (frame->Prompt() && frame->Prompt()->InMode()) {
        frame->Prompt()->LeaveMode(false);
        return frame->SetActivePanel(&Panel(), true, true);
    }
    if (Panel().IsActive())
        return true;
    Q_EMIT Panel().activationRequested();
    return Panel().IsActive();
}

void PanelToolbarPart::postToFrame(int command)
{
    if (m_post)
        m_post(command);
    else if (CMainFrame *frame = Panel().MainFrame())
        frame->RunCommand(command);
    else
        Panel().OnCommand(command);
}

void PanelToolbarPart::click(int command)
{
    // A button acts on the panel it belongs to; when that panel may not become active, nothing.
    if (activate())
        postToFrame(command);
}

void PanelToolbarPart::arrow(int button)
{
    if (!activate())
        return;
    switch (button) {
    case kPrevious:
        Panel().OnCommand(kPreviousList);
        break;
    case kNext:
        Panel().OnCommand(kNextList);
        break;
    case kComputer:
        postToFrame(kDrives);
        break;
    default:
        // History, view modes: the panel opens the button's own list; favorites are the main
        // window's.
        if (!Panel().OnCommand(button))
            postToFrame(button);
        break;
    }
}

FrameBar *PanelToolbarPart::mainBar() const
{
    CMainFrame *frame = Panel().MainFrame();
    return frame ? frame->findChild<CMainTBar *>() : nullptr;
}

std::optional<QPoint> PanelToolbarPart::dropPoint(int button, bool evenFromKey) const
{
    // The bar whose button gave the command first; for a key, the main tool bar's button, then
    // this panel's.
    if (m_bar->Serving() == button)
        return m_bar->BelowButton(button);
    FrameBar *main = mainBar();
    if (main && main->Serving() == button)
        return main->BelowButton(button);
    if (!evenFromKey)
        return std::nullopt;
    if (main) {
        if (std::optional<QPoint> at = main->BelowButton(button))
            return at;
    }
    return m_bar->BelowButton(button);
}

Qt::KeyboardModifiers PanelToolbarPart::clickModifiers(int button) const
{
    if (m_bar->Serving() == button)
        return m_bar->ServingModifiers();
    FrameBar *main = mainBar();
    if (main && main->Serving() == button)
        return main->ServingModifiers();
    return {};
}

bool PanelToolbarPart::runMenu(QMenu *menu, const QPoint &at, int *chosen)
{
    QAction *action = m_runMenu ? m_runMenu(menu, at) : menu->exec(at);
    if (chosen)
        *chosen = action ? action->data().toInt() : 0;
    menu->deleteLater();
    return true;
}

void PanelToolbarPart::customize()
{
    m_bar->Customize();
    // Both panels show the same buttons.
    if (QWidget *top = Panel().window()) {
        for (CPanelTBar *other : top->findChildren<CPanelTBar *>()) {
            if (other != m_bar)
                other->LoadLayout();
        }
    }
    if (CMainFrame *frame = Panel().MainFrame())
        RefreshAfterBarChange(*frame);
}

bool PanelToolbarPart::OnCommand(int id)
{
    ViewFrame &panel = Panel();
    switch (id) {
    case cmd::PanelToolbar:
        if (!panel.PolicyOn("DisableMenuPanelToolbar"))
            setShown(!IsBarShown());
        return true;
    case cmd::PanelCustomizeToolbar:
        // Enforced from the start, not only once the window is ready.
        if (!panel.App().GetPolicies().IsOn(QStringLiteral("DisableMenuPanelCustomizeToolbar"), 1))
            customize();
        return true;
    case kPreviousList:
    case kNextList: {
        const std::optional<QPoint> at = dropPoint(id == kPreviousList ? kPrevious : kNext, true);
        if (!at)
            return false;
        if (!panel.PolicyOn("DisableMenuFolderHistory"))
            runMenu(panel.BuildBackForwardMenu(id == kPreviousList, &panel), *at);
        return true;
    }
    case kHistory: {
        const std::optional<QPoint> at = dropPoint(kHistory, false);
        if (!at)
            return false;
        if (!panel.PolicyOn("DisableMenuFolderHistory"))
            runMenu(panel.BuildHistoryMenu(&panel), *at);
        return true;
    }
    case kDrives:
    case kNetwork: {
        const std::optional<QPoint> at = dropPoint(id == kDrives ? kComputer : kNetwork, false);
        NavMenusPart *nav = panel.FindPart<NavMenusPart>();
        if (!at || !nav)
            return false;
        if (!panel.PolicyOn(id == kDrives ? "DisableMenuFolderDrive" : "DisableMenuFolderNetwork")) {
            QMenu *menu = id == kDrives ? nav->BuildDrivesMenu(panel, false, &panel)
                                        : nav->BuildNetworkMenu(panel, false, &panel);
            // An empty list shows nothing.
            if (menu->isEmpty())
                delete menu;
            else
                runMenu(menu, *at);
        }
        return true;
    }
    case ViewModeMenu::kCommand: {
        // The view-mode list belongs below the panel bar's button whenever the bar shows one.
        const std::optional<QPoint> at = dropPoint(id, true);
        ViewModesPart *modes = panel.FindPart<ViewModesPart>();
        if (!at || !modes)
            return false;
        if (panel.HasView()) {
            int item = 0;
            runMenu(modes->BuildMenu(&panel), *at, &item);
            if (item)
                modes->ChooseItem(item);
        }
        return true;
    }
    case kParent: {
        // A click on Parent with Shift goes to the Desktop, with Alt to the volume's root.
        const Qt::KeyboardModifiers held = clickModifiers(kParent);
        if (held & Qt::ShiftModifier) {
            panel.GoToSpecialFolder(Csidl::Desktop, "DisableMenuFolderDesktop");
            return true;
        }
        if (held & Qt::AltModifier) {
            panel.GoToRoot();
            return true;
        }
        return false;
    }
    case kRefreshAll:
        // Refresh All reloads the panels' buttons; the command goes on to the main window.
        if (!panel.PolicyOn("DisableMenuViewRefreshAll")) {
            if (QWidget *top = panel.window()) {
                for (CPanelTBar *bar : top->findChildren<CPanelTBar *>())
                    bar->LoadLayout();
            }
        }
        return false;
    default:
        return false;
    }
}

bool PanelToolbarPart::OnUpdateCommand(int id, CmdState &state)
{
    if (id == cmd::PanelToolbar) {
        state.checked = IsBarShown();
        return true;
    }
    return id == cmd::PanelCustomizeToolbar;
}

} // namespace korv
