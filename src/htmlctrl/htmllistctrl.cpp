/*
 * A scrolling list of markup items, all drawn, measured and hit-tested through the one shared
 * DrawHTML in m_scratch, which each use first loads with its item's text. Items start at a height
 * estimated from their line count. A HeightIndex holds the visible heights, with hidden items as
 * 0, so item tops and the item under a point are found without walking the list. A zero-interval
 * timer then measures the items in short slices; painting measures what it shows, and both shift
 * the scroll position when items above the view change height. Width changes lay the list out
 * again once resizing settles, font changes at once, and mouse and keys report through notify with
 * the item index and through command with a link number.
 */
#include "htmlctrl/htmllistctrl.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korv {

CHTMLListCtrl::CHTMLListCtrl(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("HTMLListCtrl"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(LineStep);
    verticalScrollBar()->setTracking(true);
    // The thumb is sized by the page, but a click beside it moves by a line, as the arrows do.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        QScrollBar *bar = verticalScrollBar();
        // actionTriggered comes before the slider applies the action, so setting the slider
        // position here takes the place of the page step.
        if (action == QAbstractSlider::SliderPageStepAdd)
            bar->setSliderPosition(qMin(bar->value() + LineStep, bar->maximum()));
        else if (action == QAbstractSlider::SliderPageStepSub)
            bar->setSliderPosition(qMax(bar->value() - LineStep, bar->minimum()));
    });
    // Resizing by hand sends a stream of sizes and no end; measuring every item for each of them
    // would make the drag stutter, so the list is laid out once the sizes stop coming.
    m_measureTimer.setSingleShot(true);
    // Zero delay: a slice runs once pending events are handled, and measureSlice starts the timer
    // again until every item is measured.
    m_measureTimer.setInterval(0);
    connect(&m_measureTimer, &QTimer::timeout, this, &CHTMLListCtrl::measureSlice);
    m_resizeTimer.setSingleShot(true);
    m_resizeTimer.setInterval(ResizeSettleMs);
    connect(&m_resizeTimer, &QTimer::timeout, this, [this] {
        // A drag that ends at the width already laid out costs nothing.
        if (viewport()->width() != m_layoutWidth)
            LayOut();
    });
}

// The items' data goes with them. Notification 8 is not sent from here: the owner that would
// receive it is usually being destroyed itself, and its typed data needs no hand to free it.
CHTMLListCtrl::~CHTMLListCtrl() = default;

void CHTMLListCtrl::Create(int id, quint32 style)
{
    m_id = id;
    m_style = style;
    // Every item that has no fixed height goes back to its estimate and is measured again.
    LayOut();
}

void CHTMLListCtrl::SetStyle(quint32 style)
{
    m_style = style;
    LayOut();
}

void CHTMLListCtrl::SetImageList(const QList<QPixmap> &images)
{
    m_images = images;
    // Images only move the text when the images style is on, since textLeft counts them only then.
    if (m_style & HTMLLIST_STYLE_IMAGES)
        LayOut();
}

DrawHTMLTools CHTMLListCtrl::tools() const
{
    return DrawHTMLTools{font(), palette()};
}

int CHTMLListCtrl::textLeft(const Item &item) const
{
    int left = MarginLeft;
    if (m_style & HTMLLIST_STYLE_CHECKBOX)
        left += CheckBoxWidth;
    if ((m_style & HTMLLIST_STYLE_IMAGES) && item.image >= 0 && item.image < m_images.size()) {
        const QPixmap &pm = m_images.at(item.image);
        // The image counts in device-independent pixels: a 32-pixel-wide pixmap at ratio 2 adds 16
        // besides the offset and the gap.
        left += ImageOffset + int(pm.width() / pm.devicePixelRatio()) + ImageGap;
    }
    return left;
}

QRect CHTMLListCtrl::textRect(int index, const QRect &itemRect) const
{
    const Item &item = m_items[size_t(index)];
    QRect r = itemRect;
    r.setLeft(itemRect.left() + textLeft(item));
    // A fixed height is the caller's whole row; a measured one had the margins added by measure,
    // so they come off here.
    if (!item.fixedHeight) {
        r.setTop(itemRect.top() + MarginTop);
        r.setBottom(itemRect.bottom() - MarginBottom);
    }
    return r;
}

int CHTMLListCtrl::measure(const Item &item) const
{
    const int width = viewport()->width() - textLeft(item);
    // This replaces whatever text m_scratch held, which is why drawing and hit-testing set their
    // own item's text before each use.
    m_scratch.setText(item.text);
    return m_scratch.height(width, tools()) + MarginTop + MarginBottom;
}

