/*
 * Toolbar commands for the main window, plus the bar's own setup and right-click menu. CMainTBar
 * wires its buttons, drop-down arrows and button states to the frame's command runner and router,
 * and builds a context menu whose choice is posted back to the frame. ToolbarCommands is a command
 * target, made by MakeToolbarCommands. It handles showing and customizing the bar and the six
 * button-size commands, and stores each size in the options. RebuildBars then reapplies image
 * style and size to every main or panel tool bar and drive bar, and lays the window out again.
 */
#include "mainframe/maintbar.h"
#include "mainframe/appservices.h"
#include "mainframe/cmdtarget.h"
#include "mainframe/commands.h"
#include "mainframe/drivebar.h"
#include "mainframe/mainframe.h"
#include "mainframe/panehost.h"
#include "mainframe/paneltbar.h"
#include "settings/appopts.h"

#include <QContextMenuEvent>
#include <QLayout>
#include <QMenu>
#include <QTimer>

namespace korv {

namespace {

constexpr int kHelpCustomizeToolbar = 39451;

// Deferred through a zero-delay timer, so the command runs from the event loop after the caller
// returns. The frame must outlive the timer, since it is captured by reference.
void post(CMainFrame &frame, int command)
{
    QTimer::singleShot(0, &frame, [&frame, command] { frame.RunCommand(command); });
}

class ToolbarCommands : public CmdTarget
{
public:
    ToolbarCommands(CMainFrame &frame, CMainTBar &bar) : m_frame(frame), m_bar(bar) {}

    bool OnCommand(int id) override
    {
        // Both branches return true even when a policy blocks the action, so no later target also
        // handles the command.
        if (id == cmd::ToolbarShow) {
            if (!m_frame.PolicyOn("DisableMenuViewToolbarShow", true))
                m_bar.setVisible(!m_bar.isVisible());
            return true;
        }
        if (id == cmd::ToolbarCustomize) {
            if (!m_frame.PolicyOn("DisableMenuViewToolbarCustomize", false)) {
                m_bar.Customize();
                RefreshAfterBarChange(m_frame);
            }
            return true;
        }
        // The six size commands are two runs of three: the main bar first, then the panel bar. The
        // stored size is the offset within the run.
        if (id >= 39070 && id <= 39075) {
            setSize(id);
            return true;
        }
        return false;
    }

    bool OnUpdateCommand(int id, CmdState &state) override
    {
        if (id == cmd::ToolbarShow) {
            state.checked = m_bar.isVisible();
            return true;
        }
        // Claimed without touching the state, so the router treats the command as handled by this
        // target.
        if (id == cmd::ToolbarCustomize)
            return true;
        if (id >= 39070 && id <= 39075) {
            // Example: id 39074 gives panel true and offset 1, so the item is checked only when
            // PanelToolbarSize is 1.
            const bool panel = id >= 39073;
            const quint32 size = m_frame.App().Opts().Num(panel ? AppOpts::PanelToolbarSize : AppOpts::ToolbarSize);
            state.checked = size == quint32(id - (panel ? 39073 : 39070));
            return true;
        }
        return false;
    }

private:
    void setSize(int id)
    {
        const bool panel = id >= 39073;
        const quint32 size = quint32(id - (panel ? 39073 : 39070));
        // Kept with the other settings, which are written at exit.
        m_frame.App().Opts().SetNum(panel ? AppOpts::PanelToolbarSize : AppOpts::ToolbarSize, size);
        // Only the bar kind whose size changed is rebuilt: main bars for 39070-39072, panel bars
        // for 39073-39075.
        RebuildBars(m_frame, !panel, panel);
    }

