/*
 * Tracks top-level windows as guarded pointers in most-recent-activation order, pruning destroyed
 * ones whenever the list is read. Next steps through that order for Ctrl+Tab. WindowCycler freezes
 * the order for the length of a cycle, starts each step from the window last reached, and records
 * only the final one when End is called.
 */
#include "mainframe/activatedwindows.h"

#include "mainframe/toolwindow.h"

#include <QApplication>

namespace korv {

void ActivatedWindows::prune()
{
    m_list.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
}

void ActivatedWindows::Activated(QWidget *w)
{
    if (!w || m_frozen)
        return;
    prune();
    m_list.removeIf([w](const QPointer<QWidget> &p) { return p == w; });
    m_list.prepend(w);
}

void ActivatedWindows::Remove(QWidget *w)
{
    m_list.removeIf([w](const QPointer<QWidget> &p) { return p.isNull() || p == w; });
}

QList<QWidget *> ActivatedWindows::Windows()
{
    prune();
    QList<QWidget *> out;
    out.reserve(m_list.size());
    for (const QPointer<QWidget> &p : std::as_const(m_list))
        out.append(p.data());
    return out;
}

QList<ToolWindow *> ActivatedWindows::ToolWindows(const QWidget *except)
{
    QList<ToolWindow *> out;
    for (QWidget *w : Windows()) {
        if (w == except)
            continue;
        if (auto *t = dynamic_cast<ToolWindow *>(w))
            out.append(t);
    }
    return out;
}

QWidget *ActivatedWindows::Next(const QWidget *from, bool backwards)
{
    const QList<QWidget *> list = Windows();
    if (list.size() < 2)
        return nullptr;
    qsizetype i = list.indexOf(const_cast<QWidget *>(from));
    // A window not in the list counts as the head: with [A, B, C] and an unknown from, forward
    // gives B and backwards gives C.
    if (i < 0)
        i = 0;
    const qsizetype n = list.size();
    // Example: with [A, B, C] and from B, forward gives C and backwards gives A.
    const qsizetype next = backwards ? (i + n - 1) % n : (i + 1) % n;
    QWidget *w = list.at(next);
    if (!w->isEnabled()) {
        // A window that shows a modal dialog is reached through that dialog.
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->parentWidget()
            && modal->parentWidget()->window() == w)
            return modal;
    }
    return w;
}

QWidget *WindowCycler::Step(QWidget *current, bool backwards)
{
    QWidget *from = (m_inCycle && m_reached) ? m_reached.data() : current;
    QWidget *to = m_list.Next(from, backwards);
    if (!to)
        return nullptr;
    m_inCycle = true;
    m_list.SetFrozen(true);
    // window() maps the returned widget to its top-level window, from which the next Step
    // continues.
    m_reached = to->window();
    return to;
}

void WindowCycler::End()
{
    // Unfrozen first, because Activated ignores calls while the list is frozen.
    m_list.SetFrozen(false);
    if (m_inCycle && m_reached)
        m_list.Activated(m_reached);
    m_inCycle = false;
    m_reached.clear();
}

} // namespace korv
