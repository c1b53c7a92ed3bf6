/*
 * Provides the splitter behind the two panels, whose handles ask the drag lock on each mouse
 * press. CSplitter2 fixes the bar width, applies sizes only on release and keeps panes from
 * collapsing. KorvSplit installs LockableHandle through createHandle, and each handle keeps a
 * pointer back to it.
 */
#include "mainframe/korvsplit.h"

#include <QMouseEvent>
#include <QSplitterHandle>

namespace korv {

namespace {

class LockableHandle : public QSplitterHandle
{
public:
    LockableHandle(Qt::Orientation o, KorvSplit *parent)
        : QSplitterHandle(o, parent)
        , m_split(parent)
    {
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // Without the press the handle never tracks, so the whole drag is refused.
        if (m_split->DragLocked()) {
            e->accept();
            return;
        }
        QSplitterHandle::mousePressEvent(e);
    }

private:
    KorvSplit *m_split;
};

} // namespace

CSplitter2::CSplitter2(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
    setHandleWidth(kBarWidth);
    setOpaqueResize(false);
    setChildrenCollapsible(false);
}

KorvSplit::KorvSplit(Qt::Orientation orientation, QWidget *parent)
    : CSplitter2(orientation, parent)
{
    setObjectName(QStringLiteral("KorvSplit"));
}

QSplitterHandle *KorvSplit::createHandle()
{
    return new LockableHandle(orientation(), this);
}

} // namespace korv
