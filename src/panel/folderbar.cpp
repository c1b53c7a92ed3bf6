#include "panel/folderbar.h"

#include "companion/msgbox.h"
#include "panel/foldertreemodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace korv {

// Knows whether a name is being edited: the view keeps that to itself.
class FolderBar::NameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool IsEditing() const { return !m_editor.isNull(); }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_editor = editor;
        return editor;
    }
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (editor == m_editor)
            m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

private:
    mutable QPointer<QWidget> m_editor;
};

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
    // As wide as its names, so that deep folders in a narrow bar scroll into view rather than
    // lose their names to the indentation.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Measured on the rows in view only: a folder of 10,000 subfolders is not measured whole.
    m_tree->header()->setResizeContentsPrecision(0);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setModel(m_model);
    m_names = new NameDelegate(m_tree);
    m_tree->setItemDelegate(m_names);
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);

    m_settle->setSingleShot(true);
    m_settle->setInterval(30);
    connect(m_settle, &QTimer::timeout, this, &FolderBar::settleVisible);
    connect(m_tree, &QTreeView::expanded, this, &FolderBar::scheduleSettle);
    // Wherever the keyboard takes the current folder, its name stays in view.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            showName(current);
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex &index) { m_model->unlist(index); });
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, this, &FolderBar::scheduleSettle);
    connect(m_model, &FolderTreeModel::listed, this, &FolderBar::scheduleSettle);
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && !m_model->isPending(index))
            Q_EMIT folderChosen(m_model->pidlOf(index));
    });
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex hit = m_tree->indexAt(pos);
        if (!hit.isValid())
            Q_EMIT emptySpaceMenu(m_tree->viewport()->mapToGlobal(pos));
        else if (!m_model->isPending(hit))
            Q_EMIT itemMenu(hit, m_tree->viewport()->mapToGlobal(pos));
    });
    connect(m_model, &FolderTreeModel::renameFailed, this, [this](const QString &message) {
        Msg(this, message, MB_OK | MB_ICONERROR);
    });
}

bool FolderBar::BeginRename()
{
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid() || !(m_model->flags(current) & Qt::ItemIsEditable))
        return false;
    ShowItem(current);
    m_tree->edit(current);
    return IsRenaming();
}

bool FolderBar::IsRenaming() const
{
    return m_names->IsEditing();
}

bool FolderBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // In a panel Tab goes back to the list; elsewhere (a dialog) it moves on as usual.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && isSignalConnected(QMetaMethod::fromSignal(&FolderBar::leaveRequested))) {
            Q_EMIT leaveRequested();
            return true;
        }
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            BeginRename();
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

void FolderBar::SetSizingBorder(bool on)
{
    m_border = on;
    layout()->setContentsMargins(0, 0, on ? kBorder : 0, 0);
    if (on)
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

bool FolderBar::SelectFolder(const PIDL &target)
{
    bool exact = false;
    const QModelIndex found = m_model->find(target, &exact);
    if (found.isValid() && exact) {
        m_tree->setCurrentIndex(found);
        m_tree->expand(found);
        for (int row = 0; row < m_model->rowCount(found); ++row)
            m_tree->collapse(m_model->index(row, 0, found));
        ShowItem(found);
        return true;
    }
    // A view that has not been laid out yet only notes the expansion, so the reading is asked
    // for here.
    if (found.isValid()) {
        m_tree->expand(found);
        if (m_model->canFetchMore(found))
            m_model->fetchMore(found);
    }
    return false;
}

void FolderBar::ShowItem(const QModelIndex &index)
{
    m_tree->scrollTo(index);
    showName(index);
    // The width of the names is settled when the view lays itself out again; then once more.
    QTimer::singleShot(0, this, [this, row = QPersistentModelIndex(index)] {
        if (row.isValid())
            showName(row);
    });
}

void FolderBar::showName(const QModelIndex &index)
{
    // The view scrolls a row wider than the bar to the bar's left edge, which for a deep folder
    // leaves only its indentation in view: the row's start (icon and name) is what must show,
    // with one step of indentation before it for orientation.
    QScrollBar *across = m_tree->horizontalScrollBar();
    const QRect row = m_tree->visualRect(index);
    const int viewport = m_tree->viewport()->width();
    if (row.left() < 0 || row.left() >= viewport / 2) {
        const int start = row.left() + across->value() - m_tree->indentation();
        across->setValue(std::clamp(start, across->minimum(), across->maximum()));
    }
}

void FolderBar::mousePressEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    if (m_border && event->button() == Qt::LeftButton && x >= width() - kBorder && (!m_resizeAllowed || m_resizeAllowed())) {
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
