#pragma once

#include <QObject>
#include <QSize>
#include <array>

namespace korv {

class FrameOpts;
class KorvSplit;
class PaneHost;

// a * b / c rounded to the nearest integer (halves away from zero); 0 when c is 0.
int MulDiv(int a, int b, int c);

// Keeps the split positions in proportion when the panel area changes size. An empty area (a
// minimized window) is neither scaled to nor remembered: scaling to it would turn both positions
// into 0, and the next real size would then be scaled from nothing.
class SplitScaler
{
public:
    // Returns true when `splitX` and `splitY` were scaled to the new area.
    bool Resize(const QSize &area, quint32 &splitX, quint32 &splitY);
    QSize Remembered() const { return m_last; }

private:
    QSize m_last;
};

// The arrangement of the two panels: side by side or one above the other (`Frame` bit 1), both
// shown or only one (`Frame` bit 0), which pane each panel is in (its panel index), and the
// position of the bar between them (`SplitX`, `SplitY`).
class PanelLayout : public QObject
{
    Q_OBJECT

public:
    // `first` starts as panel index 0, `second` as 1.
    PanelLayout(FrameOpts &opts, KorvSplit *splitter, PaneHost *first, PaneHost *second);

    PaneHost *Pane(int index) const { return m_byIndex[size_t(index & 1)]; }
    PaneHost *Other(const PaneHost *pane) const { return pane == m_byIndex[0] ? m_byIndex[1] : m_byIndex[0]; }
    KorvSplit *Splitter() const { return m_splitter; }
    bool IsSplit() const;
    bool IsVertical() const;
    // The position of the bar for the current direction.
    int SplitPosition() const;

    // Only `active` is shown.
    void Maximize(PaneHost *active);
    // Both are shown, index 0 first.
    void Split();
    // While maximized: `pane` takes the place of the one shown.
    void ShowOnly(PaneHost *pane);

    enum class SplitResult { Split, Equalised, Turned };
    // Split Vertically (true) or Horizontally (false): splits a maximized layout in that direction,
    // makes the panes equal when already split that way, or turns the split otherwise.
    SplitResult SplitInDirection(bool vertical);
    // The panels exchange their indexes and, when split, their panes.
    void Swap();

    // Puts the bar at the stored position (at least the least pane size from either end).
    void ApplySplitPosition();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onBarReleased(int pos);
    void tellMaximized();

    FrameOpts &m_opts;
    KorvSplit *m_splitter;
    std::array<PaneHost *, 2> m_byIndex;
    SplitScaler m_scaler;
};

} // namespace korv
