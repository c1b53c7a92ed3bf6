/*
 * Builds the main menu bar from a static table of menu lines and keeps each item's state current
 * whenever a menu opens. The constructor walks kMenu100 with a stack of open pop-ups: each Popup
 * line opens a menu and each End line closes it. addItem turns every Item line into an action
 * whose trigger runs its command through the router. Every pop-up calls Prepare just before it
 * shows. Prepare asks the router for each item's enabled, checked and text state and refills the
 * Column pop-up with the active panel's columns. For the View menu, it also shows either the full
 * Tabs pop-up or a one-item pop-up, depending on the tabsDisabled callback.
 */
#include "mainframe/mainmenu.h"

#include "mainframe/cmdtable.h"
#include "mainframe/commands.h"
#include "mainframe/dynranges.h"
#include "mainframe/log.h"
#include "mainframe/router.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace korv {

namespace {

using L = MenuLine;
// Separator and End lines carry no id or title. End closes the innermost open pop-up.
constexpr L Sep{L::Separator};
constexpr L End{L::End};
// An item holds only a command id. Its text, tips and checkability come from the command table
// when the action is made.
constexpr L item(int id) { return L{L::Item, id}; }
constexpr L popup(const char *title) { return L{L::Popup, 0, title}; }

// Two items are left out on this system: the panel's own status bar (38504), which
// the panels do not have here, and "Rate this app" (32900), since there is no store to rate in.
// clang-format off
constexpr MenuLine kMenu100[] = {
    popup("&Folder"),
        item(cmd::FolderSelected), item(cmd::FolderParent), item(cmd::FolderRoot),
        item(cmd::FolderComputer), item(cmd::FolderDesktop), Sep,
        item(cmd::FolderMatch), Sep,
        item(cmd::FolderPrevious), item(cmd::FolderNext), item(cmd::FolderFavorites), item(cmd::FolderHistory), Sep,
        item(cmd::FolderGoto), item(cmd::FolderJump), item(cmd::FolderNetwork), Sep,
        item(cmd::AppExit),
    End,
    popup("&Command"),
        item(cmd::FileCopy), item(cmd::FileMove), item(cmd::FileRename), item(cmd::FileDelete), item(cmd::FileUndo), Sep,
        item(cmd::FileSplit), item(cmd::FileMerge), item(cmd::FileList), item(cmd::FileStamp), Sep,
        popup("Copy to C&lipboard"),
            item(cmd::ClipName), item(cmd::ClipPath), item(cmd::ClipNameAlias), item(cmd::ClipPathAlias), Sep,
            popup("Time &Short"),
                item(cmd::ClipTimeShortCreated), item(cmd::ClipTimeShortModified), item(cmd::ClipTimeShortAccessed),
            End,
            popup("Time &Long"),
                item(cmd::ClipTimeLongCreated), item(cmd::ClipTimeLongModified), item(cmd::ClipTimeLongAccessed),
            End,
            popup("C&olumn"),
                item(cmd::ClipColumnFirst),
            End,
        End, Sep,
        item(cmd::Select), item(cmd::InvertSelection), item(cmd::SelectAll), item(cmd::DeselectAll),
    End,
    popup("&Prompt"),
        item(cmd::PromptSwitchTo), item(cmd::PromptExecuteOrOpen), item(cmd::PromptClear), Sep,
        item(cmd::PromptInsertName), item(cmd::PromptInsertPath), item(cmd::PromptInsertNameAlias),
        item(cmd::PromptInsertPathAlias), item(cmd::PromptUndoInsert),
    End,
    popup("&View"),
        popup("&Tabs"),
            item(cmd::TabOpenNew), item(cmd::TabDuplicate), item(cmd::TabClose), Sep,
            item(cmd::TabNext), item(cmd::TabPrevious), Sep,
            item(cmd::TabsAlwaysShow), item(cmd::TabsToggle),
        End,
        popup("Tool&bar"), item(cmd::ToolbarShow), item(cmd::ToolbarCustomize), End,
        popup("&Drive bar"), item(cmd::DrivebarShow), item(cmd::DrivebarRefresh), End,
        popup("&Status bar"), item(cmd::StatusbarShow), item(cmd::StatusbarIndicators), End, Sep,
        popup("&Font"), item(cmd::FontSystem), item(cmd::FontCustom), End,
        popup("Te&xt Color"), item(cmd::TextColorSystem), item(cmd::TextColorCustom), End,
        popup("Bac&kground Color"), item(cmd::BkgColorSystem), item(cmd::BkgColorCustom), End, Sep,
        item(cmd::FullScreen), item(cmd::MaximizeRestore), item(cmd::Iconize), Sep,
        item(cmd::RefreshAll), Sep,
        item(cmd::Options), item(cmd::ImportSettings), item(cmd::ExportSettings),
    End,
    popup("&Tools"),
        item(cmd::QuickEditPreferred), item(cmd::QuickEditAlternative), Sep,
        item(cmd::QuickViewPreferred), item(cmd::QuickViewAlternative), Sep,
        item(cmd::QuickFindPreferred), item(cmd::QuickFindAlternative), Sep,
        item(cmd::CompareFilesPreferred), item(cmd::CompareFilesAlternative),
        item(cmd::CompareFoldersPreferred), item(cmd::CompareFoldersAlternative),
        item(cmd::SynchronizePreferred), item(cmd::SynchronizeAlternative), Sep,
        item(cmd::NewFolder), item(cmd::NewJunctionPoint), item(cmd::ResizeImages), Sep,
        item(cmd::FolderOptions), item(cmd::EnableZipFolders), item(cmd::CommandPromptWindow),
        item(cmd::RestartElevated), Sep,
        item(cmd::DiskUsage), Sep,
        item(cmd::MapNetworkDrive), item(cmd::DisconnectNetworkDrive),
    End,
    popup("P&anel"),
        item(cmd::PanelNext), item(cmd::PanelSwitchToFolders), Sep,
        item(cmd::PanelFolderBar), item(cmd::PanelToolbar), item(cmd::PanelDrivebar),
        item(cmd::PanelCustomizeToolbar), item(cmd::PanelResetDrivebar), Sep,
        item(cmd::PanelStoreColumns), item(cmd::PanelRestoreColumns), Sep,
        item(cmd::PanelSetFilter), item(cmd::PanelRemoveFilter), Sep,
        item(cmd::PanelMaximizeSplit), item(cmd::PanelSplitVertically), item(cmd::PanelSplitHorizontally),
        item(cmd::PanelSwap), Sep,
        item(cmd::PanelRefresh),
    End,
    popup("&Help"),
        item(cmd::HelpUsersGuide), Sep,
        item(cmd::HelpWelcome), item(cmd::HelpTipOfTheDay), item(cmd::HelpSystemInfo), item(cmd::UnhideMessages), Sep,
        item(cmd::HelpCheckForUpdates), Sep,
        item(cmd::HelpAbout),
    End,
};
// clang-format on

constexpr char kEnableTabsText[] = "&Enable Tabs";

} // namespace