// Exact for the usual item that does not wrap; a wrapping one grows when it is measured.
int CHTMLListCtrl::estimate(const Item &item) const
{
    // For example 3 lines at a line height of 15.5 give ceil(46.5) = 47, plus both margins.
    return int(std::ceil(qreal(item.lines) * m_lineHeight)) + MarginTop + MarginBottom;
}

int CHTMLListCtrl::ensureMeasured(int index)
{
    // Returns the change in height, 0 for an item measured already or fixed.
    Item &item = m_items[size_t(index)];
    if (item.measured)
        return 0;
    item.measured = true;
    const int height = measure(item);
    const int delta = height - item.height;
    item.height = height;
    // A hidden item stands in the index as 0, so only its own height changes; showing it later
    // adds the measured value.
    if (delta && item.visible)
        m_index.add(index, delta);
    return delta;
}

void CHTMLListCtrl::measureSlice()
{
    QScrollBar *bar = verticalScrollBar();
    const qint64 scroll = bar->value();
    qint64 shift = 0;
    bool changed = false;
    QElapsedTimer clock;
    clock.start();
    // Short slices keep the event loop answering while a long list is measured.
    while (m_measureNext < GetItemCount() && !clock.hasExpired(15)) {
        const int index = m_measureNext++;
        // Decided with the old height, before measuring, against the view top moved by the shifts
        // so far: an item ending at or above it pushes the shown items down by its change.
        const bool above = m_index.top(index) + m_items[size_t(index)].height <= scroll + shift;
        const int delta = ensureMeasured(index);
        if (delta && m_items[size_t(index)].visible) {
            changed = true;
            // Items above the view move what is shown; the scroll position follows them.
            if (above)
                shift += delta;
        }
    }
    if (changed) {
        updateScrollRange();
        if (shift)
            bar->setValue(int(qBound(qint64(0), scroll + shift, qint64(bar->maximum()))));
        viewport()->update();
    }
    if (m_measureNext < GetItemCount())
        m_measureTimer.start(0);
}

qint64 CHTMLListCtrl::itemTop(int index) const
{
    // A hidden item has no place in the view, so -1, which callers treat as no top.
    if (index < 0 || index >= GetItemCount() || !m_items[size_t(index)].visible)
        return -1;
    return m_index.top(index);
}

void CHTMLListCtrl::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    // QScrollBar works in int, so content taller than that is clamped to int's maximum; an empty
    // or short list gives 0.
    const qint64 max = qBound(qint64(0), m_index.total() - page, qint64(std::numeric_limits<int>::max()));
    bar->setPageStep(qMax(page, 1));
    bar->setRange(0, int(max));
}

int CHTMLListCtrl::append(Item item)
{
    // A height given by the caller is fixed: it is never estimated or measured.
    item.fixedHeight = item.height > 0;
    item.measured = item.fixedHeight;
    // Counted once: laying out a long list again must not read every text.
    item.lines = int(qMin<qsizetype>(1 + item.text.count(u"<br", Qt::CaseInsensitive), std::numeric_limits<int>::max()));
    if (m_layoutWidth < 0)
        m_layoutWidth = viewport()->width();
    if (m_lineHeight <= 0)
        m_lineHeight = DrawHTML::lineHeight(font());
    if (!item.fixedHeight)
        item.height = estimate(item);
    const int index = GetItemCount();
    // Hidden items enter the index with height 0.
    m_index.append(item.visible ? item.height : 0);
    m_items.push_back(std::move(item));
    return index;
}

void CHTMLListCtrl::appended(int first)
{
    const int count = GetItemCount();
    if (first >= count)
        return;
    // Measuring waits MeasureAfterAppendMs, so a burst of appends is not measured after every
    // single one.
    if (m_measureNext < count)
        m_measureTimer.start(MeasureAfterAppendMs);
    updateScrollRange();
    // Only what lands in the view is painted again.
    const qint64 top = m_index.top(first);
    const qint64 bottom = m_index.total();
    const qint64 scroll = verticalScrollBar()->value();
    const qint64 viewBottom = scroll + viewport()->height();
    // For example new items spanning 500 to 800, scrolled to 600 with a 300-pixel view, repaint
    // view rows 0 to 200.
    if (top < viewBottom && bottom > scroll) {
        const qint64 from = qMax(top, scroll) - scroll;
        const qint64 to = qMin(bottom, viewBottom) - scroll;
        viewport()->update(0, int(from), viewport()->width(), int(to - from));
    }
}

