/*
 * A table model of one shell folder's items, filled by a listing that runs on a detached thread
 * and hands items over through a ListingChannel. setFolder resets the rows and starts a plain
 * listing. reload starts a merging listing: rows whose names persist stay, changed ones are
 * replaced, new ones are appended, and at the end rows never seen are dropped. drainListing turns
 * delivered items into rows a bounded batch per event-loop turn. applyChanges applies change
 * notices in between and keeps the merge's name index and seen set current. m_typeIndex runs
 * parallel to m_items and caches each row's type lookup, 0 meaning not yet looked up.
 */
#include "companion/folderview/foldermodel.h"
#include "companion/log.h"
#include "companion/shell/dataobject.h"
#include "companion/shell/icons.h"
#include "companion/shell/listing.h"
#include "companion/visiblename.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMimeData>

#include <algorithm>
#include <limits>
#include <thread>

namespace korv {

namespace {

// An item counts as unchanged only when all these fields match; only otherwise is its row replaced
// and repainted. Access time is not compared, so reading a file alone never repaints its row.
bool sameDetails(const ShellItemData &a, const ShellItemData &b)
{
    return a.size() == b.size() && a.modified() == b.modified() && a.mode() == b.mode()
        && a.attributes() == b.attributes() && a.uid() == b.uid() && a.gid() == b.gid()
        && a.created() == b.created() && a.linkTarget() == b.linkTarget() && a.displayName() == b.displayName();
}

// A name search is a scan; past this many names one index of all rows is cheaper.
constexpr qsizetype kScanLimit = 16;
// Listed items taken into the rows per turn of the event loop.
constexpr qsizetype kRowsPerTurn = 2000;

} // namespace

FolderModel::FolderModel(QObject *parent) : QAbstractTableModel(parent)
{
}

FolderModel::~FolderModel()
{
    cancelListing();
}

void FolderModel::setFolder(ShellFolderPtr folder)
{
    // drainListing only ever reads m_channel, so once the old channel is cancelled and dropped,
    // nothing of the previous folder reaches the new rows.
    cancelListing();
    beginResetModel();
    m_folder = std::move(folder);
    m_columns = m_folder ? m_folder->provider().columns() : QList<ColumnDef>();
    m_items.clear();
    // Releases the memory a large previous folder held, not just its rows.
    m_items.squeeze();
    m_typeIndex.clear();
    // Same for the type cache, which must keep one entry per row.
    m_typeIndex.shrink_to_fit();
    m_error = 0;
    endResetModel();
    // A null folder leaves an empty model with no columns and no listing.
    if (m_folder)
        startListing(false);
}

int FolderModel::columnOfPid(quint32 pid) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).pid == pid)
            return i;
    }
    return -1;
}

void FolderModel::reload()
{
    if (!m_folder)
        return;
    // While a listing runs, a reload only sets a flag. drainListing starts one more merging
    // listing once the current one ends without error.
    if (m_channel) {
        m_reloadAgain = true;
        return;
    }
    startListing(true);
}

void FolderModel::startListing(bool merge)
{
    cancelListing();
    m_merging = merge;
    // The name index covers the rows as they are before the merge. mergeBatch adds each new name
    // with the row it will get.
    if (merge)
        m_reloadRows = nameIndex();
    // The channel calls drainListing on this model as items arrive.
    auto channel = std::make_shared<ListingChannel>(this, [this] { drainListing(); });
    m_channel = channel;
    ShellFolderPtr folder = m_folder;
    // Detached: a listing of a dead network mount may never return, and nothing may wait for it.
    // It holds the channel and the folder, never this model.
    std::thread([channel, folder] { folder->provider().enumerate(*folder, *channel); }).detach();
    Q_EMIT listingStarted();
}

void FolderModel::cancelListing()
{
    if (m_channel) {
        m_channel->cancel();
        m_channel.reset();
    }
    // Items already taken from the old channel but not yet turned into rows are dropped with it.
    m_backlog = {};
    m_listed = false;
    m_reloadRows = {};
    m_reloadSeen = {};
    m_merging = false;
    m_reloadAgain = false;
}