// Exposes the same table the constructor builds from, as a read-only span.
std::span<const MenuLine> Menu100()
{
    return kMenu100;
}

MainMenu::MainMenu(QMenuBar *bar, CommandRouter &router, std::function<bool()> tabsDisabled, QObject *parent)
    : QObject(parent)
    , m_router(router)
    , m_tabsDisabled(std::move(tabsDisabled))
{
    // The innermost open pop-up is last. An empty stack means the next pop-up goes directly on the
    // menu bar.
    QList<QMenu *> stack;
    for (const MenuLine &line : kMenu100) {
        switch (line.kind) {
        case MenuLine::Popup: {
            QMenu *menu = stack.isEmpty() ? bar->addMenu(QString::fromUtf8(line.title))
                                          : stack.last()->addMenu(QString::fromUtf8(line.title));
            // Nested pop-ups are connected too, so every submenu refreshes its items each time it
            // opens.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { Prepare(menu); });
            // The top-level menus are recorded in table order: Folder is 0, Command 1, Prompt 2
            // and View 3. The first pop-up opened while View is the only open menu, the Tabs
            // pop-up, is kept as the full Tabs menu.
            if (stack.isEmpty())
                m_popups.append(menu);
            else if (stack.size() == 1 && m_popups.size() == 4 && !m_tabsFull)
                m_tabsFull = menu; // the View menu's first pop-up
            stack.append(menu);
            break;
        }
        case MenuLine::End:
            stack.removeLast();
            break;
        case MenuLine::Separator:
            stack.last()->addSeparator();
            break;
        case MenuLine::Item:
            addItem(stack.last(), line.id, true);
            break;
        }
    }
    // The enable-only pop-up copies the title of the full Tabs pop-up. It is parented to the bar
    // but stays outside every menu until swapTabsPopup puts it in.
    m_tabsEnableOnly = new QMenu(m_tabsFull ? m_tabsFull->title() : QString(), bar);
    // Passing false keeps this copy of TabsToggle out of m_actions, so the full menu's item
    // remains the registered one.
    m_enableTabsItem = addItem(m_tabsEnableOnly, cmd::TabsToggle, false);
    if (m_enableTabsItem)
        m_enableTabsItem->setText(QString::fromLatin1(kEnableTabsText));
    connect(m_tabsEnableOnly, &QMenu::aboutToShow, this, [this] { Prepare(m_tabsEnableOnly); });
}

