#include "panel/folderbar.h"

#include "panel/foldertreemodel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

namespace korv {

FolderBar::FolderBar(QWidget *parent)
    : QWidget(parent)
    , m_tree(new QTreeView(this))
    , m_model(new FolderTreeModel(this))
    , m_settle(new QTimer(this))
{
    setObjectName(QStringLiteral("FolderBar"));
    setWindowTitle(tr("Folders"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, kBorder, 0);
    layout->addWidget(m_tree);
    setCursor(Qt::SizeHorCursor);
    m_tree->setCursor(Qt::ArrowCursor);

    m_tree->setObjectName(QStringLiteral("1041"));
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setModel(m_model);
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);

    m_settle->setSingleShot(true);
    m_settle->setInterval(30);
    connect(m_settle, &QTimer::timeout, this, &FolderBar::settleVisible);
    connect(m_tree, &QTreeView::expanded, this, &FolderBar::scheduleSettle);
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex &index) { m_model->unlist(index); });
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, this, &FolderBar::scheduleSettle);
    connect(m_model, &FolderTreeModel::listed, this, &FolderBar::scheduleSettle);
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && !m_model->isPending(index))
            Q_EMIT folderChosen(m_model->pidlOf(index));
    });
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!m_tree->indexAt(pos).isValid())
            Q_EMIT emptySpaceMenu(m_tree->viewport()->mapToGlobal(pos));
    });
}

bool FolderBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            Q_EMIT leaveRequested();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QModelIndex current = m_tree->currentIndex();
            if (current.isValid() && !m_model->isPending(current))
                Q_EMIT folderChosen(m_model->pidlOf(current));
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && watched == m_tree)
        Q_EMIT treeFocused();
    if (event->type() == QEvent::MouseButtonPress && watched == m_tree->viewport())
        Q_EMIT treeFocused();
    return QWidget::eventFilter(watched, event);
}

void FolderBar::mousePressEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    if (event->button() == Qt::LeftButton && x >= width() - kBorder && (!m_resizeAllowed || m_resizeAllowed())) {
        m_sizing = true;
        m_pressOffset = width() - x;
        return;
    }
    QWidget::mousePressEvent(event);
}

void FolderBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_sizing)
        Q_EMIT widthDragged(int(event->position().x()) + m_pressOffset);
    QWidget::mouseMoveEvent(event);
}

void FolderBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_sizing = false;
    QWidget::mouseReleaseEvent(event);
}

void FolderBar::scheduleSettle()
{
    m_settle->start();
}

void FolderBar::settleVisible()
{
    QModelIndexList rows;
    const QRect area = m_tree->viewport()->rect();
    for (QModelIndex index = m_tree->indexAt(area.topLeft()); index.isValid(); index = m_tree->indexBelow(index)) {
        if (m_tree->visualRect(index).top() > area.bottom())
            break;
        rows << index;
    }
    m_model->settle(rows);
}

} // namespace korv
