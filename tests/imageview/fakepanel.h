/*
 * Stands in for a file panel over a fixed list of paths, so DlgImgView tests can set focus and
 * selection count by hand. Every change of focus or count goes through notify, which posts a Show
 * of the focused path and count to the bound window. Navigation calls made by the window therefore
 * reach it back only once the event loop runs.
 */
#pragma once

#include "imageview/dlgimgview.h"
#include "imageview/imgviewpanel.h"

#include <QPointer>
#include <QStringList>

namespace korv::test {

// A panel over a fixed list of paths: one focused item, the selection count set by the test, and
// every move telling the window from the event loop, as a real panel's change notice does.
class FakePanel : public ImgViewPanel
{
public:
    explicit FakePanel(QStringList items) : m_items(std::move(items)) {}

    void Bind(DlgImgView *view) { m_view = view; }
    int Focus() const { return m_focus; }
    void SetFocus(int index, int count = 1)
    {
        m_focus = index;
        m_count = count;
        notify();
    }
    void SetCount(int count)
    {
        m_count = count;
        notify();
    }
    int deletes = 0;

    // Empty while nothing is focused, as at the start with focus -1.
    QString FocusedPath() const override { return m_focus >= 0 && m_focus < m_items.size() ? m_items[m_focus] : QString(); }
    int SelectedCount() const override { return m_count; }
    bool CanSelectNextItem(bool forward) const override
    {
        const int next = m_focus + (forward ? 1 : -1);
        return next >= 0 && next < m_items.size();
    }
    QString NextItemPath(bool forward) const override
    {
        return CanSelectNextItem(forward) ? m_items[m_focus + (forward ? 1 : -1)] : QString();
    }
    bool SelectNextItem(bool forward) override
    {
        if (!CanSelectNextItem(forward))
            return false;
        SetFocus(m_focus + (forward ? 1 : -1));
        return true;
    }
    bool SelectFirstItem() override
    {
        SetFocus(0);
        return true;
    }
    bool SelectLastItem() override
    {
        SetFocus(int(m_items.size()) - 1);
        return true;
    }
    bool ShowObject(const QString &path) override
    {
        // indexOf gives -1 for a path that is not in the list; that case is refused without moving
        // the focus.
        const int at = int(m_items.indexOf(path));
        if (at < 0)
            return false;
        SetFocus(at);
        return true;
    }
    // Only counts the requests; no file is touched.
    void PostDelete() override { ++deletes; }

private:
    void notify()
    {
        if (!m_view)
            return;
        QPointer<DlgImgView> view = m_view;
        // Path and count are captured now, so each posted Show reports the state of its own move.
        // The guarded pointer is checked again inside, so the call is skipped if the window was
        // deleted before the event ran.
        QMetaObject::invokeMethod(view, [view, path = FocusedPath(), count = m_count] {
            if (view)
                view->Show(path, count);
        }, Qt::QueuedConnection);
    }

    QStringList m_items;
    int m_focus = -1;
    int m_count = 0;
    QPointer<DlgImgView> m_view;
};

} // namespace korv::test
