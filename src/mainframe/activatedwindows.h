#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace korv {

class ToolWindow;

// The program's top-level windows in the order of their last activation, most recent first. It
// decides which tool window a command is offered to first and where Ctrl+Tab goes. Everything that
// touches it runs on the user-interface thread, so it needs no lock.
class ActivatedWindows
{
public:
    // Puts `w` at the head (adding it when it is new), unless a Ctrl+Tab cycle holds the order.
    void Activated(QWidget *w);
    // While frozen, activations do not reorder the list (the windows a cycle passes through are
    // activated, but only the one it ends on counts).
    void SetFrozen(bool frozen) { m_frozen = frozen; }
    void Remove(QWidget *w);
    // The windows that still exist, most recent first; dead entries are dropped on the way.
    QList<QWidget *> Windows();
    // The tool windows among them, most recent first, without `except` (the main window).
    QList<ToolWindow *> ToolWindows(const QWidget *except);

    // Ctrl+Tab: the window after `from` in the list (before it with `backwards`), wrapping, skipping
    // `from` itself. A disabled window stands for the dialog it is showing. Null when there is no other.
    QWidget *Next(const QWidget *from, bool backwards);

private:
    void prune();
    QList<QPointer<QWidget>> m_list;
    bool m_frozen = false;
};

// One Ctrl+Tab cycle: while Ctrl stays down, each Tab moves on from the window reached, without
// reordering the list; when the cycle ends the window reached moves to the head.
class WindowCycler
{
public:
    explicit WindowCycler(ActivatedWindows &list) : m_list(list) {}

    // Tab with Ctrl held: the window to activate, or null.
    QWidget *Step(QWidget *current, bool backwards);
    // Any other key, or Ctrl released.
    void End();
    bool InCycle() const { return m_inCycle; }

private:
    ActivatedWindows &m_list;
    QPointer<QWidget> m_reached;
    bool m_inCycle = false;
};

} // namespace korv
