#pragma once

#include "mainframe/framebar.h"

namespace korv {

class AppServices;

// A panel's tool bar: layout value "PanelToolBar", shared by both panels; its arrows and clicks are
// wired by the panel that owns it. A right click offers the active panel's bar menu.
class CPanelTBar : public FrameBar
{
    Q_OBJECT

public:
    static const BarLayout &DefaultButtons();

    explicit CPanelTBar(AppServices &app, QWidget *parent = nullptr);

    // Where a chosen context-menu command goes (the main window, posted).
    void SetMenuSink(std::function<void(int)> sink) { m_menuSink = std::move(sink); }
    // The context menu as it would open now; the caller owns it.
    QMenu *BuildContextMenu();

Q_SIGNALS:
    // A right click, before the menu is built: the panel becomes the active one first.
    void contextMenuRequested();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    AppServices &m_app;
    std::function<void(int)> m_menuSink;
};

} // namespace korv
