/*
 * Keeps a sorted, filtered view of a FolderModel's rows in two index vectors: m_proxyToSource
 * lists the accepted source rows in sort order, and m_sourceToProxy is its inverse, with -1 for
 * rows that are not shown. Source rows that arrive, or that begin to pass the filter, wait in
 * m_pending until flushPending filters and sorts them. flushPending places them with one insert,
 * with single inserts, or with one linear merge announced as a layout change. The source signal
 * handlers keep both vectors and the pending list in step with the source row numbers, and every
 * reorder carries persistent indexes through their source rows. While the model is listing,
 * flushes wait on a timer whose delay doubles, and the delay returns to its start value when the
 * listing finishes or the source resets.
 */
#include "companion/folderview/folderproxy.h"
#include "companion/folderview/foldermodel.h"

#include <algorithm>

namespace korv {

namespace {

// Up to this many new rows are inserted one by one; more are merged in one layout change.
constexpr size_t kSingleInsertLimit = 8;
// Starting wait for a merge while listing; onRowsInserted doubles it after each start, capped
// below, giving 150, 300, 600, 1200, 1200 ms.
constexpr int kListingMergeDelayMs = 150;
constexpr int kMaxMergeDelayMs = 1200;

} // namespace

FolderProxy::FolderProxy(QObject *parent) : QAbstractProxyModel(parent)
{
    // Single-shot, and restarted only when idle, so a burst of inserts during a listing leads to
    // one flush rather than one per batch.
    m_mergeTimer.setSingleShot(true);
    connect(&m_mergeTimer, &QTimer::timeout, this, &FolderProxy::flushPending);
}

void FolderProxy::setSourceModel(QAbstractItemModel *source)
{
    // Cut the old model's signals first, or they would reach handlers that index vectors now sized
    // for the new model.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    beginResetModel();
    // Only a FolderModel is taken: any other model leaves m_model null (asserted in debug builds),
    // and the proxy then stays empty.
    m_model = qobject_cast<FolderModel *>(source);
    Q_ASSERT(m_model || !source);
    QAbstractProxyModel::setSourceModel(m_model);
    m_proxyToSource.clear();
    m_sourceToProxy.clear();
    m_pending.clear();
    if (m_model) {
        // The source's aboutToBeReset opens our reset, and onSourceReset closes it after
        // rebuilding, so these two connections must stay paired.
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(m_model, &QAbstractItemModel::modelReset, this, &FolderProxy::onSourceReset);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &FolderProxy::onRowsInserted);
        connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &FolderProxy::onRowsAboutToBeRemoved);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &FolderProxy::onRowsRemoved);
        connect(m_model, &QAbstractItemModel::layoutAboutToBeChanged, this, &FolderProxy::onLayoutAboutToBeChanged);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &FolderProxy::onLayoutChanged);
        connect(m_model, &QAbstractItemModel::dataChanged, this, &FolderProxy::onDataChanged);
        connect(m_model, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
        connect(m_model, &FolderModel::listingFinished, this, &FolderProxy::onListingFinished);
        // Every source row starts at -1 and is queued, so the reset shows an empty model and
        // flushPending then adds all accepted rows in one insert.
        m_sourceToProxy.assign(size_t(m_model->count()), -1);
        for (int row = 0; row < m_model->count(); ++row)
            m_pending.push_back(row);
    }
    endResetModel();
    flushPending();
}

const ShellItemData &FolderProxy::itemAt(int proxyRow) const
{
    // proxyRow must be in range; at() throws otherwise.
    return *m_model->itemAt(m_proxyToSource.at(size_t(proxyRow)));
}

int FolderProxy::proxyRowOf(int sourceRow) const
{
    // Out-of-range source rows give -1, the same as filtered or pending rows, so callers can pass
    // unchecked numbers.
    return sourceRow >= 0 && size_t(sourceRow) < m_sourceToProxy.size() ? m_sourceToProxy[size_t(sourceRow)] : -1;
}

bool FolderProxy::accepts(int sourceRow) const
{
    // The hidden test runs before the host filter; an empty IncludeFilter admits every item.
    const ShellItemData &item = *m_model->itemAt(sourceRow);
    if (!m_showHidden && item.isHidden())
        return false;
    return !m_include || m_include(item);
}

