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

Q_SIGNALS:
    void folderChosen(const korv::PIDL &folder);
    // Tab or Shift+Tab in the tree: the keyboard goes back to the list.
    void leaveRequested();
    // The user dragged the border to this width.
    void widthDragged(int width);
    void treeFocused();
    void emptySpaceMenu(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void scheduleSettle();
    void settleVisible();

    QTreeView *m_tree;
    FolderTreeModel *m_model;
    QTimer *m_settle;
    std::function<bool()> m_resizeAllowed;
    bool m_sizing = false;
    int m_pressOffset = 0;
};

} // namespace korv
