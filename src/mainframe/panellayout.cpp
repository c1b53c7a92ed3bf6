/*
 * Arranges the two panels in one splitter: which panel sits first, whether both or only one are
 * shown, and where the bar between them lies. The split and direction bits and both bar positions
 * are kept in the frame options, so each method reads them there and writes them back. Resizes
 * reach the layout through its event filter, which scales both stored positions to the new size
 * and places the bar again. A drag of the bar stores its new position. Maximize, Split and
 * SplitInDirection end by telling both panes whether they are maximized.
 */
#include "mainframe/panellayout.h"

#include "mainframe/korvsplit.h"
#include "mainframe/panehost.h"
#include "settings/frameopts.h"

#include <QEvent>

namespace korv {

// The product is formed in 64 bits so that a * b cannot overflow before the division. Rounding
// adds half the divisor to the magnitude and then puts the sign back, e.g. 7*1/2 gives (7+1)/2 = 4
// and -7*1/2 gives -4.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const qint64 p = qint64(a) * b;
    const qint64 half = qAbs(qint64(c)) / 2;
    const bool negative = (p < 0) != (c < 0);
    const qint64 q = (qAbs(p) + half) / qAbs(qint64(c));
    return int(negative ? -q : q);
}

bool SplitScaler::Resize(const QSize &area, quint32 &splitX, quint32 &splitY)
{
    // An empty area is neither scaled to nor remembered, so the next real size is scaled from the
    // last real one.
    if (area.isEmpty())
        return false;
    const QSize old = m_last;
    m_last = area;
    // The first real size is only remembered: with no earlier size there is nothing to scale from.
    if (old.isEmpty() || old == area)
        return false;
    // E.g. a width going from 800 to 1000 moves splitX from 400 to 500; qMax keeps a negative
    // result from wrapping to a huge unsigned value.
    splitX = quint32(qMax(0, MulDiv(int(splitX), area.width(), old.width())));
    splitY = quint32(qMax(0, MulDiv(int(splitY), area.height(), old.height())));
    return true;
}

PanelLayout::PanelLayout(FrameOpts &opts, KorvSplit *splitter, PaneHost *first, PaneHost *second)
    : m_opts(opts)
    , m_splitter(splitter)
    , m_byIndex{first, second}
{
    first->SetPanelIndex(0);
    second->SetPanelIndex(1);
    // Side by side means the panes are laid out along the horizontal axis.
    m_splitter->setOrientation(IsVertical() ? Qt::Horizontal : Qt::Vertical);
    m_splitter->addWidget(first);
    m_splitter->addWidget(second);
    m_splitter->installEventFilter(this);
    // Only the new bar position is stored; the handle index is not needed with two panes.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this](int pos, int) { onBarReleased(pos); });
}

bool PanelLayout::IsSplit() const
{
    return m_opts.IsOn(FrameOpts::Split);
}

bool PanelLayout::IsVertical() const
{
    return m_opts.IsOn(FrameOpts::SideBySide);
}

int PanelLayout::SplitPosition() const
{
    return int(m_opts.Num(IsVertical() ? FrameOpts::SplitX : FrameOpts::SplitY));
}

void PanelLayout::Maximize(PaneHost *active)
{
    Other(active)->hide();
    active->show();
    m_opts.Set(FrameOpts::Mask(FrameOpts::Split), false);
    tellMaximized();
}

void PanelLayout::Split()
{
    // insertWidget moves a widget the splitter already holds, so index 0 always ends up first.
    m_splitter->insertWidget(0, m_byIndex[0]);
    m_splitter->insertWidget(1, m_byIndex[1]);
    m_byIndex[0]->show();
    m_byIndex[1]->show();
    m_opts.Set(FrameOpts::Mask(FrameOpts::Split), true);
    // Placing the bar after the Split bit is set matters: ApplySplitPosition does nothing while
    // the layout is maximized.
    ApplySplitPosition();
    tellMaximized();
}

