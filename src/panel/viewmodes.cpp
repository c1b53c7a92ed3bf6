/*
 * Maps the view's mode and icon size to the menu item that carries the radio mark, and maps menu
 * items to the view's own commands. It also routes the menu command, its items, the stepping
 * button and the view's mode commands to the panel's view. BuildMenu marks the item CheckedItem
 * picks, showMenu runs the menu at MenuPosition, and ChooseItem turns the chosen item into a view
 * command through the item table.
 */
#include "panel/viewmodes.h"

#include "panel/viewframe.h"

#include <QActionGroup>
#include <QCursor>
#include <QMenu>

namespace korv {

namespace ViewModeMenu {

namespace {

// The view's largest icons that still count as medium and as large.
constexpr int kMediumUpTo = 48;
constexpr int kLargeUpTo = 128;

} // namespace

// Icons and thumbnails are told apart only by size, with both bounds inclusive: 48 gives Medium,
// 96 gives Large and 256 gives Extra large.
int CheckedItem(int viewMode, int iconSize)
{
    switch (viewMode) {
    case FolderView::SmallIcons:
        return kSmall;
    case FolderView::List:
        return kList;
    case FolderView::Details:
        return kDetails;
    case FolderView::Tiles:
        return kTiles;
    // Plain icons (the stepping button's large icons) are marked by their size as the thumbnail
    // sizes are, so some item always shows the mode in use.
    case FolderView::Icons:
    case FolderView::Thumbnails:
        if (iconSize <= kMediumUpTo)
            return kMedium;
        return iconSize <= kLargeUpTo ? kLarge : kExtraLarge;
    default:
        return 0;
    }
}

// A linear search of the item table, so any number that is not an item id, 0 included, yields
// nothing.
std::optional<int> ViewCommandOf(int item)
{
    for (const Item &i : kItems) {
        if (i.id == item)
            return i.viewCommand;
    }
    return std::nullopt;
}

int NextStepCommand(int viewMode)
{
    switch (viewMode) {
    case FolderView::Details:
        return FolderView::CmdLargeIcons;
    case FolderView::SmallIcons:
        return FolderView::CmdList;
    case FolderView::List:
        return FolderView::CmdDetails;
    default:
        // Icons, thumbnails and tiles are all icon-style lists.
        return FolderView::CmdSmallIcons;
    }
}

bool IsViewCommand(int id)
{
    // Two contiguous ranges of the view's commands count, plus the single older thumbnails
    // command.
    return (id >= FolderView::CmdLargeIcons && id <= FolderView::CmdTiles) || id == FolderView::CmdThumbnailsOld
        || (id >= FolderView::CmdDetailsVista && id <= FolderView::CmdListVista);
}

} // namespace ViewModeMenu

namespace vm = ViewModeMenu;

QMenu *ViewModesPart::BuildMenu(QWidget *parent) const
{
    FolderView &view = Panel().View();
    const int checked = vm::CheckedItem(view.viewMode(), view.iconSize());
    auto *menu = new QMenu(parent);
    // The group is parented to the menu, so deleting the menu frees the group and its actions too;
    // exclusivity keeps a single radio mark.
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const vm::Item &item : vm::kItems) {
        QAction *a = menu->addAction(QString::fromLatin1(item.text));
        a->setData(item.id);
        a->setCheckable(true);
        a->setChecked(item.id == checked);
        group->addAction(a);
    }
    return menu;
}

bool ViewModesPart::ChooseItem(int item)
{
    const std::optional<int> command = vm::ViewCommandOf(item);
    if (!command || !Panel().HasView())
        return false;
    Panel().View().execCommand(*command);
    // Switching to Details also sends the panel the command that brings its automatic columns
    // back.
    if (item == vm::kDetails)
        Panel().OnCommand(vm::kRestoreAutomaticColumns);
    return true;
}

QPoint ViewModesPart::MenuPosition() const
{
    ViewFrame &panel = Panel();
    const QPoint cursor = QCursor::pos();
    // A pointer over the panel opens the menu where it is; otherwise the menu opens at the panel's
    // left edge. The title bar is found by the object name ViewTitleBar gives itself; the menu
    // opens just below it, or at the panel's top when it is missing or hidden.
    if (panel.rect().contains(panel.mapFromGlobal(cursor)))
        return cursor;
    const QWidget *title = panel.findChild<QWidget *>(QStringLiteral("PanelTitle"));
    const int below = title && title->isVisible() ? title->geometry().bottom() + 1 : 0;
    return panel.mapToGlobal(QPoint(0, below));
}

void ViewModesPart::showMenu()
{
    QMenu *menu = BuildMenu(&Panel());
    // exec blocks until the menu closes. The chosen item's number is read before the menu, which
    // owns the action, is deleted; 0 means it was dismissed.
    const QAction *chosen = menu->exec(MenuPosition());
    const int item = chosen ? chosen->data().toInt() : 0;
    delete menu;
    if (item)
        ChooseItem(item);
}

bool ViewModesPart::OnCommand(int id)
{
    // Each branch returns true for its command even when the panel has no view, so the command
    // still counts as handled.
    if (id == vm::kCommand) {
        // The menu has nothing to act on without a list.
        if (Panel().HasView())
            showMenu();
        return true;
    }
    if (vm::ViewCommandOf(id)) {
        ChooseItem(id);
        return true;
    }
    if (id == vm::kStepViewMode) {
        if (Panel().HasView())
            Panel().View().execCommand(vm::NextStepCommand(Panel().View().viewMode()));
        return true;
    }
    if (vm::IsViewCommand(id)) {
        if (Panel().HasView())
            Panel().View().execCommand(id);
        return true;
    }
    return false;
}

bool ViewModesPart::OnUpdateCommand(int id, CmdState &state)
{
    if (id == vm::kCommand || id == vm::kStepViewMode || vm::IsViewCommand(id)) {
        state.enabled = Panel().HasView();
        return true;
    }
    if (vm::ViewCommandOf(id)) {
        state.enabled = Panel().HasView();
        // Menu items also get the check mark, computed the same way BuildMenu computes it.
        state.checked = id == vm::CheckedItem(Panel().View().viewMode(), Panel().View().iconSize());
        return true;
    }
    return false;
}

} // namespace korv