void FolderModel::drainListing()
{
    if (!m_channel)
        return;
    // After the channel reports its end it is not drained again. The remaining backlog is worked
    // off in later turns.
    if (!m_listed) {
        ListingChannel::Drained drained = m_channel->drain();
        m_backlog.append(std::move(drained.items));
        if (drained.finished) {
            m_listed = true;
            m_listedError = drained.error;
        }
    }
    // A lister on a fast disk delivers tens of thousands of items between two turns of the
    // event loop: they go into the rows a bounded part per turn, so the window keeps answering.
    const qsizetype n = std::min<qsizetype>(m_backlog.size(), kRowsPerTurn);
    // When the whole backlog fits, it is moved out in one piece; otherwise the first n items are
    // copied and then removed. E.g. 4500 pending items go in as 2000, 2000 and 500 over three
    // turns.
    QList<ShellItem> part = n == m_backlog.size() ? std::exchange(m_backlog, {}) : m_backlog.first(n);
    if (!m_backlog.isEmpty())
        m_backlog.remove(0, n);
    if (m_merging)
        mergeBatch(std::move(part));
    else
        appendItems(std::move(part));
    if (!m_backlog.isEmpty()) {
        // Queued to itself, so the next part goes in after the events already waiting.
        QMetaObject::invokeMethod(this, &FolderModel::drainListing, Qt::QueuedConnection);
        return;
    }
    // The listing is still running and the backlog is empty: the channel's next call continues.
    if (!m_listed)
        return;
    // The error is kept before the channel is released. m_error then records how the last listing
    // ended.
    const int error = m_listedError;
    m_channel.reset();
    m_listed = false;
    m_error = error;
    if (m_merging) {
        // A reload that failed (the folder went away) removes nothing; the caller decides.
        if (error == 0)
            finishMerge();
        m_reloadRows = {};
        m_reloadSeen = {};
        m_merging = false;
    }
    if (error != 0 && error != ECANCELED)
        qCInfo(lcCompanion) << "listing ended with error" << error << (m_folder ? m_folder->path() : QString());
    // A reload asked for during this listing runs only if this one succeeded. A failed or
    // cancelled listing drops the request.
    const bool again = std::exchange(m_reloadAgain, false) && error == 0;
    Q_EMIT listingFinished(error);
    // A listingFinished handler may already have started a listing, e.g. through setFolder; then
    // no second one is started.
    if (again && m_folder && !m_channel)
        startListing(true);
}

void FolderModel::appendItems(QList<ShellItem> items)
{
    if (items.isEmpty())
        return;
    // New rows always go at the end, in one insertion.
    const int first = int(m_items.size());
    beginInsertRows({}, first, first + int(items.size()) - 1);
    // Into an empty model the batch is moved whole rather than appended.
    if (m_items.isEmpty())
        m_items = std::move(items);
    else
        m_items.append(std::move(items));
    // New rows get 0 in the type cache, i.e. not yet looked up.
    m_typeIndex.resize(size_t(m_items.size()), 0);
    endInsertRows();
}

QHash<QByteArray, int> FolderModel::nameIndex() const
{
    QHash<QByteArray, int> index;
    index.reserve(m_items.size());
    // With duplicate names the later row wins.
    for (int row = 0; row < m_items.size(); ++row)
        index.insert(m_items.at(row)->name(), row);
    return index;
}

// A linear scan, used when there are too few lookups to pay for nameIndex.
int FolderModel::rowOfName(const QByteArray &name) const
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row)->nameView() == name)
            return row;
    }
    return -1;
}

// The cached type is cleared because the new item may have another type. The row also widens the
// span emitReplaced signals, which starts empty as max/-1.
void FolderModel::replaceItem(int row, ShellItem item)
{
    m_items[row] = std::move(item);
    m_typeIndex[size_t(row)] = 0;
    m_changedFirst = std::min(m_changedFirst, row);
    m_changedLast = std::max(m_changedLast, row);
}

