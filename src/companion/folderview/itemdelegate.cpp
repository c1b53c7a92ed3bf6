/*
 * Renames files and folders in place, and paints the rows of a folder view. renameRefusal and
 * renameObject check a name and do the rename, returning a message instead of failing silently,
 * and FolderView::renameItem builds on them. For each edit, createEditor records the editor and
 * its index and emits renameStarted. setEditorData fills in the text and selects the base name,
 * and setModelData renames through the view. On a refusal it shows the message, keeps the text and
 * schedules a new editor on the same item. destroyEditor clears the state and emits
 * renameFinished, and commitEdit reads m_lastRenameOk, set by setModelData, to learn whether the
 * rename went through.
 */
#include "companion/folderview/itemdelegate.h"
#include "companion/folderview/foldermodel.h"
#include "companion/folderview/folderview.h"
#include "companion/folderview/thumbnails.h"
#include "companion/msgbox.h"
#include "companion/shell/icons.h"
#include "companion/shell/renamenoreplace.h"
#include "companion/visiblename.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFile>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <fcntl.h>

namespace korv {

int baseNameLength(const QString &name, bool isFolder)
{
    if (isFolder)
        return int(name.size());
    // E.g. "report.txt" gives 6 and "a.tar.gz" gives 5; a name without a dot, or with its only dot
    // first, is taken whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? int(dot) : int(name.size());
}

QString renameRefusal(const QString &newName)
{
    // Checks run in this order and only the first failing one is reported.
    if (newName.isEmpty())
        return QCoreApplication::translate("korv::Rename", "A name cannot be empty.");
    if (newName == QLatin1String(".") || newName == QLatin1String(".."))
        return QCoreApplication::translate("korv::Rename", "The names \".\" and \"..\" are reserved and cannot be used.");
    if (newName.contains(QLatin1Char('/')))
        return QCoreApplication::translate("korv::Rename", "A name cannot contain the character \"/\".");
    if (newName.contains(QChar(0)))
        return QCoreApplication::translate("korv::Rename", "A name cannot contain a null character.");
    return {};
}

QString renameObject(const QByteArray &oldPath, const QString &shownName, const QString &newName, QByteArray *newPath)
{
    const auto text = [](const char *source) { return QCoreApplication::translate("korv::FolderView", source); };
    const QString refusal = renameRefusal(newName);
    if (!refusal.isEmpty())
        return refusal;
    // A path without a slash has no folder to rename in and is refused.
    const qsizetype slash = oldPath.lastIndexOf('/');
    if (oldPath.isEmpty() || slash < 0)
        return text("'%1' cannot be renamed.").arg(VisibleName(shownName));
    const QByteArray dir = slash == 0 ? QByteArray("/") : oldPath.left(slash);
    *newPath = (dir == "/" ? dir : QByteArray(dir + '/')) + QFile::encodeName(newName);
    // The result is 0 on success or an errno value, so an existing name becomes EEXIST and is
    // never replaced.
    const int error = renameNoReplace(AT_FDCWD, oldPath, AT_FDCWD, *newPath);
    if (error == EEXIST)
        return text("An object named '%1' already exists in this folder.").arg(newName);
    if (error == ENAMETOOLONG)
        return text("The name '%1' is too long.").arg(newName);
    if (error != 0)
        return text("'%1' cannot be renamed: %2").arg(VisibleName(shownName), QString::fromLocal8Bit(::strerror(error)));
    return {};
}

FolderItemDelegate::FolderItemDelegate(FolderView *view) : QStyledItemDelegate(view), m_view(view)
{
}

void FolderItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const quint32 styles = m_view->listStyles();
    // Without full-row selection only the name shows the selection, as in the shell's list.
    if (!(styles & FolderView::StyleFullRowSelect) && index.column() > 0)
        option->state &= ~QStyle::State_Selected;
    const bool hot = option->state & QStyle::State_MouseOver;
    if ((hot && (styles & FolderView::StyleUnderlineHot)) || (!hot && (styles & FolderView::StyleUnderlineCold)))
        option->font.setUnderline(true);
    // Thumbnails replace only the name column's icon, in the thumbnail, icon and tile modes, and
    // never for items that sort as folders; if none is available, the model's icon stays.
    if (index.column() != 0 || !m_view->m_thumbnails || !m_view->folder())
        return;
    if (m_view->viewMode() != FolderView::Thumbnails && m_view->viewMode() != FolderView::Icons
        && m_view->viewMode() != FolderView::Tiles)
        return;
    const int row = index.row();
    if (row < 0 || row >= m_view->proxy().rowCount())
        return;
    const ShellItemData &item = m_view->proxy().itemAt(row);
    if (item.sortsAsFolder())
        return;
    if (const std::optional<QPixmap> thumb = m_view->m_thumbnails->thumbnail(m_view->folder()->childNativePath(item)))
        option->icon = QIcon(*thumb);
}

