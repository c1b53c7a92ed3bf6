#pragma once

#include "companion/shell/volumes.h"
#include "panel/panelpart.h"

#include <QList>
#include <QPoint>

#include <functional>

class QMenu;
class QWidget;

namespace korv {

class DriveBar;
class PIDL;

// The panel's navigation menus: the title bar's menu (32803), the drives menus (38122 for the
// active panel, 32807/32808 for the first or second one) and the network menus (38112,
// 32823/32824). Drives are the mounted volumes numbered by the volume table; network locations
// are the mounted network file systems.
class NavMenusPart : public PanelPart
{
public:
    explicit NavMenusPart(ViewFrame &panel);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    // The panel a drives or network command is for: the first or second panel while both are
    // shown, this (the active) panel otherwise.
    ViewFrame &TargetPanel(int id) const;

    // The menus; choosing an item acts at once. `activateFirst`: the target becomes the active
    // panel before the active panel goes to the chosen place. The caller owns the menu.
    QMenu *BuildNavigationMenu(QWidget *parent);
    QMenu *BuildDrivesMenu(ViewFrame &target, bool activateFirst, QWidget *parent);
    QMenu *BuildNetworkMenu(ViewFrame &target, bool activateFirst, QWidget *parent);

    // Where the mount table comes from (by default the process's own), and how a menu is shown
    // (by default modally at the point): seams for tests.
    void SetMountSource(std::function<QList<MountEntry>()> source) { m_mounts = std::move(source); }
    void SetMenuRunner(std::function<void(QMenu *, const QPoint &)> runner) { m_runMenu = std::move(runner); }

private:
    QList<MountEntry> mounts() const;
    void showBelowTitle(ViewFrame &target, QMenu *menu);
    void goTo(ViewFrame &target, bool activateFirst, const PIDL &folder);
    // The drive bar whose buttons' targets the drives menu takes: the main window's, or a lone
    // panel's own.
    const DriveBar *driveBar(const ViewFrame &target) const;
    void postCommand(int id);

    std::function<QList<MountEntry>()> m_mounts;
    std::function<void(QMenu *, const QPoint &)> m_runMenu;
};

} // namespace korv
