#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <optional>

class QWidget;

namespace korv {

// The main window's placement as it is kept under "Frame Window": the show state ("Show": 1
// minimized, 2 maximized, 0 otherwise) and the normal rectangle ("Left", "Top", "Right", "Bottom").
struct FramePlacement
{
    int show = 0;
    QRect rect;

    // Nothing saved yet (top equals bottom).
    static std::optional<FramePlacement> Load();
    void Store() const;
    // The window's own placement: the rectangle it has, or the one it returns to when it is
    // minimized or maximized.
    static FramePlacement Of(const QWidget *window);
};

// Where a saved rectangle may be put: it is kept when it meets the work area of the monitor nearest
// to it; otherwise it keeps its size (no larger than that work area less 20) and is centred there,
// so a window saved on a monitor that is gone comes back on one that is there.
QRect PlaceOnScreen(const QRect &saved, const QList<QRect> &workAreas);

// The main window's bar layout, kept under "Control Bars".
std::optional<QByteArray> LoadBarState();
void StoreBarState(const QByteArray &state);

// The work areas of the screens, for PlaceOnScreen.
QList<QRect> ScreenWorkAreas();

} // namespace korv
