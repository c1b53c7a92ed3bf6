/*
 * Shows one markup text through a DrawHTML and is sized height for width. It follows the mouse to
 * mark the link under it with a highlight and a hand cursor. A click becomes a queued command for
 * a link above 0, or, when notifying, a clicked or doubleClicked signal carrying the control's
 * identifier. The identifier and the notify style are fixed by the first SetText.
 */
#include "htmlctrl/statichtml.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace korv {

CStaticHtml::CStaticHtml(QWidget *parent)
    : QWidget(parent)
{
    // Tracking makes moves arrive with no button held, which the hover highlight needs.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CStaticHtml::SetText(const QString &markup)
{
    if (!m_hasText) {
        m_hasText = true;
        m_id = m_pendingId;
        m_notify = m_pendingNotify;
    }
    m_html.setText(markup);
    // The old text's link positions mean nothing now, so the hover is cleared along with the new
    // text.
    setHotLink(-1);
    updateGeometry();
    update();
}

DrawHTMLTools CStaticHtml::tools() const
{
    QPalette pal = palette();
    // Drawn on the window's background, in its text colour.
    pal.setColor(QPalette::Text, pal.color(QPalette::WindowText));
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    return DrawHTMLTools{font(), pal};
}

int CStaticHtml::heightForWidth(int width) const
{
    return m_html.height(width, tools());
}

QSize CStaticHtml::sizeHint() const
{
    // At least 200 pixels or fifty average characters: with 7-pixel characters that is 350 wide.
    const int width = qMax(200, fontMetrics().averageCharWidth() * 50);
    return QSize(width, heightForWidth(width));
}

QSize CStaticHtml::minimumSizeHint() const
{
    return QSize(fontMetrics().averageCharWidth() * 5, fontMetrics().height());
}

int CStaticHtml::linkAt(const QPointF &pos) const
{
    return m_html.linkAt(pos, width(), tools());
}

void CStaticHtml::setHotLink(int link)
{
    // The early return keeps moves within one link from repainting each time.
    if (link == m_hotLink)
        return;
    m_hotLink = link;
    if (link >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

void CStaticHtml::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_html.draw(&p, rect(), tools(), m_hotLink);
}

void CStaticHtml::mouseMoveEvent(QMouseEvent *event)
{
    setHotLink(linkAt(event->position()));
    // Ignored, so the parent also sees the move.
    event->ignore();
}

void CStaticHtml::leaveEvent(QEvent *event)
{
    setHotLink(-1);
    QWidget::leaveEvent(event);
}

void CStaticHtml::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

bool CStaticHtml::handleClick(const QPointF &pos, bool dbl)
{
    const int link = linkAt(pos);
    if (link > 0) {
        const int id = m_id + link;
        QMetaObject::invokeMethod(this, [this, id] { Q_EMIT command(id); }, Qt::QueuedConnection);
        return true;
    }
    if (!m_notify)
        return false;
    if (dbl)
        Q_EMIT doubleClicked(m_id);
    else
        Q_EMIT clicked(m_id);
    return true;
}

void CStaticHtml::mousePressEvent(QMouseEvent *event)
{
    // A text that does not notify is part of its parent's surface, except where a link is.
    if (event->button() == Qt::LeftButton && (m_notify || linkAt(event->position()) > 0))
        event->accept();
    else
        event->ignore();
}

void CStaticHtml::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the widget cancels the click. The press was accepted only where a click
    // can act, because an ignored press hands the following release to the parent instead.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && handleClick(event->position(), false))
        event->accept();
    else
        event->ignore();
}

void CStaticHtml::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && handleClick(event->position(), true))
        event->accept();
    else
        event->ignore();
}

} // namespace korv
