/*
 * Keeps the Details header's column layout per folder kind, keyed by each column's pid rather than
 * by position, so a layout survives a change in the model's column list. applyColumnDefaults
 * records the kind in m_columnStateKind, turns the pid-based sort keys in m_sortByPid into proxy
 * sort keys, and lays out the header from the stored state. saveColumnState writes the header back
 * into that kind's entry, so it must not run before applyColumnDefaults. Header clicks, the header
 * menu and restoreColumnSet all end by updating that state or m_sortByPid. storeColumnSet and
 * restoreColumnSet turn the visible layout and sort into a ColumnSet and back.
 */
#include "companion/folderview/foldermodel.h"
#include "companion/folderview/folderview.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>

namespace korv {

void FolderView::saveColumnState()
{
    // The kind is -1 until applyColumnDefaults has seen a folder. An empty column list is never
    // saved, so a header cleared during a reload cannot wipe a stored layout.
    if (m_columnStateKind < 0 || m_model->columnCount() == 0)
        return;
    // operator[] creates the entry for a kind seen for the first time.
    ColumnState &state = m_columnState[m_columnStateKind];
    QHeaderView *head = header();
    // Only the order is rebuilt. Hidden flags and widths of pids the current model lacks stay in
    // the maps for other column lists.
    state.order.clear();
    // Walks visual positions, so order holds the pids left to right as shown.
    for (int visual = 0; visual < head->count(); ++visual) {
        const int logical = head->logicalIndex(visual);
        if (logical < 0 || logical >= m_model->columns().size())
            continue;
        const quint32 pid = m_model->columns().at(logical).pid;
        state.order.append(pid);
        state.hidden.insert(pid, head->isSectionHidden(logical));
        // Only visible sections give a width, because a hidden section reports size 0 and would
        // overwrite the last real width.
        if (!head->isSectionHidden(logical))
            state.widths.insert(pid, head->sectionSize(logical));
    }
}

void FolderView::applyColumnDefaults()
{
    const ShellFolderPtr &f = folder();
    // With no folder the kind is -1, which matches the guard in saveColumnState, so nothing is
    // saved.
    const int kind = f ? int(f->kind()) : -1;
    m_columnStateKind = kind;
    const QList<ColumnDef> &columns = m_model->columns();
    QList<FolderProxy::SortKey> keys;
    // m_sortByPid keeps a pid in its column field. Each pid is mapped to its current logical
    // column, and pids this model lacks are dropped.
    for (const FolderProxy::SortKey &k : std::as_const(m_sortByPid)) {
        const int column = m_model->columnOfPid(quint32(k.column));
        if (column >= 0)
            keys.append({column, k.order});
    }
    // With no usable key, the view sorts by the first column, ascending.
    if (keys.isEmpty() && !columns.isEmpty())
        keys.append({0, Qt::AscendingOrder});
    // The proxy is only given keys when they differ, which avoids a needless resort.
    if (keys != m_proxy->sortKeys())
        m_proxy->setSortKeys(keys);
    // Sorting applies in every mode, but the header is laid out only in Details mode.
    if (m_mode != Details || columns.isEmpty())
        return;
    QHeaderView *head = header();
    // An unseen kind yields an empty state, so each column falls back to its ColumnDef visibility
    // and width.
    const ColumnState state = m_columnState.value(kind);
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnDef &c = columns.at(i);
        head->setSectionHidden(i, state.hidden.contains(c.pid) ? state.hidden.value(c.pid) : !c.visible);
        head->resizeSection(i, state.widths.value(c.pid, c.width));
    }
    // Moves each stored pid to its recorded visual slot in turn. For order [B, A] over a header
    // A,B: B sits at visual 1 and moves to 0, then A is already at 1. Pids the model lacks are
    // skipped.
    for (int target = 0; target < state.order.size(); ++target) {
        const int logical = m_model->columnOfPid(state.order.at(target));
        if (logical >= 0 && head->visualIndex(logical) != target && target < head->count())
            head->moveSection(head->visualIndex(logical), target);
    }
    if (!keys.isEmpty())
        head->setSortIndicator(keys.first().column, keys.first().order);
}

void FolderView::onHeaderClicked(int section)
{
    if (section < 0 || section >= m_model->columns().size())
        return;
    Qt::SortOrder order = Qt::AscendingOrder;
    const QList<FolderProxy::SortKey> &keys = m_proxy->sortKeys();
    // A click on the primary column while it sorts ascending flips it to descending. Any other
    // click sorts ascending.
    if (!keys.isEmpty() && keys.first().column == section && keys.first().order == Qt::AscendingOrder)
        order = Qt::DescendingOrder;
    m_proxy->sort(section, order);
    // The click replaces all sort keys with this single one. It is stored by pid so that
    // applyColumnDefaults can map it onto a different column list.
    m_sortByPid = {FolderProxy::SortKey{int(m_model->columns().at(section).pid), order}};
    header()->setSortIndicator(section, order);
    // Keeps the current item in view after the rows are reordered.
    if (m_selection->currentIndex().isValid())
        currentView()->scrollTo(m_selection->currentIndex());
}