void PanelLayout::ShowOnly(PaneHost *pane)
{
    pane->show();
    Other(pane)->hide();
}

PanelLayout::SplitResult PanelLayout::SplitInDirection(bool vertical)
{
    SplitResult result = SplitResult::Turned;
    if (!IsSplit()) {
        m_opts.Set(FrameOpts::Mask(FrameOpts::SideBySide), vertical);
        m_splitter->setOrientation(vertical ? Qt::Horizontal : Qt::Vertical);
        result = SplitResult::Split;
    } else if (IsVertical() == vertical) {
        // Equal panes: the stored position becomes half of both sizes, e.g. 300 and 500 give 400,
        // and Split() then applies it.
        const QList<int> sizes = m_splitter->sizes();
        if (sizes.size() == 2 && sizes[0] + sizes[1] > 0)
            m_opts.SetNum(vertical ? FrameOpts::SplitX : FrameOpts::SplitY, quint32((sizes[0] + sizes[1]) / 2));
        result = SplitResult::Equalised;
    } else {
        m_opts.Set(FrameOpts::Mask(FrameOpts::SideBySide), vertical);
        m_splitter->setOrientation(vertical ? Qt::Horizontal : Qt::Vertical);
    }
    Split();
    return result;
}

void PanelLayout::Swap()
{
    std::swap(m_byIndex[0], m_byIndex[1]);
    m_byIndex[0]->SetPanelIndex(0);
    m_byIndex[1]->SetPanelIndex(1);
    // Moving the new index-0 pane to the front leaves the other one second.
    m_splitter->insertWidget(0, m_byIndex[0]);
    if (IsSplit())
        ApplySplitPosition();
}

void PanelLayout::ApplySplitPosition()
{
    if (!IsSplit())
        return;
    const QSize area = m_splitter->size();
    // The space the two panes share, without the bar.
    const int extent = (IsVertical() ? area.width() : area.height()) - m_splitter->handleWidth();
    if (extent <= 0)
        return;
    const int minPane = CSplitter2::kMinPane;
    // The position is clamped so each pane keeps the least pane size; e.g. a stored 1200 on an
    // extent of 1000 leaves the second pane exactly that least size. When the extent is below
    // twice that size, the first pane gets it and the second what remains.
    const int first = qBound(minPane, SplitPosition(), qMax(minPane, extent - minPane));
    m_splitter->setSizes({first, qMax(0, extent - first)});
}

bool PanelLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_splitter && event->type() == QEvent::Resize) {
        const QSize area = m_splitter->size();
        if (!area.isEmpty()) {
            quint32 x = m_opts.Num(FrameOpts::SplitX);
            quint32 y = m_opts.Num(FrameOpts::SplitY);
            // No stored position means half of the area.
            const int bar = m_splitter->handleWidth();
            // With a 1000-pixel width and a 4-pixel bar, an unset splitX becomes 498.
            if (x == 0)
                x = quint32(qMax(0, (area.width() - bar) / 2));
            if (y == 0)
                y = quint32(qMax(0, (area.height() - bar) / 2));
            // Both positions are scaled, not just the shown one, so a later change of direction
            // finds its own position in proportion too.
            m_scaler.Resize(area, x, y);
            m_opts.SetNum(FrameOpts::SplitX, x);
            m_opts.SetNum(FrameOpts::SplitY, y);
            ApplySplitPosition();
        }
    }
    return QObject::eventFilter(watched, event);
}

void PanelLayout::onBarReleased(int pos)
{
    // A position is stored only while both panes are shown, and only for the current direction.
    if (pos > 0 && IsSplit())
        m_opts.SetNum(IsVertical() ? FrameOpts::SplitX : FrameOpts::SplitY, quint32(pos));
}

void PanelLayout::tellMaximized()
{
    // Both panes are told, the hidden one as well.
    const bool maximized = !IsSplit();
    m_byIndex[0]->SetMaximized(maximized);
    m_byIndex[1]->SetMaximized(maximized);
}

} // namespace korv