int CHTMLListCtrl::InsertItem(const QString &text, int image, int height, bool checked, bool visible)
{
    Item item;
    item.text = text;
    item.image = image;
    item.height = height;
    item.checked = checked;
    item.visible = visible;
    const int index = append(std::move(item));
    appended(index);
    return index;
}

int CHTMLListCtrl::InsertItems(std::vector<NewItem> items)
{
    // One range update and one repaint for the whole batch, starting at the first new index.
    const int first = GetItemCount();
    for (NewItem &n : items) {
        Item item;
        item.text = std::move(n.text);
        item.data = std::move(n.data);
        item.image = n.image;
        item.height = n.height;
        item.checked = n.checked;
        item.visible = n.visible;
        append(std::move(item));
    }
    appended(first);
    return first;
}

QString CHTMLListCtrl::GetItemText(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[size_t(index)].text : QString();
}

void CHTMLListCtrl::SetItemOverlays(int index, int overlay1, int overlay2)
{
    if (index < 0 || index >= GetItemCount())
        return;
    m_items[size_t(index)].overlay1 = overlay1;
    m_items[size_t(index)].overlay2 = overlay2;
    viewport()->update();
}

void CHTMLListCtrl::SetItemData(int index, std::any data)
{
    if (index >= 0 && index < GetItemCount())
        m_items[size_t(index)].data = std::move(data);
}

const std::any *CHTMLListCtrl::GetItemData(int index) const
{
    return index >= 0 && index < GetItemCount() ? &m_items[size_t(index)].data : nullptr;
}

QRect CHTMLListCtrl::GetItemRect(int index) const
{
    const qint64 top = itemTop(index);
    if (top < 0)
        return {};
    // A top far above or below the view is clamped so the rectangle stays within int.
    const qint64 limit = std::numeric_limits<int>::max() / 2;
    const qint64 y = top - verticalScrollBar()->value();
    return QRect(0, int(qBound(-limit, y, limit)), viewport()->width(), m_items[size_t(index)].height);
}

int CHTMLListCtrl::GetItemHeight(int index)
{
    if (index < 0 || index >= GetItemCount())
        return 0;
    // Asking for a height measures the item, so an estimate never comes back; a visible item that
    // changed also updates the range and the view.
    if (ensureMeasured(index) && m_items[size_t(index)].visible) {
        updateScrollRange();
        viewport()->update();
    }
    return m_items[size_t(index)].height;
}

bool CHTMLListCtrl::IsItemVisible(int index) const
{
    return index >= 0 && index < GetItemCount() && m_items[size_t(index)].visible;
}

void CHTMLListCtrl::SetItemVisible(int index, bool visible)
{
    if (index < 0 || index >= GetItemCount() || m_items[size_t(index)].visible == visible)
        return;
    Item &item = m_items[size_t(index)];
    item.visible = visible;
    // The index holds 0 for a hidden item, so its whole height leaves or returns.
    m_index.add(index, visible ? item.height : -item.height);
    // A hidden item cannot stay under the pointer.
    if (m_hotItem == index)
        setHot(-1, -1);
    updateScrollRange();
    viewport()->update();
}

bool CHTMLListCtrl::GetCheck(int index) const
{
    return index >= 0 && index < GetItemCount() && m_items[size_t(index)].checked;
}

void CHTMLListCtrl::SetCheck(int index, bool checked)
{
    if (index < 0 || index >= GetItemCount())
        return;
    m_items[size_t(index)].checked = checked;
    viewport()->update();
}

void CHTMLListCtrl::Select(int index)
{
    if (index < 0 || index >= GetItemCount())
        return;
    m_selected = index;
    EnsureVisible(index);
    viewport()->update();
    // Sent even when the index was already selected.
    Q_EMIT notify(HTMLLIST_SELCHANGED, index);
}

void CHTMLListCtrl::EnsureVisible(int index)
{
    if (!IsItemVisible(index))
        return;
    // Measured first so the bottom it scrolls to is exact.
    if (ensureMeasured(index))
        updateScrollRange();
    const qint64 top = itemTop(index);
    QScrollBar *bar = verticalScrollBar();
    const qint64 bottom = top + m_items[size_t(index)].height;
    const int page = viewport()->height();
    // Scrolls only as far as needed; an item taller than the page is shown from its top.
    if (top < bar->value())
        bar->setValue(int(top));
    else if (bottom > bar->value() + page)
        bar->setValue(int(qMin<qint64>(bottom - page, bar->maximum())));
}

