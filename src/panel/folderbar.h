#pragma once

#include "companion/pidl.h"

#include <QWidget>

#include <functional>

class QTimer;
class QTreeView;

namespace korv {

class FolderTreeModel;

// The bar at a panel's left with its folder tree ("Folders"). Its rightmost pixels are a sizing
// border; a click or Enter on a folder asks the panel to show it, and the arrows only move in the
// tree. Rows that come into view have their has-children marks settled.
class FolderBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBorder = 4;

    explicit FolderBar(QWidget *parent = nullptr);

    QTreeView *Tree() const { return m_tree; }
    FolderTreeModel &Model() const { return *m_model; }
    // Whether a drag of the border may start (the administrator may lock the width).
    void SetResizeAllowed(std::function<bool()> allowed) { m_resizeAllowed = std::move(allowed); }
    bool IsSizing() const { return m_sizing; }
    // Without its sizing border (the tree in a dialog).
    void SetSizingBorder(bool on);
    // One step towards selecting `target`: true once it is selected (expanded, its children
    // collapsed, its name in view). Otherwise the deepest listed folder on the way is opened, and
    // the step is to be tried again when that listing has come (`FolderTreeModel::listed`).
    bool SelectFolder(const PIDL &target);
    // Scrolls the row into view with its name showing, however deep it lies in a narrow bar.
    void ShowItem(const QModelIndex &index);
    // Renaming the current folder in place (F2, the item menu); false when it cannot be renamed.
    bool BeginRename();
    bool IsRenaming() const;

Q_SIGNALS:
    void folderChosen(const korv::PIDL &folder);
    // Tab or Shift+Tab in the tree: the keyboard goes back to the list.
    void leaveRequested();
    // The user dragged the border to this width.
    void widthDragged(int width);
    void treeFocused();
    void emptySpaceMenu(const QPoint &globalPos);
    void itemMenu(const QModelIndex &index, const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class NameDelegate;
    void scheduleSettle();
    void showName(const QModelIndex &index);
    void settleVisible();

    QTreeView *m_tree;
    FolderTreeModel *m_model;
    NameDelegate *m_names;
    QTimer *m_settle;
    std::function<bool()> m_resizeAllowed;
    bool m_sizing = false;
    bool m_border = true;
    int m_pressOffset = 0;
};

} // namespace korv