void FolderItemDelegate::paintLinkEmblem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != 0 || index.row() >= m_view->proxy().rowCount() || !m_view->proxy().itemAt(index.row()).isLink())
        return;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    // In tiles the icon is placed by paint itself (4 pixels in, centred vertically), so the emblem
    // uses the same box rather than the style's decoration rect.
    const QRect icon = m_tiles ? QRect(opt.rect.left() + 4, opt.rect.top() + (opt.rect.height() - opt.decorationSize.height()) / 2,
                                       opt.decorationSize.width(), opt.decorationSize.height())
                               : style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, opt.widget);
    // The emblem fills the icon's bottom-left corner, two fifths of its width but at least 8
    // pixels, e.g. 19 for a 48-pixel icon.
    const int edge = qMax(8, icon.width() * 2 / 5);
    const QRect emblem(icon.left(), icon.bottom() - edge + 1, edge, edge);
    const QIcon arrow = m_view->icons().named(QStringLiteral("emblem-symbolic-link"), QStringLiteral("insert-link"));
    arrow.paint(painter, emblem);
}

void FolderItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_tiles || index.column() != 0) {
        QStyledItemDelegate::paint(painter, option, index);
        paintLinkEmblem(painter, option, index);
        // Grid lines are drawn on the bottom and right edges of each cell, and only in the details
        // mode.
        if ((m_view->listStyles() & FolderView::StyleGridLines) && m_view->viewMode() == FolderView::Details) {
            painter->save();
            painter->setPen(option.palette.color(QPalette::Midlight));
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
            painter->restore();
        }
        return;
    }
    // Tiles: the icon, then name, type and size on lines of their own.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    const QString name = opt.text;
    // The style draws only the background and selection here, so text and icon are cleared before
    // it runs and are painted by hand below.
    opt.text.clear();
    opt.icon = QIcon();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    // A fresh option is set up because opt's icon was cleared above.
    QStyleOptionViewItem iconOpt = option;
    initStyleOption(&iconOpt, index);
    const int edge = opt.decorationSize.width();
    const QRect iconRect(opt.rect.left() + 4, opt.rect.top() + (opt.rect.height() - edge) / 2, edge, edge);
    iconOpt.icon.paint(painter, iconRect, Qt::AlignCenter,
                       (opt.state & QStyle::State_Selected) ? QIcon::Selected : QIcon::Normal);
    const QAbstractItemModel *model = index.model();
    const int typeColumn = m_view->model().columnOfPid(ColumnPid::Type);
    const int sizeColumn = m_view->model().columnOfPid(ColumnPid::Size);
    QStringList lines = {name};
    // A type or size line is added only when the model has that column.
    if (typeColumn >= 0)
        lines << model->index(index.row(), typeColumn).data().toString();
    if (sizeColumn >= 0)
        lines << model->index(index.row(), sizeColumn).data().toString();
    const QRect text = opt.rect.adjusted(edge + 10, 4, -4, -4);
    const int lineHeight = opt.fontMetrics.height();
    painter->save();
    const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    for (int i = 0; i < lines.size(); ++i) {
        const bool selected = opt.state & QStyle::State_Selected;
        QColor color = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        // Lines after the name are dimmed unless the row is selected, where all take the
        // highlighted text colour.
        if (i > 0 && !selected)
            color = opt.palette.color(group, QPalette::PlaceholderText);
        painter->setPen(color);
        // Line i sits i line-heights below the top of the text area, which starts edge + 10 pixels
        // in to clear the icon, and each line is elided to its width.
        const QRect line(text.left(), text.top() + i * lineHeight, text.width(), lineHeight);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, opt.fontMetrics.elidedText(lines.at(i), Qt::ElideRight, line.width()));
    }
    painter->restore();
    paintLinkEmblem(painter, option, index);
}