void CHTMLListCtrl::ForEachItem(const std::function<bool(int)> &fn) const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (!fn(i))
            break;
    }
}

void CHTMLListCtrl::LayOut()
{
    // Starts from scratch: items return to estimates, measuring restarts at item 0 and the view
    // goes back to the top.
    m_layoutWidth = viewport()->width();
    m_lineHeight = DrawHTML::lineHeight(font());
    std::vector<int> heights;
    heights.reserve(m_items.size());
    for (Item &item : m_items) {
        if (!item.fixedHeight) {
            item.measured = false;
            item.height = estimate(item);
        }
        heights.push_back(item.visible ? item.height : 0);
    }
    m_index.rebuild(heights);
    m_measureNext = 0;
    if (!m_items.empty())
        m_measureTimer.start(0);
    updateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void CHTMLListCtrl::DeleteAll()
{
    for (int i = 0; i < GetItemCount(); ++i)
        Q_EMIT notify(HTMLLIST_DELETEITEM, i);
    m_items.clear();
    m_index.clear();
    m_measureNext = 0;
    m_measureTimer.stop();
    m_selected = -1;
    setHot(-1, -1);
    updateScrollRange();
    viewport()->update();
}

int CHTMLListCtrl::itemAt(const QPoint &pos) const
{
    if (!viewport()->rect().contains(pos))
        return -1;
    // Content coordinates are qint64, since the list can be taller than int.
    const qint64 y = qint64(pos.y()) + verticalScrollBar()->value();
    const int index = m_index.rowAt(y);
    // rowAt gives size() past the last item, so -1 then; hidden items have height 0 and are never
    // found.
    return index < GetItemCount() ? index : -1;
}

int CHTMLListCtrl::nextVisible(int from, int step) const
{
    // Starting from -1 with step 1 finds the first visible item, from GetItemCount() with step -1
    // the last.
    for (int i = from + step; i >= 0 && i < GetItemCount(); i += step) {
        if (m_items[size_t(i)].visible)
            return i;
    }
    return -1;
}

void CHTMLListCtrl::setHot(int item, int link)
{
    // An item is hot only with a link under the pointer, so the hand cursor shows only over links.
    if (link < 0)
        item = -1;
    if (item == m_hotItem && link == m_hotLink)
        return;
    m_hotItem = item;
    m_hotLink = link;
    if (item >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    viewport()->update();
}

void CHTMLListCtrl::updateHot(const QPoint &pos)
{
    const int index = itemAt(pos);
    if (index < 0) {
        setHot(-1, -1);
        return;
    }
    const QRect text = textRect(index, GetItemRect(index));
    m_scratch.setText(m_items[size_t(index)].text);
    // The pointer is made relative to the text's origin, as linkAt expects.
    setHot(index, m_scratch.linkAt(QPointF(pos - text.topLeft()), text.width(), tools()));
}

void CHTMLListCtrl::selectByMouse(const QPoint &pos)
{
    // Selects without scrolling or notifying; the mouse handlers send the notifications
    // themselves.
    m_selected = itemAt(pos);
}

void CHTMLListCtrl::selectFromKey(int index)
{
    if (index < 0)
        return;
    Select(index);
}

void CHTMLListCtrl::pageBy(int direction)
{
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    const int old = bar->value();
    bar->setValue(qBound(0, old + direction * page, bar->maximum()));
    const int now = bar->value();

    int target = -1;
    // When the scroll stops at an end, the first or last visible item is selected.
    if (direction < 0 && now == 0) {
        target = nextVisible(-1, 1);
    } else if (direction > 0 && now == bar->maximum()) {
        target = nextVisible(GetItemCount(), -1);
    } else {
        const qint64 top = itemTop(m_selected);
        const qint64 centre = top >= 0 ? top + m_items[size_t(m_selected)].height / 2 : old + page / 2;
        // centre + (now - old) - now is centre - old: the selected item's old place in the view,
        // e.g. centre 410 scrolled from 300 to 500 picks the item at 610; with no selection, the
        // middle of the old view.
        target = itemAt(QPoint(0, int(centre + (now - old) - now)));
    }
    // Scroll without a new item still repaints, and sends no notification.
    if (target < 0 || target == m_selected)
        viewport()->update();
    else
        Select(target);
}

void CHTMLListCtrl::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const QRect area = event->rect();
    p.fillRect(area, palette().color(QPalette::Base));
    const qint64 scroll = verticalScrollBar()->value();
    // Starts at the first item reaching below the top of the area; with a height of 0 a hidden one
    // is never returned.
    int index = m_index.rowAt(scroll + area.top());
    qint64 top = m_index.top(index);
    bool grew = false;
    for (; index < GetItemCount() && top - scroll <= area.bottom(); ++index) {
        if (!m_items[size_t(index)].visible)
            continue;
        // What is painted is measured first; the items below move with it.
        grew |= ensureMeasured(index) != 0;
        const int h = m_items[size_t(index)].height;
        const QRect rect(0, int(top - scroll), viewport()->width(), h);
        if (rect.intersects(area))
            drawItem(p, index, rect);
        // Advances by the measured height, so items below are painted where they now lie even
        // before the index change is seen.
        top += h;
    }
    if (grew) {
        // The range cannot change under the painter; the rest of the view is repainted after it.
        QMetaObject::invokeMethod(this, [this] {
            updateScrollRange();
            viewport()->update();
        }, Qt::QueuedConnection);
    }
}

void CHTMLListCtrl::drawItem(QPainter &p, int index, const QRect &rect)
{
    const Item &item = m_items[size_t(index)];
    const QColor base = palette().color(QPalette::Base);
    // White gives the classic light grey of 240; a dark background gets a lighter shade instead.
    const auto shade = [&base](int c) { return base.lightness() > 128 ? c * 240 / 255 : qMin(c + 15, 255); };
    const QColor selected(shade(base.red()), shade(base.green()), shade(base.blue()));
    p.fillRect(rect, index == m_selected ? selected : base);

    if (m_style & HTMLLIST_STYLE_GRIDLINES) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(rect.bottomLeft(), rect.bottomRight());
        // Only the bottom and left edges: the bottom line of one item separates it from the next.
        p.drawLine(rect.topLeft(), rect.bottomLeft());
    }
    const int centre = rect.top() + rect.height() / 2;
    if (m_style & HTMLLIST_STYLE_CHECKBOX) {
        QStyleOptionButton box;
        box.initFrom(viewport());
        box.rect = QRect(rect.left() + CheckBoxLeft, centre - 8, CheckBoxWidth, CheckBoxWidth);
        // Focus and hover are cleared so every box looks the same whatever the control's state.
        box.state = (box.state & ~(QStyle::State_HasFocus | QStyle::State_MouseOver))
            | (item.checked ? QStyle::State_On : QStyle::State_Off);
        QWidget::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, viewport());
    }
    if ((m_style & HTMLLIST_STYLE_IMAGES) && item.image >= 0 && item.image < m_images.size()) {
        const int x = rect.left() + MarginLeft + ((m_style & HTMLLIST_STYLE_CHECKBOX) ? CheckBoxWidth : 0) + ImageOffset;
        // Overlays draw at the same place on top of the item's image, each centred vertically, and
        // only when the image itself is valid.
        for (const int i : {item.image, item.overlay1, item.overlay2}) {
            if (i < 0 || i >= m_images.size())
                continue;
            const QPixmap &pm = m_images.at(i);
            const int h = int(pm.height() / pm.devicePixelRatio());
            p.drawPixmap(x, centre - h / 2, pm);
        }
    }
    const QRect text = textRect(index, rect);
    m_scratch.setText(item.text);
    // Only the item under the pointer gets its link underlined.
    m_scratch.draw(&p, text, tools(), m_hotItem == index ? m_hotLink : -1);

    if (hasFocus() && index == m_selected) {
        QStyleOptionFocusRect focus;
        focus.initFrom(viewport());
        focus.rect = rect.adjusted(1, 1, -1, -1);
        focus.backgroundColor = selected;
        QWidget::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, viewport());
    }
}

