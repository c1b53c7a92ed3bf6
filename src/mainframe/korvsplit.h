#pragma once

#include <QSplitter>
#include <functional>

namespace korv {

// A splitter of the static kind: a 7-pixel bar, moved with the mouse and applied when the bar is
// released (the bar is drawn where it would go while it is dragged).
class CSplitter2 : public QSplitter
{
    Q_OBJECT

public:
    static constexpr int kBarWidth = 7;
    // The least a pane is given when its size is set.
    static constexpr int kMinPane = 10;

    explicit CSplitter2(Qt::Orientation orientation, QWidget *parent = nullptr);
};

// The splitter between the two panels. An administrator can lock it in place: then a drag of its
// bar does not start.
class KorvSplit : public CSplitter2
{
    Q_OBJECT

public:
    explicit KorvSplit(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Asked when a drag would start; true keeps the bar where it is.
    void SetDragLock(std::function<bool()> locked) { m_locked = std::move(locked); }
    bool DragLocked() const { return m_locked && m_locked(); }

protected:
    QSplitterHandle *createHandle() override;

private:
    std::function<bool()> m_locked;
};

} // namespace korv