void FolderModel::emitReplaced()
{
    // One signal for all replaced rows: the proxy checks their places in one pass.
    if (m_changedLast >= m_changedFirst)
        Q_EMIT dataChanged(index(m_changedFirst, 0), index(m_changedLast, columnCount() - 1));
    // The span is reset to empty for the next batch.
    m_changedFirst = std::numeric_limits<int>::max();
    m_changedLast = -1;
}

void FolderModel::mergeBatch(QList<ShellItem> fresh)
{
    QList<ShellItem> added;
    for (ShellItem &item : fresh) {
        const QByteArray name = item->name();
        // A name the listing delivers twice is taken once.
        if (m_reloadSeen.contains(name))
            continue;
        m_reloadSeen.insert(name);
        const auto it = m_reloadRows.constFind(name);
        if (it == m_reloadRows.cend()) {
            // A new name maps to the row it will have after appendItems, counting items already
            // added in this batch. E.g. with 10 rows and 2 added, it maps to 12.
            m_reloadRows.insert(name, int(m_items.size() + added.size()));
            added.append(std::move(item));
            continue;
        }
        // A known name keeps its row, and is replaced only if its details differ.
        if (!sameDetails(*m_items.at(*it), *item))
            replaceItem(*it, std::move(item));
    }
    emitReplaced();
    appendItems(std::move(added));
}

void FolderModel::finishMerge()
{
    // Rows whose names neither the listing nor a notice marked as seen no longer exist and go in
    // one bulk removal.
    std::vector<int> gone;
    for (int row = 0; row < m_items.size(); ++row) {
        if (!m_reloadSeen.contains(m_items.at(row)->name()))
            gone.push_back(row);
    }
    removeRowsBulk(std::move(gone));
}

void FolderModel::applyChanges(const ItemChanges &changes)
{
    const qsizetype work = changes.removed.size() + changes.upserted.size() + changes.renamed.size();
    if (work == 0)
        return;
    std::optional<QHash<QByteArray, int>> index;
    // Past 16 changes, one hash of all rows is built; below that, each lookup scans the rows.
    if (work > kScanLimit)
        index = nameIndex();
    auto find = [&](const QByteArray &name) {
        if (!index)
            return rowOfName(name);
        return index->value(name, -1);
    };

    std::vector<int> gone;
    QList<ShellItem> added;
    for (const auto &[oldName, item] : changes.renamed) {
        const int row = find(oldName);
        const int clash = find(item->name());
        if (row >= 0) {
            // A rename onto an existing name replaced that object: its row goes.
            if (clash >= 0 && clash != row)
                gone.push_back(clash);
            replaceItem(row, item);
            // Keeps the local index true for the lookups that follow in this call.
            if (index) {
                index->remove(oldName);
                index->insert(item->name(), row);
            }
        } else if (clash >= 0) {
            // Already renamed (our own notice came first, the kernel's now): just fresher details.
            replaceItem(clash, item);
        } else {
            // Neither name is a row: the item is new here.
            added.append(item);
        }
    }
    for (const ShellItem &item : changes.upserted) {
        const int row = find(item->name());
        if (row >= 0) {
            if (!sameDetails(*m_items.at(row), *item))
                replaceItem(row, item);
        } else if (std::none_of(added.cbegin(), added.cend(), [&](const ShellItem &a) { return a->name() == item->name(); })) {
            // Only if a rename in this batch has not already queued the same name.
            added.append(item);
        }
    }
    // Removals run last, so a name added and then removed in one batch is also taken out of
    // `added`.
    for (const QByteArray &name : changes.removed) {
        const int row = find(name);
        if (row >= 0)
            gone.push_back(row);
        added.removeIf([&](const ShellItem &a) { return a->name() == name; });
    }
    // Replaced rows are signalled before removals shift row numbers.
    emitReplaced();
    // A row can be marked twice, as a clash and as removed, so duplicates go before the removal.
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    removeRowsBulk(std::move(gone));
    appendItems(std::move(added));
    if (m_merging) {
        // A reload is running: rows have moved, and what was just looked at exists, whether or
        // not the listing passed it already.
        m_reloadRows = nameIndex();
        for (const ShellItem &item : changes.upserted)
            m_reloadSeen.insert(item->name());
        for (const auto &rename : changes.renamed)
            m_reloadSeen.insert(rename.second->name());
    }
}