void FolderView::showHeaderMenu(const QPoint &pos)
{
    // The menu lives on the stack. exec blocks, and the actions with their connections go away
    // with the menu.
    QMenu menu(this);
    QHeaderView *head = header();
    const QList<ColumnDef> &columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        QAction *action = menu.addAction(columns.at(i).title);
        action->setCheckable(true);
        action->setChecked(!head->isSectionHidden(i));
        // The name column always stays.
        action->setEnabled(columns.at(i).field != ColumnField::Name);
        // The lambda captures the logical index, which is also the model column.
        connect(action, &QAction::toggled, this, [this, i](bool on) {
            header()->setSectionHidden(i, !on);
            // A section shown again with a near-zero size gets its default width back, so it does
            // not reappear collapsed.
            if (on && header()->sectionSize(i) < 20)
                header()->resizeSection(i, m_model->columns().at(i).width);
            saveColumnState();
        });
    }
    menu.exec(head->mapToGlobal(pos));
}

int FolderView::columnWidth(int column) const
{
    return header()->sectionSize(column);
}

// Negative widths are clamped to 0.
void FolderView::setColumnWidth(int column, int width)
{
    header()->resizeSection(column, qMax(0, width));
}

// Collects only the visible columns, in visual order, each with its pid, current width, default
// width and title. Every sort key whose column is in range is stored by pid with a descending
// flag.
ColumnSet FolderView::storeColumnSet() const
{
    ColumnSet set;
    QHeaderView *head = header();
    const QList<ColumnDef> &columns = m_model->columns();
    for (int visual = 0; visual < head->count(); ++visual) {
        const int logical = head->logicalIndex(visual);
        if (logical < 0 || logical >= columns.size() || head->isSectionHidden(logical))
            continue;
        const ColumnDef &c = columns.at(logical);
        set.columns.append({c.pid, head->sectionSize(logical), c.width, c.title});
    }
    for (const FolderProxy::SortKey &k : m_proxy->sortKeys()) {
        if (k.column >= 0 && k.column < columns.size())
            set.sorts.append({columns.at(k.column).pid, k.order == Qt::DescendingOrder});
    }
    return set;
}

bool FolderView::restoreColumnSet(const ColumnSet &set)
{
    const ShellFolderPtr &f = folder();
    // The header is left untouched and false returned unless a file-system folder is shown in
    // Details mode and the set has columns.
    if (!f || !f->isFileSystem() || m_mode != Details || set.columns.isEmpty())
        return false;
    QHeaderView *head = header();
    const QList<ColumnDef> &columns = m_model->columns();
    QList<int> shown;
    // Stored pids are mapped to logical columns. Unknown pids and duplicates are dropped.
    for (const ColumnSet::Column &c : set.columns) {
        const int logical = m_model->columnOfPid(c.pid);
        if (logical >= 0 && !shown.contains(logical))
            shown.append(logical);
    }
    // A set with no column known to this model changes nothing.
    if (shown.isEmpty())
        return false;
    // The name column is never hidden, whatever a stored set says.
    if (!shown.contains(0))
        shown.prepend(0);
    for (int i = 0; i < columns.size(); ++i)
        head->setSectionHidden(i, !shown.contains(i));
    // Earlier targets are already in place, so moving each shown column to its index yields the
    // stored order from the left.
    for (int target = 0; target < shown.size(); ++target) {
        const int logical = shown.at(target);
        head->moveSection(head->visualIndex(logical), target);
    }
    for (const ColumnSet::Column &c : set.columns) {
        const int logical = m_model->columnOfPid(c.pid);
        // A stored width of 0 or less falls back to the column's default width.
        if (logical >= 0)
            head->resizeSection(logical, c.width > 0 ? c.width : columns.at(logical).width);
    }
    QList<FolderProxy::SortKey> keys;
    QList<FolderProxy::SortKey> byPid;
    for (const ColumnSet::Sort &s : set.sorts) {
        const int logical = m_model->columnOfPid(s.pid);
        const Qt::SortOrder order = s.descending ? Qt::DescendingOrder : Qt::AscendingOrder;
        if (logical >= 0) {
            keys.append({logical, order});
            byPid.append({int(s.pid), order});
        }
    }
    // The current sort stays unless at least one stored sort pid exists here.
    if (!keys.isEmpty()) {
        m_proxy->setSortKeys(keys);
        m_sortByPid = byPid;
        head->setSortIndicator(keys.first().column, keys.first().order);
    }
    // Copies the restored layout into the per-kind state, so the next applyColumnDefaults keeps
    // it.
    saveColumnState();
    return true;
}

} // namespace korv
