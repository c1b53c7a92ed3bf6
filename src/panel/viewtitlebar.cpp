/*
 * Draws a panel's title bar: the folder icon at the left, a framed text pane with the path or its
 * clickable segments, and a toolbar at the right edge. The toolbar's two buttons depend on whether
 * the panel is maximised. The text pane spans from the icon to the toolbar, so relayout rebuilds
 * the TitleLayout whenever the path, marker, segment option, size, font or button set changes.
 * Painting and mouse hit tests share that layout and the same two-pixel text inset, so clicks land
 * on what is drawn. Input becomes signals: pressed, commandPosted with a command number, and
 * segmentClicked with a folder's native path.
 */
#include "panel/viewtitlebar.h"

#include "mainframe/cmdtable.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>

#include <algorithm>

namespace korv {

namespace {

constexpr int kNavigationMenu = 32803;
constexpr int kParent = 38102;
constexpr int kMatch = 38105;
constexpr int kSwitchPanels = 38501;
constexpr int kMaximizeSplit = 38506;
constexpr int kJump = 38114;

// Steps with the horizontal logical DPI: 96 gives 16, 144 gives 24, and 192 or more gives 32.
int iconSizeFor(int dpi)
{
    if (dpi < 120)
        return 16;
    if (dpi < 192)
        return 24;
    return 32;
}

} // namespace

ViewTitleBar::ViewTitleBar(QWidget *parent)
    : QWidget(parent)
{
    // The view-mode menu's MenuPosition finds the bar by this name.
    setObjectName(QStringLiteral("PanelTitle"));
    // Tracking delivers moves without a pressed button, which the hot-segment underline needs.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_iconSize = iconSizeFor(logicalDpiX());
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("TitleToolBar"));
    m_toolBar->setIconSize(QSize(m_iconSize, m_iconSize));
    m_toolBar->setFocusPolicy(Qt::NoFocus);
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 0px; }"));
    setButtons();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ViewTitleBar::sizeHint() const
{
    // Takes the largest of the icon plus margin, the text line plus margin and the toolbar; a
    // 16-pixel icon and a 15-pixel font give max(21, 19, toolbar).
    const int text = fontMetrics().height() + 4;
    const int h = std::max({m_iconSize + 5, text, m_toolBar->sizeHint().height()});
    return {200, h};
}

QSize ViewTitleBar::minimumSizeHint() const
{
    return {m_iconSize * 4, sizeHint().height()};
}

QAction *ViewTitleBar::button(int id, const QString &icon)
{
    QAction *a = m_toolBar->addAction(QIcon::fromTheme(icon), CommandToolTip(id));
    a->setData(id);
    a->setStatusTip(CommandPrompt(id));
    // The id is captured by value, so each button posts its own number.
    connect(a, &QAction::triggered, this, [this, id] { Q_EMIT commandPosted(id); });
    return a;
}

void ViewTitleBar::setButtons()
{
    // Rebuilt from scratch on each change. adjustSize fixes the toolbar's new width before
    // relayout, because the text pane ends where the toolbar begins.
    m_toolBar->clear();
    if (m_maximized) {
        button(kSwitchPanels, QStringLiteral("go-next"));
        // The image shows the split the button will restore.
        button(kMaximizeSplit, m_vertical ? QStringLiteral("view-split-left-right") : QStringLiteral("view-split-top-bottom"));
    } else {
        button(kMatch, QStringLiteral("view-refresh"));
        button(kMaximizeSplit, QStringLiteral("view-fullscreen"));
    }
    m_toolBar->adjustSize();
    relayout();
}

void ViewTitleBar::SetMaximized(bool maximized, bool vertical)
{
    if (m_maximized == maximized && m_vertical == vertical)
        return;
    m_maximized = maximized;
    m_vertical = vertical;
    setButtons();
}

QRect ViewTitleBar::IconRect() const
{
    return {0, 0, m_iconSize + 2, height()};
}

QRect ViewTitleBar::TextPaneRect() const
{
    // With a 16-pixel icon, a 300-pixel bar and a 50-pixel toolbar, the pane runs from x 18 to 249
    // and is 232 wide. A bar narrower than that sum gives width 0, never a negative one.
    const int left = IconRect().right() + 1;
    const int right = width() - m_toolBar->width();
    return {left, 0, qMax(0, right - left), height()};
}

