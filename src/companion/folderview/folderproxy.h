#pragma once

#include <QAbstractProxyModel>
#include <QTimer>

#include <functional>
#include <vector>

namespace korv {

class FolderModel;
class ShellItemData;

// Sorts and filters the rows of a FolderModel for the views.
//
// Order: the Desktop's own items first, then folders before everything else in both directions,
// then the sort keys in turn, then the name (natural order, case ignored, then exact text, then
// bytes), so the order is total and never depends on arrival.
//
// Rows that arrive while the folder is being listed are placed in merges on a short timer, each
// one sort of the new rows and one linear merge, so a folder of 100,000 items costs a few merges,
// not a sort per insert. A merge is announced as a layout change, which keeps selection, focus
// and scroll position.
class FolderProxy : public QAbstractProxyModel
{
    Q_OBJECT

public:
    struct SortKey
    {
        int column = 0;
        Qt::SortOrder order = Qt::AscendingOrder;
        friend bool operator==(const SortKey &, const SortKey &) = default;
    };
    using IncludeFilter = std::function<bool(const ShellItemData &)>;

    explicit FolderProxy(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;
    FolderModel *folderModel() const { return m_model; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void setSortKeys(const QList<SortKey> &keys);
    const QList<SortKey> &sortKeys() const { return m_keys; }

    // Hidden items (leading dot, the folder's .hidden list) are left out unless shown.
    void setShowHidden(bool show);
    bool showHidden() const { return m_showHidden; }
    // The host's own test (the panel filter); applied after the hidden test.
    void setIncludeFilter(IncludeFilter filter);
    void invalidateFilter();

    // Places rows that are still waiting now.
    void flushPending();
    bool hasPending() const { return !m_pending.empty(); }

    const ShellItemData &itemAt(int proxyRow) const;
    int sourceRowOf(int proxyRow) const { return m_proxyToSource.at(size_t(proxyRow)); }
    int proxyRowOf(int sourceRow) const;

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // Every row of a finished listing is placed and sorted.
    void listingComplete();

private:
    bool accepts(int sourceRow) const;
    bool lessThan(int a, int b) const;
    int compareColumn(int column, int a, int b) const;
    void rebuildInverse();
    // Replaces the whole order by `order` inside one layout change, moving persistent indexes.
    void relayout(std::vector<int> order, QAbstractItemModel::LayoutChangeHint hint);
    void rebuildAll(QAbstractItemModel::LayoutChangeHint hint);

    void onSourceReset();
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);
    void onLayoutAboutToBeChanged();
    void onLayoutChanged();
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void onListingFinished();

    FolderModel *m_model = nullptr;
    std::vector<int> m_proxyToSource;
    std::vector<int> m_sourceToProxy; // -1: filtered out or still waiting
    std::vector<int> m_pending;
    QList<SortKey> m_keys;
    bool m_showHidden = false;
    IncludeFilter m_include;
    QTimer m_mergeTimer;
    int m_mergeDelay = 150;
    // Between a source layout change's two signals: the persistent rows as source rows.
    QModelIndexList m_savedPersistent;
    std::vector<int> m_savedSourceRows;
};

} // namespace korv