int FolderProxy::compareColumn(int column, int a, int b) const
{
    // Name and Type give -1, 0 or 1; every other field is left to the folder's own Compare for
    // that column definition.
    const ColumnDef &def = m_model->columns().at(column);
    const ShellItemData &x = *m_model->itemAt(a);
    const ShellItemData &y = *m_model->itemAt(b);
    switch (def.field) {
    case ColumnField::Name:
        return compareItemNames(x, y);
    case ColumnField::Type: {
        // Most neighbours share a type: equal type numbers need no text comparison.
        if (m_model->typeIndex(a) == m_model->typeIndex(b))
            return 0;
        const int c = m_model->typeText(a).compare(m_model->typeText(b), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default:
        return m_model->folder()->Compare(def, x, y);
    }
}

bool FolderProxy::lessThan(int a, int b) const
{
    const ShellItemData &x = *m_model->itemAt(a);
    const ShellItemData &y = *m_model->itemAt(b);
    // The order is sort group, then folders first, then each key in turn, then name, then kind,
    // then source row. Distinct rows therefore never compare equal, which lets sort, merge and
    // upper_bound agree on one position.
    if (x.sortGroup() != y.sortGroup())
        return x.sortGroup() < y.sortGroup();
    const bool fx = x.sortsAsFolder();
    const bool fy = y.sortsAsFolder();
    if (fx != fy)
        return fx;
    const int columns = m_model->columnCount();
    for (const SortKey &key : m_keys) {
        // Keys past the model's current columns are skipped, so keys kept from a folder with more
        // columns do no harm.
        if (key.column < 0 || key.column >= columns)
            continue;
        const int c = compareColumn(key.column, a, b);
        if (c != 0)
            return key.order == Qt::AscendingOrder ? c < 0 : c > 0;
    }
    const int c = compareItemNames(x, y);
    if (c != 0)
        return c < 0;
    if (x.kind() != y.kind())
        return x.kind() < y.kind();
    return a < b;
}

void FolderProxy::rebuildInverse()
{
    // Must follow every change to m_proxyToSource. For example, an order of {4,0,2} over 5 source
    // rows gives an inverse of {1,-1,2,-1,0}.
    m_sourceToProxy.assign(size_t(m_model ? m_model->count() : 0), -1);
    for (size_t p = 0; p < m_proxyToSource.size(); ++p)
        m_sourceToProxy[size_t(m_proxyToSource[p])] = int(p);
}

void FolderProxy::relayout(std::vector<int> order, QAbstractItemModel::LayoutChangeHint hint)
{
    Q_EMIT layoutAboutToBeChanged({}, hint);
    // Each persistent index is read as a source row under the old order and looked up again under
    // the new one; a row missing from `order` gets an invalid index.
    const QModelIndexList from = persistentIndexList();
    std::vector<int> sources(size_t(from.size()), -1);
    for (qsizetype i = 0; i < from.size(); ++i) {
        const int row = from.at(i).row();
        if (from.at(i).isValid() && row >= 0 && size_t(row) < m_proxyToSource.size())
            sources[size_t(i)] = m_proxyToSource[size_t(row)];
    }
    m_proxyToSource = std::move(order);
    rebuildInverse();
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        const int p = sources[size_t(i)] >= 0 ? m_sourceToProxy[size_t(sources[size_t(i)])] : -1;
        to.append(p < 0 ? QModelIndex() : createIndex(p, from.at(i).column()));
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, hint);
}

void FolderProxy::rebuildAll(QAbstractItemModel::LayoutChangeHint hint)
{
    if (!m_model)
        return;
    m_mergeTimer.stop();
    // Pending rows are dropped because the full pass below already includes every accepted row.
    m_pending.clear();
    std::vector<int> order;
    order.reserve(size_t(m_model->count()));
    for (int row = 0; row < m_model->count(); ++row) {
        if (accepts(row))
            order.push_back(row);
    }
    std::sort(order.begin(), order.end(), [this](int a, int b) { return lessThan(a, b); });
    relayout(std::move(order), hint);
}

void FolderProxy::flushPending()
{
    // Stopping first keeps a timeout that is already due from flushing a second time.
    m_mergeTimer.stop();
    if (m_pending.empty() || !m_model)
        return;
    std::vector<int> added;
    added.reserve(m_pending.size());
    for (int row : m_pending) {
        if (accepts(row))
            added.push_back(row);
    }
    m_pending.clear();
    if (added.empty())
        return;
    auto less = [this](int a, int b) { return lessThan(a, b); };
    std::sort(added.begin(), added.end(), less);

    // Empty proxy: the whole sorted batch goes in as one insert, with no layout change.
    if (m_proxyToSource.empty()) {
        beginInsertRows({}, 0, int(added.size()) - 1);
        m_proxyToSource = std::move(added);
        rebuildInverse();
        endInsertRows();
        return;
    }
    if (added.size() <= kSingleInsertLimit) {
        for (int row : added) {
            // The rows are already sorted by the same less, so upper_bound gives the exact slot.
            // Rebuilding the inverse after each insert costs one full pass per row, which is
            // accepted for up to 8 rows.
            const auto at = std::upper_bound(m_proxyToSource.begin(), m_proxyToSource.end(), row, less);
            const int position = int(at - m_proxyToSource.begin());
            beginInsertRows({}, position, position);
            m_proxyToSource.insert(at, row);
            rebuildInverse();
            endInsertRows();
        }
        return;
    }
    std::vector<int> merged;
    merged.reserve(m_proxyToSource.size() + added.size());
    // Both inputs are sorted by less, so one linear pass is enough: 500 new rows into 10,000 cost
    // a sort of 500 plus a merge of 10,500 entries.
    std::merge(m_proxyToSource.begin(), m_proxyToSource.end(), added.begin(), added.end(), std::back_inserter(merged),
               less);
    relayout(std::move(merged), QAbstractItemModel::VerticalSortHint);
}

void FolderProxy::sort(int column, Qt::SortOrder order)
{
    // A single key replaces all previous keys.
    setSortKeys({SortKey{column, order}});
}

void FolderProxy::setSortKeys(const QList<SortKey> &keys)
{
    m_keys = keys;
    rebuildAll(QAbstractItemModel::VerticalSortHint);
}

void FolderProxy::setShowHidden(bool show)
{
    // Returns early when nothing changes, because any change costs a full sort and relayout.
    if (m_showHidden == show)
        return;
    m_showHidden = show;
    invalidateFilter();
}

void FolderProxy::setIncludeFilter(IncludeFilter filter)
{
    m_include = std::move(filter);
    invalidateFilter();
}

void FolderProxy::invalidateFilter()
{
    // A filter change can admit rows anywhere in the order, so everything is sorted again.
    rebuildAll(QAbstractItemModel::NoLayoutChangeHint);
}

void FolderProxy::onSourceReset()
{
    // Closes the reset that the modelAboutToBeReset lambda opened. All rows are queued again and
    // the merge delay returns to its start.
    m_mergeTimer.stop();
    m_mergeDelay = kListingMergeDelayMs;
    m_proxyToSource.clear();
    m_pending.clear();
    m_sourceToProxy.assign(size_t(m_model->count()), -1);
    for (int row = 0; row < m_model->count(); ++row)
        m_pending.push_back(row);
    endResetModel();
    flushPending();
}

void FolderProxy::onRowsInserted(const QModelIndex &, int first, int last)
{
    // Source rows at or after `first` shift by n in both lists before the new rows are queued;
    // rows 3..4 inserted ahead of a shown row 5 make that row 7.
    const int n = last - first + 1;
    for (int &src : m_proxyToSource) {
        if (src >= first)
            src += n;
    }
    for (int &src : m_pending) {
        if (src >= first)
            src += n;
    }
    // Opens -1 slots so the inverse stays as long as the source.
    m_sourceToProxy.insert(m_sourceToProxy.begin() + first, size_t(n), -1);
    for (int row = first; row <= last; ++row)
        m_pending.push_back(row);
    rebuildInverse();
    // The first rows show at once; while a listing runs, later ones wait for the next merge.
    if (m_proxyToSource.empty() || !m_model->isListing())
        flushPending();
    else if (!m_mergeTimer.isActive()) {
        // Each merge costs every view a pass over all rows: while a big folder keeps coming, merge
        // less and less often (a local listing of 100,000 items then takes two or three).
        m_mergeTimer.start(m_mergeDelay);
        // The next wait doubles, up to kMaxMergeDelayMs.
        m_mergeDelay = qMin(m_mergeDelay * 2, kMaxMergeDelayMs);
    }
}

void FolderProxy::onRowsAboutToBeRemoved(const QModelIndex &, int first, int last)
{
    // Pending rows were never shown and are simply dropped. Shown rows are removed one at a time
    // from the highest proxy row down, so the lower numbers stay valid while the higher ones are
    // erased.
    std::erase_if(m_pending, [&](int src) { return src >= first && src <= last; });
    std::vector<int> rows;
    for (int src = first; src <= last; ++src) {
        const int p = proxyRowOf(src);
        if (p >= 0)
            rows.push_back(p);
    }
    std::sort(rows.rbegin(), rows.rend());
    for (int p : rows) {
        beginRemoveRows({}, p, p);
        m_proxyToSource.erase(m_proxyToSource.begin() + p);
        rebuildInverse();
        endRemoveRows();
    }
}

void FolderProxy::onRowsRemoved(const QModelIndex &, int first, int last)
{
    const int n = last - first + 1;
    // Renumbering waits for rowsRemoved; by then the removed rows are already gone from both
    // lists, so only rows past `last` shift down.
    for (int &src : m_proxyToSource) {
        if (src > last)
            src -= n;
    }
    for (int &src : m_pending) {
        if (src > last)
            src -= n;
    }
    rebuildInverse();
}

void FolderProxy::onLayoutAboutToBeChanged()
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::NoLayoutChangeHint);
    // First half of a source layout change: each persistent index is stored as its source row so
    // it can be found again once the model has moved its rows.
    m_savedPersistent = persistentIndexList();
    m_savedSourceRows.assign(size_t(m_savedPersistent.size()), -1);
    for (qsizetype i = 0; i < m_savedPersistent.size(); ++i) {
        const QModelIndex &index = m_savedPersistent.at(i);
        if (index.isValid() && size_t(index.row()) < m_proxyToSource.size())
            m_savedSourceRows[size_t(i)] = m_proxyToSource[size_t(index.row())];
    }
}

