#pragma once

#include "htmlctrl/drawhtml.h"

#include <QWidget>

namespace korv {

// A static text drawn as markup, with links. A link n > 0 raises id + n as a command; the first
// link and the plain text act as the control itself: with notifications on, a click or double
// click reports the control's own identifier.
class CStaticHtml : public QWidget
{
    Q_OBJECT

public:
    explicit CStaticHtml(QWidget *parent = nullptr);

    // The identifier and the notify style are taken when the first text arrives, as the control's
    // own attributes; set them before the text.
    void setControlId(int id) { m_pendingId = id; }
    void setNotifyStyle(bool notify) { m_pendingNotify = notify; }
    int controlId() const { return m_id; }
    bool notifies() const { return m_notify; }

    void SetText(const QString &markup);
    QString GetText() const { return m_html.text(); }
    // Whether the mouse is over a link.
    bool isHot() const { return m_hotLink >= 0; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A link other than the first was clicked; queued, so the owner may replace the text.
    void command(int id);
    void clicked(int id);
    void doubleClicked(int id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    DrawHTMLTools tools() const;
    int linkAt(const QPointF &pos) const;
    void setHotLink(int link);
    // A click on a link n > 0 becomes a command; anything else a notification when notifying.
    bool handleClick(const QPointF &pos, bool dbl);

    mutable DrawHTML m_html;
    bool m_hasText = false;
    int m_pendingId = 0;
    bool m_pendingNotify = false;
    int m_id = 0;
    bool m_notify = false;
    int m_hotLink = -1;
};

} // namespace korv
