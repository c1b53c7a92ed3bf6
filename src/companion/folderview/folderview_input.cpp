/*
 * Handles input on whichever item view is current. Show-hidden and include filters go straight to
 * the proxy. eventFilter lets dragFilter claim viewport events first, then handles the context
 * menu, keyboard commands, double-clicks on empty space, one-click activation, back and forward
 * buttons, and the edit triggers that decide quick rename. Activation goes to the activated signal
 * when something listens, and otherwise opens the selection.
 */
#include "companion/folderview/foldermodel.h"
#include "companion/folderview/folderview.h"
#include "companion/folderview/itemdelegate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QTreeView>

namespace korv {

void FolderView::setShowHidden(bool show)
{
    m_proxy->setShowHidden(show);
}

void FolderView::setIncludeFilter(FolderProxy::IncludeFilter filter)
{
    m_proxy->setIncludeFilter(std::move(filter));
}

void FolderView::onActivated()
{
    // An owner connected to activated replaces the default open.
    if (isSignalConnected(QMetaMethod::fromSignal(&FolderView::activated)))
        Q_EMIT activated();
    else
        openSelection();
}

bool FolderView::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *view = currentView();
    // Events for any other watched object pass through to the base filter.
    const bool onView = watched == view || watched == view->viewport();
    if (!onView)
        return QWidget::eventFilter(watched, event);
    // Only viewport mouse and menu events can start or end a drag. Whatever dragFilter takes is
    // consumed here.
    if (watched == view->viewport() && dragFilter(view, event))
        return true;
    switch (event->type()) {
    case QEvent::ContextMenu: {
        auto *e = static_cast<QContextMenuEvent *>(event);
        QPoint global = e->globalPos();
        // A menu from the keyboard opens at the centre of the current item, not at the mouse.
        if (e->reason() == QContextMenuEvent::Keyboard && m_selection->currentIndex().isValid()) {
            const QRect r = view->visualRect(m_selection->currentIndex());
            global = view->viewport()->mapToGlobal(r.center());
        }
        showContextMenu(global);
        return true;
    }
    case QEvent::KeyPress: {
        auto *e = static_cast<QKeyEvent *>(event);
        // While an item is being renamed, keys go to the editor untouched.
        if (isRenaming())
            break;
        // The keypad flag is removed, so keypad Enter counts as plain Enter.
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (enter && mods == Qt::NoModifier) {
            onActivated();
            return true;
        }
        // Left to the item view, Alt+Enter would open the item like Enter.
        if (enter && mods == Qt::AltModifier) {
            execEditCommand(CmdProperties);
            return true;
        }
        if (e->key() == Qt::Key_F2 && mods == Qt::NoModifier)
            return beginRename();
        // Shift+Delete passes shift as true to the delete command. The result decides whether the
        // key is consumed, so a command that declines leaves the key to the view.
        if (e->key() == Qt::Key_Delete && (mods == Qt::NoModifier || mods == Qt::ShiftModifier))
            return execEditCommand(CmdDelete, mods == Qt::ShiftModifier);
        if (mods == Qt::ControlModifier && e->key() == Qt::Key_C)
            return execEditCommand(CmdCopy);
        if (mods == Qt::ControlModifier && e->key() == Qt::Key_X)
            return execEditCommand(CmdCut);
        if (mods == Qt::ControlModifier && e->key() == Qt::Key_V)
            return execEditCommand(CmdPaste);
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Only a left double-click outside every item counts as empty space.
        if (watched == view->viewport() && e->button() == Qt::LeftButton && !view->indexAt(e->pos()).isValid()) {
            Q_EMIT emptySpaceDoubleClicked();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        // One-click activation needs an unmodified left release on an item, within the drag
        // distance of the press recorded below, and no rename in progress.
        if (e->button() == Qt::LeftButton && (m_listStyles & StyleOneClickActivate) && watched == view->viewport()
            && e->modifiers() == Qt::NoModifier && !isRenaming() && view->indexAt(e->pos()).isValid()
            && (e->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
            onActivated();
            return true;
        }
        // Back and forward buttons are reported as 1 and 2.
        if (e->button() == Qt::BackButton)
            Q_EMIT extraButtonClicked(1);
        else if (e->button() == Qt::ForwardButton)
            Q_EMIT extraButtonClicked(2);
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // A click on the one selected, focused item renames it only where the option allows.
        if (watched == view->viewport() && e->button() == Qt::LeftButton) {
            m_pressPos = e->pos();
            const QModelIndex hit = view->indexAt(e->pos());
            // Quick rename applies only when the press hits the current row and that row is the
            // sole selection.
            const bool quick = m_quickRename && hit.isValid() && hit.row() == m_selection->currentIndex().row()
                && selectedCount() == 1 && m_selection->isRowSelected(hit.row(), {});
            // The triggers are set before the view handles this press, so SelectedClicked can
            // start an edit only in that case.
            view->setEditTriggers(quick ? (QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked)
                                        : QAbstractItemView::EditKeyPressed);
        }
        break;
    }
    case QEvent::Resize:
        // A resized viewport shows a different set of items, so thumbnails are updated.
        if (watched == view->viewport())
            updateThumbnails();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korv