    CMainFrame &m_frame;
    CMainTBar &m_bar;
};

} // namespace

const BarLayout &CMainTBar::DefaultButtons()
{
    static const BarLayout kDefault{39401, 39402, 39403, 39404, 0, 39409, 38201, 38203,
                                    32891, 32887, 32852, 32872, 0,     38414, 38401};
    return kDefault;
}

CMainTBar::CMainTBar(CMainFrame &frame)
    : FrameBar(QStringLiteral("Toolbar"), &frame)
    , m_frame(frame)
{
    // The saved bar layout finds the bar by this name.
    setObjectName(QStringLiteral("Toolbar"));
    // Size and flat style are read once here. Later changes reach the bar only through
    // RebuildBars.
    SetImageSize(ImageSizeFor(frame.App().Opts().Num(AppOpts::ToolbarSize)));
    SetImageStyle(!frame.App().Opts().IsOn(AppOpts::ToolbarNotFlat));
    SetCommandSink([&frame](int command) { frame.RunCommand(command); });
    // Arrows with no list of their own map to 0 and do nothing.
    SetDropDownSink([&frame](int button) {
        if (const int command = DropDownCommand(button))
            frame.RunCommand(command);
    });
    // Button enabled and checked states come from the same router that drives the menus.
    SetStateSource([&frame](int command) { return frame.Router().Update(command); });
    Initialise(QStringLiteral("ToolBar"), DefaultButtons(), kHelpCustomizeToolbar);
}

int CMainTBar::DropDownCommand(int button)
{
    switch (button) {
    case 38106:
        return 38118;
    case 38107:
        return 38119;
    case 38111:
        return 38122;
    default:
        return 0;
    }
}

QMenu *CMainTBar::BuildContextMenu()
{
    // The size items are listed largest id first, and the current ToolbarSize value tells the menu
    // which one to check. The show items take their checks from the router through the callback
    // below.
    BarMenuDef menuDef{cmd::ToolbarCustomize,
                     2052,
                     {39072, 39071, 39070},
                     m_frame.App().Opts().Num(AppOpts::ToolbarSize),
                     {{cmd::ToolbarShow, QT_TRANSLATE_NOOP("korv::FrameBar", "Show &Toolbar")},
                      {cmd::DrivebarShow, QT_TRANSLATE_NOOP("korv::FrameBar", "Show &Drive bar")},
                      {cmd::StatusbarShow, QT_TRANSLATE_NOOP("korv::FrameBar", "Show &Status bar")}}};
    return BuildBarMenu(menuDef, [this](int command) { return m_frame.Router().Update(command); }, this);
}

void CMainTBar::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = BuildContextMenu();
    // exec blocks until the menu closes. It returns null when nothing was chosen, and the item's
    // data holds its command.
    const QAction *chosen = menu->exec(event->globalPos());
    const int command = chosen ? chosen->data().toInt() : 0;
    // The menu is deleted before the command is posted, and the command runs only after this
    // handler has returned.
    delete menu;
    if (command)
        post(m_frame, command);
}

std::unique_ptr<CmdTarget> MakeToolbarCommands(CMainFrame &frame, CMainTBar &bar)
{
    return std::make_unique<ToolbarCommands>(frame, bar);
}

void RebuildBars(CMainFrame &frame, bool mainBars, bool panelBars)
{
    const AppOpts &opts = frame.App().Opts();
    // The flat style is shared by main and panel bars. Only the size option differs between them.
    const bool flat = !opts.IsOn(AppOpts::ToolbarNotFlat);
    if (mainBars) {
        for (CMainTBar *bar : frame.findChildren<CMainTBar *>()) {
            bar->SetImageStyle(flat);
            bar->SetImageSize(CToolBar2::ImageSizeFor(opts.Num(AppOpts::ToolbarSize)));
        }
    }
    if (panelBars) {
        for (CPanelTBar *bar : frame.findChildren<CPanelTBar *>()) {
            bar->SetImageStyle(flat);
            bar->SetImageSize(CToolBar2::ImageSizeFor(opts.Num(AppOpts::PanelToolbarSize)));
        }
    }
    // The drive bars of the same place take their sizes and images as they fill.
    for (DriveBar *bar : frame.findChildren<DriveBar *>()) {
        // A drive bar is refilled only when its kind was asked for. Panel drive bars follow
        // panelBars, the others follow mainBars.
        if (bar->IsPanelBar() ? panelBars : mainBars)
            bar->Fill();
    }
    for (int i = 0; i < 2; ++i) {
        // Layouts are activated now rather than on the next pass, so the new bar sizes take effect
        // at once. Missing panels are skipped.
        if (PaneHost *pane = frame.PanelAt(i); pane && pane->layout())
            pane->layout()->activate();
    }
    if (frame.layout())
        frame.layout()->activate();
    frame.update();
}

void RefreshAfterBarChange(CMainFrame &frame)
{
    // With the option on, each existing panel reloads its view. Otherwise only a repaint of the
    // frame is scheduled.
    if (frame.App().Opts().pane().IsOn(PaneOpts::RefreshBothAfterFileOp)) {
        for (int i = 0; i < 2; ++i) {
            if (PaneHost *pane = frame.PanelAt(i))
                pane->RefreshView(true);
        }
    } else {
        frame.update();
    }
}

} // namespace korv