void FolderModel::removeRowsBulk(std::vector<int> rows)
{
    if (rows.empty())
        return;
    std::sort(rows.begin(), rows.end());
    // A few rows: ordinary removals, which views animate and follow precisely.
    if (rows.size() <= 4) {
        // Removing from the highest row down keeps the lower row numbers still to be removed
        // valid.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            beginRemoveRows({}, *it, *it);
            m_items.removeAt(*it);
            m_typeIndex.erase(m_typeIndex.begin() + *it);
            endRemoveRows();
        }
        return;
    }
    // Many rows scattered over a large folder: one layout change instead of one signal per row,
    // which would cost every view a pass over all rows each time.
    Q_EMIT layoutAboutToBeChanged();
    // m_remap maps each old row to its new row, or -1 for a removed one. E.g. removing rows 1 and
    // 3 of 6 maps 0→0, 2→1, 4→2, 5→3.
    m_remap.assign(size_t(m_items.size()), 0);
    QList<ShellItem> kept;
    kept.reserve(m_items.size() - qsizetype(rows.size()));
    std::vector<quint16> keptTypes;
    keptTypes.reserve(size_t(kept.capacity()));
    size_t next = 0;
    for (int row = 0; row < m_items.size(); ++row) {
        if (next < rows.size() && rows[next] == row) {
            m_remap[size_t(row)] = -1;
            ++next;
            continue;
        }
        m_remap[size_t(row)] = int(kept.size());
        kept.append(std::move(m_items[row]));
        keptTypes.push_back(m_typeIndex[size_t(row)]);
    }
    m_items = std::move(kept);
    m_typeIndex = std::move(keptTypes);
    // Persistent indexes (selection, current item) are moved to their new rows; those of removed
    // rows become invalid.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before) {
        const int row = m_remap[size_t(i.row())];
        after.append(row < 0 ? QModelIndex() : index(row, i.column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
    m_remap.clear();
}

// The type is looked up on first use and cached per row, so only rows that are shown pay for it.
quint16 FolderModel::typeIndex(int row) const
{
    quint16 &type = m_typeIndex[size_t(row)];
    if (type == 0)
        type = m_types.indexOf(*m_items.at(row));
    return type;
}

QString FolderModel::typeText(int row) const
{
    return m_types.text(typeIndex(row));
}

QIcon FolderModel::iconFor(int row) const
{
    if (!m_icons || !m_folder)
        return {};
    const ShellItemData &item = *m_items.at(row);
    // Virtual items and file-system roots get an icon chosen by folder kind. Other items are
    // looked up by MIME type through the same cache as typeIndex.
    if (item.kind() == PidlSegment::Kind::Virtual || item.isFileSystemRoot())
        return m_icons->virtualItemIcon(m_folder->kind(), item);
    quint16 &type = m_typeIndex[size_t(row)];
    if (type == 0)
        type = m_types.indexOf(*m_items.at(row));
    return m_icons->fileIcon(item, m_types.mimeName(type));
}

QString FolderModel::columnText(const ShellItemData &item, int row, const ColumnDef &column) const
{
    switch (column.field) {
    case ColumnField::Name:
        return VisibleName(item.displayName());
    case ColumnField::Size:
        // Items that sort as folders show no size.
        return item.sortsAsFolder() ? QString() : sizeText(item.size());
    case ColumnField::Type:
        // In folders other than the file system and the trash, virtual items show a fixed type
        // instead of a looked-up one.
        if (m_folder && m_folder->kind() != FolderKind::FileSystem && m_folder->kind() != FolderKind::Trash
            && item.kind() == PidlSegment::Kind::Virtual)
            return tr("System Folder");
        return typeText(row);
    case ColumnField::Modified:
        return timeText(item.modified());
    case ColumnField::Created:
        return timeText(item.created());
    case ColumnField::Accessed:
        return timeText(item.accessed());
    case ColumnField::Permissions:
        return permissionsText(item.mode());
    case ColumnField::Owner:
        // Owner and group stay blank until the item's details are known.
        return item.detailsKnown() ? m_accounts.user(item.uid()) : QString();
    case ColumnField::Group:
        return item.detailsKnown() ? m_accounts.group(item.gid()) : QString();
    case ColumnField::LinkTarget:
        return VisibleName(QFile::decodeName(item.linkTarget()));
    case ColumnField::SlotText:
        return item.value(column.slot).toString();
    case ColumnField::SlotTime: {
        const QDateTime t = item.value(column.slot).toDateTime();
        return t.isValid() ? QLocale().toString(t, QLocale::ShortFormat) : QString();
    }
    case ColumnField::SlotSize: {
        const QVariant v = item.value(column.slot);
        return v.isValid() ? bigSizeText(v.toLongLong()) : QString();
    }
    }
    return {};
}

int FolderModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(m_items.size());
}

int FolderModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant FolderModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes whose row or column no longer exists, e.g. one kept by a view across a
    // removal.
    if (!index.isValid() || index.row() >= m_items.size() || index.column() >= m_columns.size())
        return {};
    const ShellItemData &item = *m_items.at(index.row());
    const ColumnDef &column = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return columnText(item, index.row(), column);
    case Qt::EditRole:
        return index.column() == 0 ? item.displayName() : QVariant();
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(iconFor(index.row())) : QVariant();
    case Qt::ToolTipRole: {
        // Tooltips appear only on the name column and only when info tips are on.
        if (!m_infoTips || index.column() != 0)
            return {};
        QStringList lines = {VisibleName(item.displayName())};
        for (const ColumnDef &c : m_columns) {
            if (c.field == ColumnField::Name)
                continue;
            const QString text = columnText(item, index.row(), c);
            // A line for each visible column with text, plus the link target even when its column
            // is hidden.
            if (!text.isEmpty() && (c.visible || c.field == ColumnField::LinkTarget))
                lines << c.title + QStringLiteral(": ") + text;
        }
        return lines.join(QLatin1Char('\n'));
    }
    case Qt::TextAlignmentRole:
        return column.rightAligned() ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    // Custom roles hand out the item itself and its raw name for code beyond the display.
    case ItemRole:
        return QVariant::fromValue(m_items.at(index.row()));
    case NameRole:
        return item.name();
    default:
        return {};
    }
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return m_columns.at(section).rightAligned() ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    return {};
}

QStringList FolderModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files")};
}

QMimeData *FolderModel::mimeData(const QModelIndexList &indexes) const
{
    if (!m_folder)
        return nullptr;
    QList<QByteArray> paths;
    // One index per column of each row: take each row once, in order.
    std::vector<int> rows;
    rows.reserve(size_t(indexes.size()));
    for (const QModelIndex &index : indexes) {
        if (index.isValid())
            rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        // Items without a native path are left out. If none has one, no drag data is made.
        const QByteArray path = m_folder->childNativePath(*m_items.at(row));
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths.isEmpty() ? nullptr : makeFilesMimeData(paths, false);
}

Qt::DropActions FolderModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

Qt::ItemFlags FolderModel::flags(const QModelIndex &index) const
{
    // An invalid index stands for the folder's empty area, which accepts drops.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    const ShellItemData &item = *m_items.at(index.row());
    // Only the name column is editable, and only for items that can be renamed.
    if (index.column() == 0 && item.has(Sfgao::CanRename))
        f |= Qt::ItemIsEditable;
    if (item.has(Sfgao::DropTarget))
        f |= Qt::ItemIsDropEnabled;
    return f;
}

} // namespace korv
