// Drags out of the list. They start with either button, as on the desktop's own lists (a drag
// with the right button ends in the drop menu); the item views' own start knows only the left
// button and pictures every selected row, so the list starts its drags itself.
#include "companion/folderview/folderproxy.h"
#include "companion/folderview/folderview.h"
#include "companion/strings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace korv {

namespace {

// "%d objects", the drop menu's object text as well.
constexpr int kObjectsText = 9501;

QIcon severalObjectsIcon()
{
    return QIcon::fromTheme(QStringLiteral("edit-copy"), QApplication::style()->standardIcon(QStyle::SP_FileIcon));
}

} // namespace

QPixmap makeDragImage(const QIcon &icon, const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text) + 20;
    const int height = std::max(metrics.height() + 2, 18);
    QPixmap image(width, height);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, (height - 16) / 2, 16, 16));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(20, 0, width - 20, height), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

QPixmap makeObjectsDragImage(int count, const QFont &font)
{
    return makeDragImage(severalObjectsIcon(), ResStr(kObjectsText).replace(QLatin1String("%d"), QString::number(count)), font);
}

bool FolderView::dragFilter(QAbstractItemView *view, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *e = static_cast<QMouseEvent *>(event);
        const bool button = e->button() == Qt::LeftButton || e->button() == Qt::RightButton;
        m_dragButton = button && view->indexAt(e->position().toPoint()).isValid() ? e->button() : Qt::NoButton;
        m_dragPress = e->position().toPoint();
        m_menuDeferred = false;
        m_dragEndButton = Qt::NoButton;
        return false;
    }
    case QEvent::MouseMove: {
        if (m_dragButton == Qt::NoButton)
            return false;
        const auto *e = static_cast<QMouseEvent *>(event);
        if (!(e->buttons() & m_dragButton)) {
            m_dragButton = Qt::NoButton;
            return false;
        }
        // Moving from a pressed item drags it, never selects a range.
        if ((e->position().toPoint() - m_dragPress).manhattanLength() < QApplication::startDragDistance())
            return true;
        const Qt::MouseButton button = std::exchange(m_dragButton, Qt::NoButton);
        m_menuDeferred = false;
        const QModelIndex pressed = view->indexAt(m_dragPress);
        if (pressed.isValid() && m_selection->isRowSelected(pressed.row(), {})) {
            // The release ends the drag, not a click on whatever lies under it.
            m_dragEndButton = button;
            startItemDrag(view, button);
        }
        return true;
    }
    case QEvent::ContextMenu: {
        // The menu a right press brings waits for the release: the press may begin a drag.
        // (The button is still down while m_dragButton holds it: its release clears it.)
        const auto *e = static_cast<QContextMenuEvent *>(event);
        if (e->reason() != QContextMenuEvent::Mouse || m_dragButton != Qt::RightButton)
            return false;
        m_menuDeferred = true;
        m_menuAt = e->globalPos();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == m_dragButton)
            m_dragButton = Qt::NoButton;
        if (e->button() == m_dragEndButton) {
            m_dragEndButton = Qt::NoButton;
            return true;
        }
        if (e->button() == Qt::RightButton && m_menuDeferred) {
            m_menuDeferred = false;
            showContextMenu(m_menuAt);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void FolderView::startItemDrag(QAbstractItemView *view, Qt::MouseButton button)
{
    QModelIndexList rows = m_selection->selectedRows();
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    std::unique_ptr<QMimeData> data(m_proxy->mimeData(rows));
    if (!data)
        return;
    QModelIndex focused = m_selection->currentIndex();
    if (!focused.isValid() || !m_selection->isRowSelected(focused.row(), {}))
        focused = rows.first();
    focused = m_proxy->index(focused.row(), 0);
    // One object: its own icon and name; several: how many.
    const QPixmap image = rows.size() == 1
        ? makeDragImage(focused.data(Qt::DecorationRole).value<QIcon>(), focused.data(Qt::DisplayRole).toString(), view->font())
        : makeObjectsDragImage(int(rows.size()), view->font());
    const QPoint offset = m_dragPress - view->visualRect(focused).topLeft();
    const QPoint hotSpot(std::clamp(offset.x(), 0, image.width() - 1), std::clamp(offset.y(), 0, image.height() - 1));
    if (m_dragRunner) {
        m_dragRunner(data.release(), image, hotSpot, button);
        return;
    }
    auto *drag = new QDrag(view);
    drag->setMimeData(data.release());
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot);
    drag->exec(m_model->supportedDragActions(), Qt::CopyAction);
}

} // namespace korv