void FolderProxy::onLayoutChanged()
{
    const std::vector<int> &remap = m_model->lastRemap();
    // lastRemap counts only when its length equals the old source count, which m_sourceToProxy
    // still holds. Rows it maps to -1 leave the order and the pending list, and the other rows
    // keep their proxy order under their new numbers.
    const bool known = remap.size() == m_sourceToProxy.size();
    auto moved = [&](int src) { return known && src >= 0 && size_t(src) < remap.size() ? remap[size_t(src)] : -1; };
    if (known) {
        std::vector<int> order;
        order.reserve(m_proxyToSource.size());
        for (int src : m_proxyToSource) {
            if (const int now = moved(src); now >= 0)
                order.push_back(now);
        }
        m_proxyToSource = std::move(order);
        std::vector<int> pending;
        for (int src : m_pending) {
            if (const int now = moved(src); now >= 0)
                pending.push_back(now);
        }
        m_pending = std::move(pending);
    } else {
        // A change we have no map for: sort everything again.
        m_pending.clear();
        m_proxyToSource.clear();
        for (int row = 0; row < m_model->count(); ++row) {
            if (accepts(row))
                m_proxyToSource.push_back(row);
        }
        std::sort(m_proxyToSource.begin(), m_proxyToSource.end(), [this](int a, int b) { return lessThan(a, b); });
    }
    rebuildInverse();
    QModelIndexList to;
    to.reserve(m_savedPersistent.size());
    for (qsizetype i = 0; i < m_savedPersistent.size(); ++i) {
        const int p = proxyRowOf(moved(m_savedSourceRows[size_t(i)]));
        to.append(p < 0 ? QModelIndex() : createIndex(p, m_savedPersistent.at(i).column()));
    }
    changePersistentIndexList(m_savedPersistent, to);
    m_savedPersistent.clear();
    m_savedSourceRows.clear();
    Q_EMIT layoutChanged({}, QAbstractItemModel::NoLayoutChangeHint);
}

