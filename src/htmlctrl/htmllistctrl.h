#pragma once

#include "htmlctrl/drawhtml.h"
#include "htmlctrl/heightindex.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QTimer>

#include <any>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

namespace korv {

// The notifications a CHTMLListCtrl sends its owner through notify(code, index).
enum HtmlListNotify : int {
    HTMLLIST_SELCHANGED = 1,
    HTMLLIST_LBUTTONDOWN = 2,
    HTMLLIST_LBUTTONUP = 3,
    HTMLLIST_DBLCLICK = 4,
    HTMLLIST_CHECKCHANGED = 5,
    HTMLLIST_RBUTTONDOWN = 6,
    HTMLLIST_RBUTTONUP = 7,
    HTMLLIST_DELETEITEM = 8,
};

// Style flags.
enum HtmlListStyle : quint32 {
    HTMLLIST_STYLE_CHECKBOX = 0x1,
    HTMLLIST_STYLE_GRIDLINES = 0x2,
    HTMLLIST_STYLE_IMAGES = 0x4,
};

// An owner-drawn vertical list of markup texts of varying height. Items are appended and never
// reordered; the owner keeps its record of each in the item's data. An item's text is laid out
// when it is first painted or asked for, and in the background in slices; until then its height
// is estimated from its line breaks. So appending is cheap, and a million items neither stall a
// relayout nor the painting, which finds its items through summed heights.
class CHTMLListCtrl : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int MarginTop = 5;
    static constexpr int MarginBottom = 5;
    static constexpr int MarginLeft = 5;
    static constexpr int CheckBoxLeft = 3;
    static constexpr int CheckBoxSize = 15; // the hit area; the box is drawn in 16
    static constexpr int CheckBoxWidth = 16;
    static constexpr int ImageOffset = 5;
    static constexpr int ImageGap = 5;
    static constexpr int LineStep = 50;
    static constexpr int WheelStep = 40;
    static constexpr int ResizeSettleMs = 100;
    // Items keep their estimated heights until appending has paused this long (those painted are
    // measured at once): a search's results arrive in a stream, and measuring them meanwhile would
    // take the time the search needs.
    static constexpr int MeasureAfterAppendMs = 100;

    explicit CHTMLListCtrl(QWidget *parent = nullptr);
    ~CHTMLListCtrl() override;

    // The identifier is the base of the link identifiers sent as command(id + link number).
    void Create(int id, quint32 style = 0);
    int id() const { return m_id; }

    void SetStyle(quint32 style);
    quint32 style() const { return m_style; }
    // The owner's images, indexed by an item's image and overlays.
    void SetImageList(const QList<QPixmap> &images);

    // Appends an item; a height of 0 measures the text. Returns the new item's index.
    int InsertItem(const QString &text, int image = -1, int height = 0, bool checked = false, bool visible = true);
    struct NewItem
    {
        QString text;
        std::any data;
        int image = -1;
        int height = 0;
        bool checked = false;
        bool visible = true;
    };
    // Appends many items at once, the scroll range and the view brought up to date once for all.
    // Returns the index of the first.
    int InsertItems(std::vector<NewItem> items);
    int GetItemCount() const { return int(m_items.size()); }
    QString GetItemText(int index) const;
    void SetItemOverlays(int index, int overlay1, int overlay2);

    void SetItemData(int index, std::any data);
    const std::any *GetItemData(int index) const;
    template <class T>
    T *itemData(int index)
    {
        std::any *d = index >= 0 && index < GetItemCount() ? &m_items[size_t(index)].data : nullptr;
        return d ? std::any_cast<T>(d) : nullptr;
    }
    // Where the item is drawn in the viewport's coordinates; empty for a hidden item.
    QRect GetItemRect(int index) const;
    // Lays the item's text out if that has not been done yet.
    int GetItemHeight(int index);

    bool IsItemVisible(int index) const;
    // Shows or hides an item; the scroll range follows at once.
    void SetItemVisible(int index, bool visible);

    bool GetCheck(int index) const;
    void SetCheck(int index, bool checked);

    int GetSelectedIndex() const { return m_selected; }
    // Ignored outside 0 to count-1; otherwise selects, scrolls into view, repaints and sends 1.
    void Select(int index);
    void EnsureVisible(int index);
    // Calls `fn` with each item's index in order until it returns false.
    void ForEachItem(const std::function<bool(int index)> &fn) const;
    // Measures every item again for the current width and scrolls back to the top.
    void LayOut();
    // Sends 8 for every item, then removes them.
    void DeleteAll();

    // The identifier of the link under the mouse, 0 for none.
    int hotLink() const { return m_hotItem >= 0 ? m_id + m_hotLink : 0; }
    int totalHeight() const { return int(qMin<qint64>(m_index.total(), std::numeric_limits<int>::max())); }
    // Whether every item's height has been measured, not estimated.
    bool allMeasured() const { return m_measureNext >= GetItemCount(); }
    // The item whose area holds `pos` (viewport coordinates), -1 for none.
    int itemAt(const QPoint &pos) const;

Q_SIGNALS:
    void notify(int code, int index);
    // A link was clicked: the control's identifier plus the link's number.
    void command(int id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct Item
    {
        QString text;
        std::any data;
        int height = 0;
        int lines = 1; // the lines its breaks make, for the estimate
        bool fixedHeight = false;
        bool visible = true;
        bool checked = false;
        bool measured = false;
        int image = -1;
        int overlay1 = -1;
        int overlay2 = -1;
    };

    DrawHTMLTools tools() const;
    int textLeft(const Item &item) const;
    QRect textRect(int index, const QRect &itemRect) const;
    int measure(const Item &item) const;
    // Appends without updating the view; returns the new item's index.
    int append(Item item);
    // Brings the scroll range and the view up to date after items from `first` on were appended.
    void appended(int first);
    int estimate(const Item &item) const;
    // Measures the item when its height is still an estimate; returns the change of height.
    int ensureMeasured(int index);
    void measureSlice();
    qint64 itemTop(int index) const;
    void updateScrollRange();
    void setHot(int item, int link);
    void updateHot(const QPoint &pos);
    void selectByMouse(const QPoint &pos);
    void selectFromKey(int index);
    int nextVisible(int from, int step) const;
    void pageBy(int direction);
    void drawItem(QPainter &p, int index, const QRect &rect);

    // A deque: appending to a million items never moves them all, which would hold the window.
    std::deque<Item> m_items;
    HeightIndex m_index;  // the items' heights, 0 for hidden ones
    int m_measureNext = 0; // items before it are all measured
    qreal m_lineHeight = 0;
    QTimer m_measureTimer;

    int m_id = 0;
    quint32 m_style = 0;
    int m_selected = -1;
    int m_hotItem = -1;
    int m_hotLink = -1;
    int m_layoutWidth = -1;
    int m_wheelRest = 0;
    QList<QPixmap> m_images;
    QTimer m_resizeTimer;
    // One laid-out text, for painting and hover of the item most recently used.
    mutable DrawHTML m_scratch;
};

} // namespace korv