void ViewTitleBar::SetFolder(const QByteArray &nativePath, const QString &displayText, const QIcon &icon,
                             const QString &quickFilter, bool panelFilterOn)
{
    m_path = nativePath;
    m_displayText = displayText;
    m_icon = icon;
    // A quick filter's own text wins; a panel filter alone shows as "#"; with neither there is no
    // marker.
    m_marker = !quickFilter.isEmpty() ? quickFilter : panelFilterOn ? QStringLiteral("#") : QString();
    relayout();
}

void ViewTitleBar::SetSegmentsOn(bool on)
{
    if (m_segmentsOn == on)
        return;
    m_segmentsOn = on;
    relayout();
}

void ViewTitleBar::SetActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void ViewTitleBar::SetListFocus(bool focus)
{
    if (m_listFocus == focus)
        return;
    m_listFocus = focus;
    update();
}

void ViewTitleBar::SetEditing(bool editing)
{
    // Unlike the other setters, this repaints even when nothing changed.
    m_editing = editing;
    update();
}

bool ViewTitleBar::TakeMouseMenu()
{
    // Returns the flag a right-button release set and clears it, so each request is used once.
    return std::exchange(m_mouseMenu, false);
}

ViewTitleBar::Colors ViewTitleBar::StateColors() const
{
    const QPalette &pal = palette();
    if (!m_active)
        return {pal.color(QPalette::Active, QPalette::Button), pal.color(QPalette::Active, QPalette::ButtonText),
                pal.color(QPalette::Active, QPalette::Dark)};
    if (m_listFocus)
        return {pal.color(QPalette::Active, QPalette::Highlight), pal.color(QPalette::Active, QPalette::HighlightedText),
                pal.color(QPalette::Active, QPalette::Dark)};
    // Active, but the keyboard is elsewhere: the inactive group's pair and a dark frame, so the
    // two states still read differently where a style gives both groups one highlight.
    return {pal.color(QPalette::Inactive, QPalette::Highlight), pal.color(QPalette::Inactive, QPalette::HighlightedText),
            QColor(Qt::black)};
}

void ViewTitleBar::relayout()
{
    const QRect pane = TextPaneRect();
    const QFontMetrics fm = fontMetrics();
    m_layout = LayoutTitle(m_path, m_displayText, m_marker, m_segmentsOn, pane.width() - 2,
                           [&fm](const QString &s) { return fm.horizontalAdvance(s); });
    // Segment indices from the old layout no longer apply, so no segment stays hot.
    m_hot = -1;
    update();
}

void ViewTitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize tb = m_toolBar->sizeHint();
    // The toolbar is pinned to the right edge, centred vertically and never taller than the bar;
    // the pane's width changes with it, so the title is laid out again.
    m_toolBar->setGeometry(width() - tb.width(), qMax(0, (height() - tb.height()) / 2), tb.width(), qMin(tb.height(), height()));
    relayout();
}

void ViewTitleBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new font changes measured widths and needs a new layout; a new palette needs only a
    // repaint.
    if (event->type() == QEvent::FontChange)
        relayout();
    else if (event->type() == QEvent::PaletteChange)
        update();
}

void ViewTitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    const QRect iconRect = IconRect();
    if (!m_icon.isNull()) {
        const int x = iconRect.left() + (iconRect.width() - m_iconSize) / 2;
        m_icon.paint(&p, QRect(x, qMax(1, (height() - m_iconSize) / 2), m_iconSize, m_iconSize));
    }
    // While editing, only the background and icon are drawn.
    if (m_editing)
        return;
    const Colors c = StateColors();
    QRect pane = TextPaneRect().adjusted(0, 0, -1, -1);
    // A sunken frame: dark upper-left, light lower-right.
    p.setPen(c.frame);
    p.drawLine(pane.topLeft(), pane.topRight());
    p.drawLine(pane.topLeft(), pane.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(pane.bottomLeft(), pane.bottomRight());
    p.drawLine(pane.topRight(), pane.bottomRight());
    // The fill sits one pixel inside the frame, and the text one more pixel in on each side; this
    // is why hit tests subtract 2 from the pane's left.
    QRect inner = pane.adjusted(1, 1, 0, 0);
    p.fillRect(inner, c.background);
    inner.adjust(1, 0, -1, 0);
    p.setPen(c.text);
    p.setClipRect(inner);
    const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine;
    if (m_layout.segments.isEmpty()) {
        p.drawText(inner, flags, m_layout.text);
        return;
    }
    int end = inner.left();
    for (int i = 0; i < m_layout.segments.size(); ++i) {
        const TitleSegment &s = m_layout.segments.at(i);
        // Segment offsets are shifted left by the layout's leftOffset: with inner left 20, s.left
        // 10 and offset 40, x is -10 and the clip cuts the overhang. The loop stops at the first
        // segment starting at or past the right edge.
        const int x = inner.left() + s.left - m_layout.leftOffset;
        if (x >= inner.right())
            break;
        p.drawText(QRect(x, inner.top(), inner.right() - x + 1, inner.height()), flags, s.label);
        if (i == m_hot) {
            // The hot segment is underlined two pixels above the bottom, inset by two pixels and
            // clamped to the pane's right.
            const int y = inner.bottom() - 2;
            const int right = qMin(inner.left() + s.right - m_layout.leftOffset, inner.right()) - 2;
            p.drawLine(x + 2, y, right, y);
        }
        // end tracks the right edge of the last segment drawn, so the marker follows the path when
        // room is left.
        end = inner.left() + s.right - m_layout.leftOffset;
    }
    if (!m_marker.isEmpty() && end < inner.right())
        p.drawText(QRect(end, inner.top(), inner.right() - end + 1, inner.height()), flags, m_marker);
}

void ViewTitleBar::setHot(int index)
{
    if (m_hot == index)
        return;
    m_hot = index;
    // Only the underline changes, so only the text pane is repainted.
    setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update(TextPaneRect());
}

void ViewTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    const QRect pane = TextPaneRect();
    const QPoint pos = event->position().toPoint();
    // Without segments, or outside the pane, nothing is hot.
    if (m_segmentsOn && pane.contains(pos))
        setHot(m_layout.HitTest(pos.x() - pane.left() - 2));
    else
        setHot(-1);
    QWidget::mouseMoveEvent(event);
}

void ViewTitleBar::leaveEvent(QEvent *event)
{
    setHot(-1);
    QWidget::leaveEvent(event);
}

void ViewTitleBar::mousePressEvent(QMouseEvent *event)
{
    // Every press activates the panel first; only a left press on the icon also opens the
    // navigation menu.
    Q_EMIT pressed();
    const QPoint pos = event->position().toPoint();
    const QRect icon(1, 1, m_iconSize, m_iconSize);
    if (event->button() == Qt::LeftButton && icon.contains(pos))
        Q_EMIT commandPosted(kNavigationMenu);
    event->accept();
}

void ViewTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // Whoever handles the navigation menu can call TakeMouseMenu to place the menu at the
        // cursor.
        m_mouseMenu = true;
        Q_EMIT commandPosted(kNavigationMenu);
    } else if (event->button() == Qt::LeftButton && m_segmentsOn) {
        const QRect pane = TextPaneRect();
        if (pane.contains(pos)) {
            const int hit = m_layout.HitTest(pos.x() - pane.left() - 2);
            // A negative hit, such as a release past the segments, does nothing.
            if (hit >= 0)
                Q_EMIT segmentClicked(m_layout.segments.at(hit).folder);
        }
    }
    event->accept();
}

void ViewTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The panel is activated for any button before the button is checked. A left double click on
    // the icon goes to the parent folder; one on the text runs Jump or Maximize/Split as
    // SetJumpOnDoubleClick chose.
    Q_EMIT pressed();
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    const QRect icon(1, 1, m_iconSize, m_iconSize);
    if (icon.contains(pos))
        Q_EMIT commandPosted(kParent);
    else if (TextPaneRect().contains(pos))
        Q_EMIT commandPosted(m_jumpOnDoubleClick ? kJump : kMaximizeSplit);
}

} // namespace korv
