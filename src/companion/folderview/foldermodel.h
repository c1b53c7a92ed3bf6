#pragma once

#include "companion/folderview/itemtext.h"
#include "companion/shell/shellfolder.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QSet>

#include <limits>
#include <memory>
#include <vector>

namespace korv {

class IconCache;
class ListingChannel;

// Changes to apply to the listed items, by raw name: from change notices and from our own
// operations. A rename keeps the item's row, so whatever pointed at it (selection, focus, an open
// editor) follows it to its new name.
struct ItemChanges
{
    QList<QByteArray> removed;
    QList<ShellItem> upserted;                       // created or changed
    QList<std::pair<QByteArray, ShellItem>> renamed; // old name, record under the new name
    bool isEmpty() const { return removed.isEmpty() && upserted.isEmpty() && renamed.isEmpty(); }
};

// The items of one folder, one row each, in the order they arrived (the proxy sorts). The rows
// hold shared immutable records; a change replaces a record.
class FolderModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        ItemRole = Qt::UserRole + 1, // the ShellItem itself
        NameRole,                    // the raw name (QByteArray)
    };

    explicit FolderModel(QObject *parent = nullptr);
    ~FolderModel() override;

    // Shows `folder`: the old items go at once; the new ones arrive in batches from a lister.
    void setFolder(ShellFolderPtr folder);
    const ShellFolderPtr &folder() const { return m_folder; }
    const QList<ColumnDef> &columns() const { return m_columns; }
    int columnOfPid(quint32 pid) const;

    // Lists the folder again in the background and merges the result into the rows as it comes,
    // batch by batch like a first listing, so items that stay keep their rows (and the selection
    // and focus on them). Asked while a listing runs, the folder is read once more after it:
    // changes may have come after the running listing passed their names.
    void reload();
    void applyChanges(const ItemChanges &changes);

    bool isListing() const { return m_channel != nullptr; }
    bool isReloading() const { return m_channel != nullptr && m_merging; }
    int listingError() const { return m_error; }

    int count() const { return int(m_items.size()); }
    const ShellItem &itemAt(int row) const { return m_items.at(row); }
    // Row of a raw name; -1 when absent.
    int rowOfName(const QByteArray &name) const;
    QString typeText(int row) const;
    // The interned type number of a row (equal numbers, equal types).
    quint16 typeIndex(int row) const;
    // For one removing layout change: the new row of each old row (-1 removed). Empty otherwise.
    const std::vector<int> &lastRemap() const { return m_remap; }

    QIcon iconFor(int row) const;
    // Names carry a tooltip with the item's type, size and time (the info-tip style).
    void setInfoTips(bool on) { m_infoTips = on; }
    void setIconCache(IconCache *cache) { m_icons = cache; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Dragged items travel as the file managers' own formats (file URLs), not Qt's internal one.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

Q_SIGNALS:
    void listingStarted();
    // After the last batch is in the rows (or after a reload was merged).
    void listingFinished(int error);

private:
    void startListing(bool merge);
    void cancelListing();
    void drainListing();
    void appendItems(QList<ShellItem> items);
    void mergeBatch(QList<ShellItem> fresh);
    void finishMerge();
    void replaceItem(int row, ShellItem item);
    void emitReplaced();
    void removeRowsBulk(std::vector<int> rows);
    QHash<QByteArray, int> nameIndex() const;
    QString columnText(const ShellItemData &item, int row, const ColumnDef &column) const;

    ShellFolderPtr m_folder;
    QList<ColumnDef> m_columns;
    QList<ShellItem> m_items;
    mutable std::vector<quint16> m_typeIndex; // 0 until asked
    mutable TypeNames m_types;
    mutable AccountNames m_accounts;
    std::vector<int> m_remap;
    std::shared_ptr<ListingChannel> m_channel;
    // Listed items not in the rows yet, and whether the lister has ended (with which error).
    QList<ShellItem> m_backlog;
    bool m_listed = false;
    int m_listedError = 0;
    // A reload in progress: the row of each name as it stood (appends keep rows; removals wait
    // for the end), and the names the new listing has delivered.
    QHash<QByteArray, int> m_reloadRows;
    QSet<QByteArray> m_reloadSeen;
    bool m_merging = false;
    bool m_reloadAgain = false;
    int m_error = 0;
    IconCache *m_icons = nullptr;
    int m_changedFirst = std::numeric_limits<int>::max();
    int m_changedLast = -1;
    bool m_infoTips = false;
};

} // namespace korv
