#pragma once

#include "mainframe/framebar.h"

#include <memory>

namespace korv {

class CMainFrame;
class CmdTarget;

// The main window's tool bar: layout value "ToolBar", drop-down lists of Previous, Next and
// Computer, and the main window's bar menu on a right click.
class CMainTBar : public FrameBar
{
    Q_OBJECT

public:
    // The designed buttons, separators as 0.
    static const BarLayout &DefaultButtons();

    explicit CMainTBar(CMainFrame &frame);

    // The command an arrow posts to the main window; 0 for arrows with no list of their own.
    static int DropDownCommand(int button);
    // The context menu as it would open now; the caller owns it.
    QMenu *BuildContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    CMainFrame &m_frame;
};

// The main window's commands about its tool bars: show (38402), customize (38403) and the button
// sizes of the main (39070-39072) and panel (39073-39075) tool bars.
std::unique_ptr<CmdTarget> MakeToolbarCommands(CMainFrame &frame, CMainTBar &bar);

// The images and sizes of the tool bars and drive bars from the settings (`Settings` bit 1, the
// button sizes), then the panels and the window laid out again: after a size command, and after
// the Options dialog or another instance changed the settings.
void RebuildBars(CMainFrame &frame, bool mainBars = true, bool panelBars = true);

// After a bar changed its buttons: both panels refresh when the option asks for it after changes
// to the panels, the window is redrawn otherwise.
void RefreshAfterBarChange(CMainFrame &frame);

} // namespace korv
