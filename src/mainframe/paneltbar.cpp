/*
 * Builds the panel tool bar, which stays docked at the top of its panel with a size and flat style
 * taken from the application options. Its right-click menu is built fresh on each click; the
 * command chosen there is handed to the installed sink after the menu is gone.
 */
#include "mainframe/paneltbar.h"
#include "mainframe/appservices.h"
#include "mainframe/commands.h"
#include "settings/appopts.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace korv {

const BarLayout &CPanelTBar::DefaultButtons()
{
    // Built once, on first call, and returned by reference.
    static const BarLayout kDefault{38102, 38106, 38107, 38108, 38111, 38113, 38110, 32815};
    return kDefault;
}

CPanelTBar::CPanelTBar(AppServices &app, QWidget *parent)
    : FrameBar(QStringLiteral("Panel Toolbar"), parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("PanelToolbar"));
    // Docked at the top of its panel, always.
    setMovable(false);
    setFloatable(false);
    SetImageSize(ImageSizeFor(app.Opts().Num(AppOpts::PanelToolbarSize)));
    // The image style is flat unless the ToolbarNotFlat option is on.
    SetImageStyle(!app.Opts().IsOn(AppOpts::ToolbarNotFlat));
    Initialise(QStringLiteral("PanelToolBar"), DefaultButtons(), 39451);
}

QMenu *CPanelTBar::BuildContextMenu()
{
    // The menu gets the customise command, the current image size option and entries to show the
    // folder bar, this tool bar and the drive bar.
    BarMenuDef menuDef{cmd::PanelCustomizeToolbar,
                     2053,
                     {39075, 39074, 39073},
                     m_app.Opts().Num(AppOpts::PanelToolbarSize),
                     {{cmd::PanelFolderBar, QT_TRANSLATE_NOOP("korv::FrameBar", "Show &Folder bar")},
                      {cmd::PanelToolbar, QT_TRANSLATE_NOOP("korv::FrameBar", "Show Panel &Toolbar")},
                      {cmd::PanelDrivebar, QT_TRANSLATE_NOOP("korv::FrameBar", "Show Panel &Drive bar")}}};
    return BuildBarMenu(menuDef, StateSource(), this);
}

void CPanelTBar::contextMenuEvent(QContextMenuEvent *event)
{
    // Emitted before the menu is built, so listeners can make this panel the active one and the
    // menu reflects it.
    Q_EMIT contextMenuRequested();
    QMenu *menu = BuildContextMenu();
    const QAction *chosen = menu->exec(event->globalPos());
    // A dismissed menu, or an action whose data holds no number, yields 0 and sends nothing.
    const int command = chosen ? chosen->data().toInt() : 0;
    // The menu goes before the command runs, so the command never meets an open menu.
    delete menu;
    if (command && m_menuSink)
        m_menuSink(command);
}

} // namespace korv