QSize FolderItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_itemSize.isValid())
        return m_itemSize;
    return QStyledItemDelegate::sizeHint(option, index);
}

QWidget *FolderItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Only the name column can be edited.
    if (index.column() != 0)
        return nullptr;
    auto *edit = new QLineEdit(parent);
    edit->setFrame(true);
    // The filter catches Tab and Backtab in eventFilter; const_cast is needed because createEditor
    // is const.
    edit->installEventFilter(const_cast<FolderItemDelegate *>(this));
    m_editor = edit;
    m_editIndex = index;
    Q_EMIT m_view->renameStarted();
    return edit;
}

void FolderItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    // A refused name comes back into the editor as the user typed it.
    if (!m_retryText.isNull()) {
        edit->setText(m_retryText);
        m_retryText = QString();
        return;
    }
    const QString text = index.data(Qt::EditRole).toString();
    edit->setText(text);
    // The view selects all of an editor's text once it is set up; the base name is chosen after.
    const bool folder = m_view->proxy().itemAt(index.row()).sortsAsFolder();
    const int length = baseNameLength(text, folder);
    // The guard keeps the deferred selection from touching an editor destroyed before it runs.
    QPointer<QLineEdit> guard(edit);
    QTimer::singleShot(0, edit, [guard, length] {
        if (guard)
            guard->setSelection(0, length);
    });
}

void FolderItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit || !index.isValid())
        return;
    const ShellItem item = index.data(FolderModel::ItemRole).value<ShellItem>();
    const QString text = edit->text();
    // The model argument is not used: the rename goes through the view, which updates the model
    // itself.
    const QString refusal = item ? m_view->renameItem(item, text) : QString();
    m_lastRenameOk = refusal.isEmpty();
    if (m_lastRenameOk)
        return;
    Msg(m_view, refusal, MB_OK | MB_ICONWARNING);
    // The editor closes after this call; open it again on the same item with the same text.
    m_retryText = text;
    // A persistent index follows the item if the rows move before the deferred reopen runs.
    const QPersistentModelIndex again(index);
    QPointer<FolderView> view(m_view);
    QTimer::singleShot(0, m_view, [view, again] {
        if (!view || !again.isValid())
            return;
        QAbstractItemView *v = view->currentView();
        v->setCurrentIndex(again);
        v->edit(again);
    });
}

void FolderItemDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // Compared before the base class destroys the editor, so only our own editor clears the state
    // and signals the end of a rename.
    const bool wasOurs = editor == m_editor;
    QStyledItemDelegate::destroyEditor(editor, index);
    if (wasOurs) {
        m_editor.clear();
        m_editIndex = QPersistentModelIndex();
        Q_EMIT m_view->renameFinished();
    }
}

void FolderItemDelegate::cancelEdit()
{
    if (QLineEdit *edit = m_editor)
        Q_EMIT const_cast<FolderItemDelegate *>(this)->closeEditor(edit, QAbstractItemDelegate::RevertModelCache);
}

bool FolderItemDelegate::commitEdit()
{
    QLineEdit *edit = m_editor;
    // No editor means nothing to refuse, which counts as success.
    if (!edit)
        return true;
    // Reset first, so a setModelData that returns early leaves it true.
    m_lastRenameOk = true;
    Q_EMIT commitData(edit);
    const bool ok = m_lastRenameOk;
    Q_EMIT closeEditor(edit, QAbstractItemDelegate::NoHint);
    return ok;
}

bool FolderItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (object == m_editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Tab and Backtab are consumed so focus does not leave the editor; all other keys, Enter
        // and Escape among them, go to the base class.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            m_view->onQuickEditTabKey(key->key() == Qt::Key_Backtab);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace korv