void FolderProxy::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // A data change can change whether a row is accepted or where it sorts. Pending rows are
    // skipped because flushPending will judge them anyway.
    if (!topLeft.isValid())
        return;
    const int n = int(m_proxyToSource.size());
    std::vector<char> pendingFlag(size_t(m_model->count()), 0);
    for (int src : m_pending)
        pendingFlag[size_t(src)] = 1;
    // Rows that leave (no longer accepted) or must move are taken out and merged back in.
    std::vector<char> takeOut(size_t(m_model->count()), 0);
    std::vector<int> misplaced;
    bool anyOut = false;
    int firstShown = n;
    int lastShown = -1;
    for (int src = topLeft.row(); src <= bottomRight.row(); ++src) {
        if (pendingFlag[size_t(src)])
            continue;
        const int p = proxyRowOf(src);
        const bool now = accepts(src);
        // A row that was filtered out and now passes is queued rather than placed here.
        if (p < 0) {
            if (now)
                m_pending.push_back(src);
            continue;
        }
        if (!now) {
            takeOut[size_t(src)] = 1;
            anyOut = true;
            continue;
        }
        // Only the two neighbours are checked: a row that still sorts between them stays put,
        // which costs at most two comparisons per changed row.
        if ((p > 0 && lessThan(src, m_proxyToSource[size_t(p - 1)]))
            || (p + 1 < n && lessThan(m_proxyToSource[size_t(p + 1)], src))) {
            takeOut[size_t(src)] = 1;
            misplaced.push_back(src);
            anyOut = true;
        }
        firstShown = std::min(firstShown, p);
        lastShown = std::max(lastShown, p);
    }
    if (anyOut) {
        auto less = [this](int a, int b) { return lessThan(a, b); };
        std::vector<int> order;
        order.reserve(m_proxyToSource.size());
        // Rows that are neither dropped nor misplaced stay in order, so one sort of the misplaced
        // rows and one merge restore the full order. Afterwards the whole range is reported as
        // changed, since rows have moved.
        for (int src : m_proxyToSource) {
            if (!takeOut[size_t(src)])
                order.push_back(src);
        }
        std::sort(misplaced.begin(), misplaced.end(), less);
        std::vector<int> merged;
        merged.reserve(order.size() + misplaced.size());
        std::merge(order.begin(), order.end(), misplaced.begin(), misplaced.end(), std::back_inserter(merged), less);
        relayout(std::move(merged), QAbstractItemModel::NoLayoutChangeHint);
        firstShown = 0;
        lastShown = int(m_proxyToSource.size()) - 1;
    }
    // Skipped when no shown row changed, or when the range no longer fits after rows were dropped.
    if (lastShown >= firstShown && lastShown < int(m_proxyToSource.size()))
        Q_EMIT dataChanged(index(firstShown, 0), index(lastShown, columnCount() - 1));
    // Newly accepted rows are placed at once unless a listing is running, in which case the timer
    // or the listing's end places them.
    if (!m_pending.empty() && !m_model->isListing())
        flushPending();
}