void CHTMLListCtrl::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    // A change of height only needs the scroll range, already updated above.
    if (viewport()->width() == m_layoutWidth)
        return;
    // An empty list has nothing to measure, so it takes the new width at once.
    if (m_items.empty())
        m_layoutWidth = viewport()->width();
    else
        m_resizeTimer.start();
}

void CHTMLListCtrl::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        LayOut();
}

void CHTMLListCtrl::scrollContentsBy(int, int)
{
    // The offsets are ignored: paintEvent reads the scroll position, so the whole view is
    // repainted.
    viewport()->update();
}

void CHTMLListCtrl::mousePressEvent(QMouseEvent *event)
{
    const int index = itemAt(event->position().toPoint());
    // A press only reports; selection changes on release.
    if (event->button() == Qt::LeftButton)
        Q_EMIT notify(HTMLLIST_LBUTTONDOWN, index);
    else if (event->button() == Qt::RightButton)
        Q_EMIT notify(HTMLLIST_RBUTTONDOWN, index);
}

void CHTMLListCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const int link = hotLink();
        // setHot keeps a hot item only when a link is under the pointer, so this says a link was
        // clicked.
        const bool onLink = m_hotItem >= 0;
        setFocus(Qt::MouseFocusReason);
        selectByMouse(pos);
        const int index = m_selected;
        if (index >= 0 && (m_style & HTMLLIST_STYLE_CHECKBOX)) {
            const QRect item = GetItemRect(index);
            const QRect box(item.left() + CheckBoxLeft, item.top() + item.height() / 2 - 8, CheckBoxSize, CheckBoxSize);
            // The box is hit-tested in view coordinates from the same left offset and centre as
            // drawItem uses.
            if (box.contains(pos)) {
                m_items[size_t(index)].checked = !m_items[size_t(index)].checked;
                Q_EMIT notify(HTMLLIST_CHECKCHANGED, index);
            }
        }
        // Sent on every left release, with -1 when no item was hit.
        Q_EMIT notify(HTMLLIST_SELCHANGED, index);
        viewport()->update();
        Q_EMIT notify(HTMLLIST_LBUTTONUP, index);
        // The link command comes last, after all notifications for the click.
        if (onLink)
            Q_EMIT command(link);
    } else if (event->button() == Qt::RightButton) {
        selectByMouse(pos);
        const int index = m_selected;
        Q_EMIT notify(HTMLLIST_SELCHANGED, index);
        viewport()->update();
        Q_EMIT notify(HTMLLIST_RBUTTONUP, index);
    }
}

void CHTMLListCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT notify(HTMLLIST_DBLCLICK, itemAt(event->position().toPoint()));
}

void CHTMLListCtrl::mouseMoveEvent(QMouseEvent *event)
{
    updateHot(event->position().toPoint());
}

void CHTMLListCtrl::leaveEvent(QEvent *event)
{
    setHot(-1, -1);
    QAbstractScrollArea::leaveEvent(event);
}

bool CHTMLListCtrl::viewportEvent(QEvent *event)
{
    // The pointer may leave the items for the scroll bar without leaving the control.
    if (event->type() == QEvent::Leave)
        setHot(-1, -1);
    return QAbstractScrollArea::viewportEvent(event);
}

void CHTMLListCtrl::keyPressEvent(QKeyEvent *event)
{
    // Hidden items are skipped: the keys land only on what the user can see.
    switch (event->key()) {
    case Qt::Key_Space:
        if ((m_style & HTMLLIST_STYLE_CHECKBOX) && m_selected >= 0) {
            m_items[size_t(m_selected)].checked = !m_items[size_t(m_selected)].checked;
            viewport()->update();
            Q_EMIT notify(HTMLLIST_SELCHANGED, m_selected);
        }
        break;
    case Qt::Key_Home:
        selectFromKey(nextVisible(-1, 1));
        break;
    case Qt::Key_End:
        selectFromKey(nextVisible(GetItemCount(), -1));
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = event->key() == Qt::Key_Up;
        // With no selection, Up takes the first visible item and Down the last.
        int target = m_selected < 0 ? nextVisible(up ? -1 : GetItemCount(), up ? 1 : -1)
                                    : nextVisible(m_selected, up ? -1 : 1);
        // At either end the selection stays, and is reported as set again.
        if (target < 0 && IsItemVisible(m_selected))
            target = m_selected;
        selectFromKey(target);
        break;
    }
    case Qt::Key_PageUp:
        pageBy(-1);
        break;
    case Qt::Key_PageDown:
        pageBy(1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CHTMLListCtrl::wheelEvent(QWheelEvent *event)
{
    // A notch is 120 eighths of a degree; a touchpad sends fractions of one.
    m_wheelRest += event->angleDelta().y() * WheelStep;
    const int pixels = m_wheelRest / 120;
    m_wheelRest -= pixels * 120;
    QScrollBar *bar = verticalScrollBar();
    // A positive delta turns the wheel away from the user and scrolls up, so it is subtracted.
    bar->setValue(qBound(0, bar->value() - pixels, bar->maximum()));
    event->accept();
}

void CHTMLListCtrl::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The focus rectangle is drawn only while the control has focus, so the view is repainted.
    viewport()->update();
}

void CHTMLListCtrl::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace korv