// Returns nullptr and adds nothing when the id has no table entry or no menu text. Callers check
// for that, as the constructor does before renaming the enable-only item.
QAction *MainMenu::addItem(QMenu *menu, int id, bool mainItem)
{
    const CommandDef *def = FindCommand(id);
    if (!def || !def->menuText) {
        qCWarning(lcMainframe) << "menu item without a menu text:" << id;
        return nullptr;
    }
    QAction *a = menu->addAction(QString::fromUtf8(def->menuText));
    a->setData(id);
    a->setCheckable(def->checkable);
    a->setStatusTip(CommandPrompt(id));
    a->setToolTip(CommandToolTip(id));
    // The id is captured by value, so each action runs its own command through the router, in the
    // same way a key does.
    connect(a, &QAction::triggered, this, [this, id] { m_router.Execute(id); });
    // When an id occurs more than once in the table, the first action made for it is the one
    // registered.
    if (mainItem && !m_actions.contains(id))
        m_actions.insert(id, a);
    return a;
}

// Returns at once unless the menu contains a plain item whose id lies in the column range. In the
// table, only the Column pop-up does.
void MainMenu::refillColumns(QMenu *menu)
{
    const QList<QAction *> old = menu->actions();
    if (std::none_of(old.cbegin(), old.cend(), [](const QAction *a) {
            return !a->menu() && a->data().isValid() && dyn::kColumnItems.Contains(a->data().toInt());
        }))
        return;
    // The columns are the active panel's as they are now: asked afresh at every opening.
    const CmdState state = m_router.Update(dyn::kColumnItems.first);
    for (QAction *a : old) {
        menu->removeAction(a);
        // Every old action is removed from the menu. All of them are deleted except the registered
        // first-column item, which is kept for reuse when there are no columns.
        if (a != m_actions.value(dyn::kColumnItems.first))
            a->deleteLater();
    }
    const QStringList names = state.entries.value_or(QStringList());
    // If no column items were made, the registered item comes back with its table text restored,
    // because earlier openings may have replaced that text.
    if (dyn::FillMenu(menu, dyn::kColumnItems, names) == 0) {
        if (QAction *empty = m_actions.value(dyn::kColumnItems.first)) {
            empty->setText(QString::fromUtf8(FindCommand(dyn::kColumnItems.first)->menuText));
            menu->addAction(empty);
        }
        return;
    }
    // Each filled item gets its status tip and router connection from the id read back from its
    // data.
    for (QAction *a : menu->actions()) {
        const int id = a->data().toInt();
        a->setStatusTip(CommandPrompt(id));
        connect(a, &QAction::triggered, this, [this, id] { m_router.Execute(id); });
    }
}

QAction *MainMenu::Action(int id) const
{
    // While the enable-only pop-up is the one shown, TabsToggle resolves to its Enable Tabs item,
    // not to the hidden full menu's item.
    if (id == cmd::TabsToggle && m_enableTabsItem && TabsPopup() == m_tabsEnableOnly)
        return m_enableTabsItem;
    return m_actions.value(id);
}

QMenu *MainMenu::Popup(int position) const
{
    return m_popups.value(position);
}

// Returns the first submenu in the View menu, which is whichever Tabs pop-up is shown at that
// moment.
QMenu *MainMenu::TabsPopup() const
{
    QMenu *view = m_popups.value(3);
    if (!view)
        return nullptr;
    for (QAction *a : view->actions()) {
        if (a->menu())
            return a->menu();
    }
    return nullptr;
}

void MainMenu::swapTabsPopup()
{
    QMenu *view = m_popups.value(3);
    if (!view || !m_tabsFull || !m_tabsEnableOnly)
        return;
    QMenu *shown = TabsPopup();
    // The tabs setting is read at each opening of the View menu. When the wanted pop-up is already
    // shown, nothing changes.
    QMenu *wanted = m_tabsDisabled() ? m_tabsEnableOnly.data() : m_tabsFull.data();
    if (shown == wanted || !shown)
        return;
    // The replacement goes in under the title the first pop-up had.
    wanted->setTitle(shown->title());
    // The wanted pop-up is inserted before the current one and the current one is then removed, so
    // the Tabs entry keeps its place in the View menu. The removed pop-up is not deleted and can
    // be swapped back in later.
    view->insertMenu(shown->menuAction(), wanted);
    view->removeAction(shown->menuAction());
}

void MainMenu::Prepare(QMenu *menu)
{
    // The Tabs swap runs first, so the pop-up shown in the View menu already matches the current
    // setting before the items are updated.
    if (menu == m_popups.value(3))
        swapTabsPopup();
    refillColumns(menu);
    for (QAction *a : menu->actions()) {
        // Separators, submenus and actions without an id are skipped. Each submenu refreshes
        // itself when it opens.
        if (a->isSeparator() || a->menu() || !a->data().isValid())
            continue;
        const int id = a->data().toInt();
        const CmdState state = m_router.Update(id);
        a->setEnabled(state.enabled);
        if (a->isCheckable())
            a->setChecked(state.checked);
        // Only commands that report a text get relabelled; RestartElevated, for example, switches
        // its label between the administrator and standard-user versions.
        if (state.text)
            a->setText(*state.text);
    }
}

} // namespace korv
