#pragma once

#include "mainframe/cmdtarget.h"
#include "panel/favitem.h"

#include <QList>
#include <QPoint>

#include <functional>

class QMenu;
class QWidget;

namespace korv {

class CMainFrame;
class ViewFrame;

// The favorites, shared by both panels and every running window: the Favorites menu (38113), Add
// to Favorites (32825) and Organize Favorites (32826). A command part of the main window.
class FavoritesPart : public CmdTarget
{
public:
    static constexpr int kMaxFavorites = 10000;

    explicit FavoritesPart(CMainFrame &frame);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    const QList<FavItem> &List() const { return m_list; }
    void SetList(const QList<FavItem> &list) { m_list = list; }

    // From the store (at start, and when another instance changed it).
    void Load();
    // To the store; then the other instances are told.
    void Store();
    // The active panel's folder becomes the last favorite (an existing one of it is moved there).
    void Add();
    // The folders of the favorite at `index` into the panels.
    void Choose(int index);
    // The menu; its favorites' items act when chosen. The caller owns it.
    QMenu *BuildMenu(QWidget *parent);
    // The text a favorite is shown by: its label, else its first folder's display text.
    QString DisplayText(const FavItem &item) const;

    // How the other instances are told (set by the application), how the menu and the dialog
    // are run: seams for tests.
    void SetBroadcaster(std::function<void()> broadcast) { m_broadcast = std::move(broadcast); }
    void SetMenuRunner(std::function<void(QMenu *, const QPoint &)> runner) { m_runMenu = std::move(runner); }

private:
    ViewFrame *activePanel() const;
    ViewFrame *passivePanel() const;
    QPoint menuPoint() const;
    void organize();

    CMainFrame &m_frame;
    QList<FavItem> m_list;
    std::function<void()> m_broadcast;
    std::function<void(QMenu *, const QPoint &)> m_runMenu;
};

} // namespace korv
