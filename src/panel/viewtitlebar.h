#pragma once

#include "panel/titlelayout.h"

#include <QIcon>
#include <QWidget>

class QToolBar;
class QAction;

namespace korv {

// The bar above a panel's list: the folder's icon, its path (clickable folder by folder when the
// option is on, with the filter marker after it) and two small buttons. Its colours say whether
// its panel is the active one and whether the list has the keyboard focus.
class ViewTitleBar : public QWidget
{
    Q_OBJECT

public:
    // Pane numbers: the icon, the text, the toolbar.
    static constexpr int kIconPane = 39031;
    static constexpr int kTextPane = 39032;
    static constexpr int kToolPane = 39033;

    explicit ViewTitleBar(QWidget *parent = nullptr);

    // The folder shown: its native path (empty for a virtual folder), display text and icon, the
    // quick filter text and whether the panel filter is on.
    void SetFolder(const QByteArray &nativePath, const QString &displayText, const QIcon &icon,
                   const QString &quickFilter, bool panelFilterOn);
    void SetSegmentsOn(bool on);
    // A double click on the text runs Jump instead of Maximize/Split.
    void SetJumpOnDoubleClick(bool on) { m_jumpOnDoubleClick = on; }
    void SetActive(bool active);
    void SetListFocus(bool focus);
    // While the panel is maximised the buttons switch panels and split in the window's direction.
    void SetMaximized(bool maximized, bool vertical);
    // Set while the Jump box covers the text pane: the frame and text are not drawn.
    void SetEditing(bool editing);

    bool IsActive() const { return m_active; }
    bool HasListFocus() const { return m_listFocus; }
    bool IsEditing() const { return m_editing; }
    QString Marker() const { return m_marker; }
    QString DisplayText() const { return m_displayText; }
    QByteArray Path() const { return m_path; }
    const TitleLayout &Layout() const { return m_layout; }
    int HotSegment() const { return m_hot; }
    QToolBar *ToolBar() const { return m_toolBar; }
    // The text pane, in this bar's coordinates.
    QRect TextPaneRect() const;
    QRect IconRect() const;
    int IconSize() const { return m_iconSize; }

    // Whether the next menu is to appear at the cursor (a right click asked); the request is used up.
    bool TakeMouseMenu();

    // The colours of the current state: background, text, upper-left frame.
    struct Colors
    {
        QColor background;
        QColor text;
        QColor frame;
    };
    Colors StateColors() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A press anywhere on the bar: the panel becomes the active one.
    void pressed();
    // A command for the main window (32803, 38114, 38506) or the panel (38102).
    void commandPosted(int id);
    // A folder segment was clicked.
    void segmentClicked(const QByteArray &nativePath);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    void setHot(int index);
    void setButtons();
    QAction *button(int id, const QString &icon);

    QToolBar *m_toolBar = nullptr;
    QIcon m_icon;
    QString m_displayText;
    QByteArray m_path;
    QString m_marker;
    TitleLayout m_layout;
    int m_hot = -1;
    int m_iconSize = 16;
    bool m_segmentsOn = false;
    bool m_active = false;
    bool m_listFocus = false;
    bool m_mouseMenu = false;
    bool m_maximized = false;
    bool m_vertical = true;
    bool m_editing = false;
    bool m_jumpOnDoubleClick = false;
};

} // namespace korv
