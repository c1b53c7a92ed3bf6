#pragma once

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>


namespace korv {

class FolderView;

// Draws the rows of a FolderView (thumbnails in the icon modes, the extra lines of tiles) and
// edits names in place: the base name preselected, Tab going on to the next row, a refused name
// reported and left in the editor.
class FolderItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit FolderItemDelegate(FolderView *view);

    void setTiles(bool tiles) { m_tiles = tiles; }
    // Every item of the icon modes gets this size (room for two lines of name under the icon);
    // an invalid size lets the style decide.
    void setItemSize(const QSize &size) { m_itemSize = size; }
    bool isEditing() const { return !m_editor.isNull(); }
    QLineEdit *editor() const { return m_editor; }
    QModelIndex editedIndex() const { return m_editIndex; }
    // Ends the edit without renaming.
    void cancelEdit();
    // Renames with the editor's text and closes it; false (editor left open) when refused.
    bool commitEdit();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

protected:
    void paintLinkEmblem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    FolderView *m_view;
    bool m_tiles = false;
    QSize m_itemSize;
    mutable QPointer<QLineEdit> m_editor;
    mutable QPersistentModelIndex m_editIndex;
    mutable bool m_lastRenameOk = true;
    mutable QString m_retryText;
};

// The part of a name the rename editor selects first: all of a folder's, a file's up to its last
// dot (a leading dot does not count, so ".bashrc" is all name).
int baseNameLength(const QString &name, bool isFolder);
// Why a new name cannot be used, or an empty text when it can.
QString renameRefusal(const QString &newName);
// Renames the object at `oldPath` (shown as `shownName`) to `newName` in its folder, never
// replacing anything there. An empty text, with the new path in `newPath`, or the message of the
// refusal. The one rename of the list and of the folder tree.
QString renameObject(const QByteArray &oldPath, const QString &shownName, const QString &newName, QByteArray *newPath);

} // namespace korv
