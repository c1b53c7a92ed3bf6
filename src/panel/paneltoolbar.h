#pragma once

#include "panel/panelpart.h"

#include <QPoint>

#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace korv {

class CPanelTBar;
class FrameBar;

// The panel's tool bar: shown or hidden by 38503 (kept per panel), customized by 38505 (both
// panels then show the same buttons), and the lists its arrows and buttons open below themselves.
class PanelToolbarPart : public PanelPart
{
public:
    // The value under the panel's bar-state key that keeps whether the bar is shown.
    static QString VisibleValueName();
    static QString BarStateKey(int panelIndex);

    explicit PanelToolbarPart(ViewFrame &panel);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    CPanelTBar &Bar() const { return *m_bar; }
    bool IsBarShown() const;

    // Where the bar's commands for the main window go; by default the main window's router, or
    // the panel itself outside a main window.
    void SetCommandPoster(std::function<void(int)> post) { m_post = std::move(post); }
    // How a list is shown at a point (by default modally); a seam for tests.
    void SetMenuRunner(std::function<QAction *(QMenu *, const QPoint &)> run) { m_runMenu = std::move(run); }

private:
    void wireBar();
    void setShown(bool shown);
    void saveShown() const;
    void arrow(int button);
    void click(int command);
    // Makes the panel the active one, as a click into it does; false when it stays passive.
    bool activate();
    void postToFrame(int command);
    // Where a list of the command drops down, when a tool bar asked for it; nothing otherwise.
    std::optional<QPoint> dropPoint(int button, bool evenFromKey) const;
    FrameBar *mainBar() const;
    // The keys held with the click of `button` on this panel's bar or the main bar that is being
    // carried out now; none when the command came another way.
    Qt::KeyboardModifiers clickModifiers(int button) const;
    bool runMenu(QMenu *menu, const QPoint &at, int *chosen = nullptr);
    void customize();

    CPanelTBar *m_bar = nullptr;
    std::function<void(int)> m_post;
    std::function<QAction *(QMenu *, const QPoint &)> m_runMenu;
};

} // namespace korv