void FolderProxy::onListingFinished()
{
    // The delay is reset for the next listing, and the flush ensures every row is placed before
    // listingComplete is emitted.
    m_mergeDelay = kListingMergeDelayMs;
    flushPending();
    Q_EMIT listingComplete();
}

QModelIndex FolderProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !m_model || size_t(proxyIndex.row()) >= m_proxyToSource.size())
        return {};
    return m_model->index(m_proxyToSource[size_t(proxyIndex.row())], proxyIndex.column());
}

QModelIndex FolderProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const int p = proxyRowOf(sourceIndex.row());
    return p < 0 ? QModelIndex() : createIndex(p, sourceIndex.column());
}

QModelIndex FolderProxy::index(int row, int column, const QModelIndex &parent) const
{
    // The model is a flat table: any valid parent, or a row or column out of range, gives an
    // invalid index.
    if (parent.isValid() || row < 0 || column < 0 || size_t(row) >= m_proxyToSource.size() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex FolderProxy::parent(const QModelIndex &) const
{
    return {};
}

int FolderProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_proxyToSource.size());
}

int FolderProxy::columnCount(const QModelIndex &parent) const
{
    // Columns pass one to one from the source, and the proxy has none without a model.
    return parent.isValid() || !m_model ? 0 : m_model->columnCount();
}

bool FolderProxy::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_proxyToSource.empty();
}

QModelIndex FolderProxy::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

QVariant FolderProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_model ? m_model->headerData(section, orientation, role) : QVariant();
}

} // namespace korv
