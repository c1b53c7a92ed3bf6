#pragma once

#include "companion/folderview/folderview.h"
#include "panel/panelpart.h"

#include <QPoint>

#include <optional>

class QMenu;
class QWidget;

namespace korv {

// The items of the view-mode menu and the view commands they stand for.
namespace ViewModeMenu {

inline constexpr int kCommand = 32815;
inline constexpr int kExtraLarge = 32832;
inline constexpr int kLarge = 32833;
inline constexpr int kMedium = 32834;
inline constexpr int kSmall = 32835;
inline constexpr int kList = 32836;
inline constexpr int kDetails = 32837;
inline constexpr int kTiles = 32838;
// Posted to the panel after Details: its automatic column set comes back.
inline constexpr int kRestoreAutomaticColumns = 38121;
// The shell's own views button: steps the list through its modes.
inline constexpr int kStepViewMode = 28718;

struct Item
{
    int id;
    const char *text;
    int viewCommand;
};
inline constexpr Item kItems[] = {
    {kExtraLarge, "E&xtra large", FolderView::CmdExtraLarge},
    {kLarge, "L&arge", FolderView::CmdLarge},
    {kMedium, "&Medium", FolderView::CmdMedium},
    {kSmall, "&Small", FolderView::CmdSmall},
    {kList, "&List", FolderView::CmdListVista},
    {kDetails, "&Details", FolderView::CmdDetailsVista},
    {kTiles, "&Tiles", FolderView::CmdTilesVista},
};

// The item that carries the radio mark for a view mode and icon size; 0 for none.
int CheckedItem(int viewMode, int iconSize);
// The view command of an item; nothing for a number that is no item.
std::optional<int> ViewCommandOf(int item);
// The view command 28718 stands for in a view mode: details to large icons, small icons to list,
// list to details, and every icon-style mode to small icons.
int NextStepCommand(int viewMode);
// Whether the number is one of the view's mode commands (28713 to 28753).
bool IsViewCommand(int id);

} // namespace ViewModeMenu

// The view-mode menu (32815), its items (32832 to 32838), the stepping views button (28718) and
// the view's mode commands reaching the panel.
class ViewModesPart : public PanelPart
{
public:
    // Besides the command, the menu is offered as "View" in the menu of the folder's background.
    explicit ViewModesPart(ViewFrame &panel);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    // The menu for the panel's current mode, items carrying their numbers as data; the caller owns it.
    QMenu *BuildMenu(QWidget *parent) const;
    // Carries out an item of the menu; false for a number that is none.
    bool ChooseItem(int item);
    // Where the menu opens: below the pointer when it is over the panel, else below the title.
    QPoint MenuPosition() const;

private:
    void showMenu();
};

} // namespace korv
