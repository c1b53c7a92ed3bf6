#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <span>

class QAction;
class QMenu;
class QMenuBar;

namespace korv {

class CommandRouter;

// One line of menu 100: an item (its text comes from the command table), a separator, the start or
// the end of a pop-up.
struct MenuLine
{
    enum Kind : quint8 { Item, Separator, Popup, End };
    Kind kind;
    int id = 0;
    const char *title = nullptr;
};

// Menu 100 as data: Folder, Command, Prompt, View, Tools, Panel, Help.
std::span<const MenuLine> Menu100();

// The main menu, built from Menu100 and the command table. Every item sends its number through the
// router; before a pop-up opens, each item is enabled, checked and worded as the router says.
class MainMenu : public QObject
{
    Q_OBJECT

public:
    MainMenu(QMenuBar *bar, CommandRouter &router, std::function<bool()> tabsDisabled, QObject *parent = nullptr);

    // The item of a command in the menu now (the first one, for a number used twice); null when absent.
    QAction *Action(int id) const;
    // The top-level pop-up at `position` (0 Folder ... 6 Help).
    QMenu *Popup(int position) const;
    // The Tabs pop-up currently in the View menu (the full one or the one-item "Enable Tabs" one).
    QMenu *TabsPopup() const;

    // What happens before `menu` opens (public so that a test can open a menu without a screen).
    void Prepare(QMenu *menu);

private:
    QAction *addItem(QMenu *menu, int id, bool mainItem);
    void swapTabsPopup();
    // The Column pop-up: one item per column of the active panel's list, or the grayed "Empty".
    void refillColumns(QMenu *menu);

    CommandRouter &m_router;
    std::function<bool()> m_tabsDisabled;
    QList<QMenu *> m_popups;
    QHash<int, QPointer<QAction>> m_actions;
    // The View menu's first pop-up, in its two forms; both live as long as the window.
    QPointer<QMenu> m_tabsFull;
    QPointer<QMenu> m_tabsEnableOnly;
    QPointer<QAction> m_enableTabsItem;
};

} // namespace korv
