/*
 * Keeps a folder view's selection, focus and in-place rename in step with its proxy rows. Rows are
 * always proxy (view-order) rows, turned into source rows through m_proxy->sourceRowOf before
 * items are read from m_model. Most queries go through rowRuns, so overlapping selection ranges
 * count once and come out in ascending order. Name lookups share rowOfName, and focusing shares
 * focusRow, so they follow the same case rule and the same scrolling. A rename goes through
 * renameItem, which renames on disk, updates the model at once, posts a change notice and
 * reselects the renamed row by its new name.
 */
#include "companion/folderview/foldermodel.h"
#include "companion/folderview/folderview.h"
#include "companion/visiblename.h"
#include "companion/folderview/itemdelegate.h"
#include "companion/shell/fsitems.h"
#include "companion/shell/masks.h"

#include <QAbstractItemView>
#include <QFile>
#include <QItemSelectionModel>

#include <fcntl.h>

namespace korv {

namespace {

// Merged row intervals of a selection, in order.
QList<std::pair<int, int>> rowRuns(const QItemSelection &selection)
{
    // Sorting by (top, bottom) lets one pass merge: a run joins the last one when it overlaps or
    // touches it, e.g. (5,7),(2,3),(4,4) sorts to (2,3),(4,4),(5,7) and merges to (2,7).
    QList<std::pair<int, int>> runs;
    for (const QItemSelectionRange &r : selection)
        runs.append({r.top(), r.bottom()});
    std::sort(runs.begin(), runs.end());
    QList<std::pair<int, int>> merged;
    for (const auto &run : runs) {
        if (!merged.isEmpty() && run.first <= merged.last().second + 1)
            merged.last().second = std::max(merged.last().second, run.second);
        else
            merged.append(run);
    }
    return merged;
}

} // namespace

// Ascending and without duplicates, even when the selection model holds overlapping ranges.
QList<int> FolderView::selectedRows() const
{
    QList<int> rows;
    for (const auto &[top, bottom] : rowRuns(m_selection->selection())) {
        for (int row = top; row <= bottom; ++row)
            rows.append(row);
    }
    return rows;
}

ShellDataObject FolderView::itemDataObject(int kind) const
{
    QList<ShellItem> items;
    // Kind 2 takes every row in view order; any other kind takes only the selected rows.
    if (kind == 2) {
        items.reserve(m_proxy->rowCount());
        for (int row = 0; row < m_proxy->rowCount(); ++row)
            items.append(m_model->itemAt(m_proxy->sourceRowOf(row)));
    } else {
        for (int row : selectedRows())
            items.append(m_model->itemAt(m_proxy->sourceRowOf(row)));
    }
    return ShellDataObject(folder(), std::move(items));
}

int FolderView::selectedCount() const
{
    int n = 0;
    // Counting whole runs means no row is counted twice and no list of rows is built.
    for (const auto &[top, bottom] : rowRuns(m_selection->selection()))
        n += bottom - top + 1;
    return n;
}

int FolderView::itemCount() const
{
    return m_proxy->rowCount();
}

std::optional<ShellItem> FolderView::focusedItem() const
{
    const QModelIndex current = m_selection->currentIndex();
    // A current index can outlive the rows it pointed at, so its row is checked against the
    // present row count.
    if (!current.isValid() || current.row() >= m_proxy->rowCount())
        return std::nullopt;
    return m_model->itemAt(m_proxy->sourceRowOf(current.row()));
}

QString FolderView::focusedItemName() const
{
    const std::optional<ShellItem> item = focusedItem();
    return item ? (*item)->displayName() : QString();
}

// The lowest selected row in view order, which is not necessarily the focused one.
std::optional<ShellItem> FolderView::firstSelected() const
{
    const QList<std::pair<int, int>> runs = rowRuns(m_selection->selection());
    if (runs.isEmpty())
        return std::nullopt;
    return m_model->itemAt(m_proxy->sourceRowOf(runs.first().first));
}

bool FolderView::focusFirstSelected()
{
    const QList<std::pair<int, int>> runs = rowRuns(m_selection->selection());
    if (runs.isEmpty())
        return false;
    const QModelIndex index = m_proxy->index(runs.first().first, 0);
    // NoUpdate moves the focus without changing which rows are selected.
    m_selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    currentView()->scrollTo(index);
    return true;
}

// Returns the exact match if any row has one; otherwise the first row matching without regard to
// case, e.g. "Readme" over rows "README", "Readme" gives row 1, and "readme" gives row 0. An empty
// name gives -1 at once.
int FolderView::rowOfName(const QString &name) const
{
    if (name.isEmpty())
        return -1;
    // Names are case-sensitive here: the exact one wins, the other case only when there is none.
    int caseless = -1;
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QString shown = m_proxy->itemAt(row).displayName();
        if (shown == name)
            return row;
        if (caseless < 0 && shown.compare(name, Qt::CaseInsensitive) == 0)
            caseless = row;
    }
    return caseless;
}

void FolderView::focusRow(int row, bool clearOthers)
{
    const QModelIndex index = m_proxy->index(row, 0);
    if (!index.isValid())
        return;
    // Rows makes the whole row selected, not just column 0; ClearAndSelect drops every other
    // selected row.
    m_selection->setCurrentIndex(index, (clearOthers ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
                                            | QItemSelectionModel::Rows);
    currentView()->scrollTo(index);
}

bool FolderView::selectByName(const QString &name)
{
    const int row = rowOfName(name);
    if (row < 0)
        return false;
    focusRow(row, true);
    return true;
}

// The raw bytes are tried first so names that do not decode cleanly still match; only then does
// the decoded name go through rowOfName with its case-insensitive fallback.
bool FolderView::selectByNativeName(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        if (m_proxy->itemAt(row).nameView() == QByteArrayView(name)) {
            focusRow(row, true);
            return true;
        }
    }
    return selectByName(QFile::decodeName(name));
}

bool FolderView::markItemByName(bool select, const QString &name)
{
    const int row = rowOfName(name);
    if (row < 0)
        return false;
    // Changes only this row's selection and leaves the focus where it is.
    m_selection->select(m_proxy->index(row, 0), (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                                    | QItemSelectionModel::Rows);
    return true;
}

// Adds the listed names to the selection without clearing it, scrolls to the lowest matched row
// and returns how many names matched; names not found are appended to missing when it is given.
int FolderView::selectNames(const QList<QByteArray> &names, QList<QByteArray> *missing)
{
    if (names.isEmpty())
        return 0;
    // The keys view the items' own name bytes; if two rows had the same name the later row's
    // insert would win.
    QHash<QByteArrayView, int> rows;
    rows.reserve(m_proxy->rowCount());
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        rows.insert(m_proxy->itemAt(row).nameView(), row);
    QItemSelection selection;
    int first = -1;
    int count = 0;
    for (const QByteArray &name : names) {
        const auto it = rows.constFind(QByteArrayView(name));
        if (it == rows.constEnd()) {
            if (missing)
                missing->append(name);
            continue;
        }
        const QModelIndex index = m_proxy->index(*it, 0);
        // Indexes are gathered into one selection so the model is changed once, not once per name.
        selection.select(index, index);
        first = first < 0 ? *it : qMin(first, *it);
        ++count;
    }
    if (count > 0) {
        m_selection->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        currentView()->scrollTo(m_proxy->index(first, 0));
    }
    return count;
}

bool FolderView::selectItem(const QString &name, quint32 flags)
{
    const int row = rowOfName(name);
    if (row < 0)
        return false;
    const QModelIndex index = m_proxy->index(row, 0);
    // Clearing happens before the command so SelectDeselectOthers with SelectSelect leaves only
    // this row selected.
    if (flags & SelectDeselectOthers)
        m_selection->clearSelection();
    const auto command = ((flags & SelectSelect) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
        | QItemSelectionModel::Rows;
    if (flags & SelectFocused)
        m_selection->setCurrentIndex(index, command);
    else
        m_selection->select(index, command);
    if (flags & SelectEnsureVisible)
        currentView()->scrollTo(index);
    // Every bit of SelectEdit must be set; the focus is moved without touching the selection
    // because beginRename edits the current row.
    if ((flags & SelectEdit) == SelectEdit) {
        m_selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        beginRename();
    }
    return true;
}

// Selects or deselects every row whose in-folder parsing name matches the masks, limited to files,
// folders or both, and returns the number of matching rows; without a folder nothing matches.
int FolderView::selectByMask(const QString &masks, bool select, bool files, bool folders)
{
    const Filter filter(masks);
    const ShellFolderPtr &f = folder();
    if (!f)
        return 0;
    QItemSelection matched;
    int count = 0;
    int runStart = -1;
    const int rows = m_proxy->rowCount();
    // The loop runs one step past the last row so a run that reaches the end is still closed and
    // added.
    for (int row = 0; row <= rows; ++row) {
        bool hit = false;
        if (row < rows) {
            const ShellItemData &item = m_proxy->itemAt(row);
            const bool isFolder = item.isFolder();
            if ((isFolder && folders) || (!isFolder && files)) {
                const QString name = f->GetDisplayNameOf(item, Shgdn::InFolderParsing);
                // An item with an empty parsing name never matches.
                hit = !name.isEmpty() && filter.Match(name);
            }
        }
        if (hit) {
            ++count;
            if (runStart < 0)
                runStart = row;
        } else if (runStart >= 0) {
            // Each run of consecutive hits becomes one range over all columns, so the model gets a
            // few ranges instead of one per row.
            matched.select(m_proxy->index(runStart, 0), m_proxy->index(row - 1, m_proxy->columnCount() - 1));
            runStart = -1;
        }
    }
    if (count > 0)
        m_selection->select(matched, (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                         | QItemSelectionModel::Rows);
    return count;
}

void FolderView::selectAll()
{
    const int rows = m_proxy->rowCount();
    // With no rows, index(rows - 1, …) would be invalid, so an empty view is left alone.
    if (rows == 0)
        return;
    m_selection->select(QItemSelection(m_proxy->index(0, 0), m_proxy->index(rows - 1, m_proxy->columnCount() - 1)),
                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FolderView::clearSelection()
{
    // Dropping the pending name too keeps a later applyItemToFocus from selecting it again.
    m_itemToFocus.clear();
    m_selection->clearSelection();
}

void FolderView::unFocus()
{
    // An invalid index with NoUpdate removes the focus and keeps the selection.
    m_selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void FolderView::invertSelection()
{
    const int rows = m_proxy->rowCount();
    const int lastColumn = m_proxy->columnCount() - 1;
    QItemSelection inverted;
    int next = 0;
    // The gaps between the selected runs: a handful of ranges even for 100,000 rows.
    for (const auto &[top, bottom] : rowRuns(m_selection->selection())) {
        // next is the first row after the previous run; e.g. 10 rows with runs (2,3),(6,9) give
        // gaps (0,1) and (4,5), and nothing after row 9. With nothing selected, the single range
        // after the loop covers every row, and with no rows the selection is just cleared.
        if (top > next)
            inverted.select(m_proxy->index(next, 0), m_proxy->index(top - 1, lastColumn));
        next = bottom + 1;
    }
    if (next < rows)
        inverted.select(m_proxy->index(next, 0), m_proxy->index(rows - 1, lastColumn));
    m_selection->select(inverted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool FolderView::selectFirstItem()
{
    if (m_proxy->rowCount() == 0)
        return false;
    focusRow(0, true);
    return true;
}

bool FolderView::selectLastItem()
{
    if (m_proxy->rowCount() == 0)
        return false;
    focusRow(m_proxy->rowCount() - 1, true);
    return true;
}

// Returns the row a step from the focus, or -1 past either end or on an empty view; with no focus
// the first row is given going forward and the last going back.
int FolderView::canSelectNextItem(bool forward) const
{
    const int rows = m_proxy->rowCount();
    if (rows == 0)
        return -1;
    const QModelIndex current = m_selection->currentIndex();
    if (!current.isValid())
        return forward ? 0 : rows - 1;
    const int next = current.row() + (forward ? 1 : -1);
    return next >= 0 && next < rows ? next : -1;
}

std::optional<ShellItem> FolderView::itemAtRow(int row) const
{
    if (row < 0 || row >= m_proxy->rowCount())
        return std::nullopt;
    return m_model->itemAt(m_proxy->sourceRowOf(row));
}

bool FolderView::selectNextItem(bool forward)
{
    const int row = canSelectNextItem(forward);
    if (row < 0)
        return false;
    focusRow(row, true);
    return true;
}

QString FolderView::nextUnselectedItem() const
{
    const QList<std::pair<int, int>> runs = rowRuns(m_selection->selection());
    if (runs.isEmpty())
        return {};
    // E.g. 10 rows with runs (0,2),(5,9): after is 10, past the end, so the loop finds row 4
    // before the run (5,9). When every row is selected, the result is empty.
    const int after = runs.last().second + 1;
    // After the last selected run; failing that, the nearest gap before it.
    if (after < m_proxy->rowCount())
        return m_proxy->itemAt(after).displayName();
    for (qsizetype i = runs.size() - 1; i >= 0; --i) {
        const int before = runs.at(i).first - 1;
        // before must lie below the run just below it, or it would be a selected row.
        if (before >= 0 && (i == 0 || before > runs.at(i - 1).second))
            return m_proxy->itemAt(before).displayName();
    }
    return {};
}

void FolderView::setItemToFocus(const QString &name)
{
    // An empty name only clears the pending request; a name that is found now is focused at once.
    m_itemToFocus = name;
    // Without a listing under way the items are all there: a name that is not among them now
    // never will be for this request.
    if (!name.isEmpty() && !applyItemToFocus() && !isListing())
        itemToFocusMissed();
}

// Falls back to the first row so the view is not left without a focus.
void FolderView::itemToFocusMissed()
{
    m_itemToFocus.clear();
    selectFirstItem();
}

bool FolderView::applyItemToFocus()
{
    if (m_itemToFocus.isEmpty())
        return false;
    const int row = rowOfName(m_itemToFocus);
    if (row < 0)
        return false;
    // Cleared only on success; a miss keeps the name pending for a later try.
    m_itemToFocus.clear();
    focusRow(row, true);
    return true;
}

void FolderView::ensureFocusVisible()
{
    if (m_selection->currentIndex().isValid())
        currentView()->scrollTo(m_selection->currentIndex());
}

// --- Rename ------------------------------------------------------------------------------------

bool FolderView::isRenaming() const
{
    return m_delegate->isEditing();
}

void FolderView::setQuickRenameAllowed(bool allowed)
{
    m_quickRename = allowed;
}

bool FolderView::beginRename()
{
    const QModelIndex current = m_selection->currentIndex();
    // Column 0 holds the name, so its flags decide whether the row can be renamed, whatever column
    // the focus is in.
    if (!current.isValid() || !(m_proxy->flags(m_proxy->index(current.row(), 0)) & Qt::ItemIsEditable))
        return false;
    QAbstractItemView *view = currentView();
    const QModelIndex nameIndex = m_proxy->index(current.row(), 0);
    view->scrollTo(nameIndex);
    view->edit(nameIndex);
    // edit() may decline, so the result is whether the delegate actually holds an editor now.
    return isRenaming();
}

// Handles Tab and Backtab in the name editor: commits the edit, then opens an editor on the next
// or previous row. A refused name, or a step past either end, leaves things where they are.
void FolderView::onQuickEditTabKey(bool backwards)
{
    if (!isRenaming())
        return;
    const int row = m_delegate->editedIndex().row();
    if (!m_delegate->commitEdit())
        return;
    // The renamed item may have moved in the order; the next one is taken from where it is now.
    const QModelIndex current = m_selection->currentIndex();
    const int from = current.isValid() ? current.row() : row;
    const int next = from + (backwards ? -1 : 1);
    if (next < 0 || next >= m_proxy->rowCount())
        return;
    focusRow(next, true);
    beginRename();
}

QString FolderView::renameItem(const ShellItem &item, const QString &newName)
{
    const ShellFolderPtr &f = folder();
    if (!f || !item)
        return tr("The item cannot be renamed.");
    // Renaming to the same shown name is a success that does nothing.
    if (newName == item->displayName())
        return {};
    const QString refusal = renameRefusal(newName);
    if (!refusal.isEmpty())
        return refusal;
    // The name is checked before the capability, so an invalid name is reported even for an item
    // that cannot be renamed.
    if (!item->has(Sfgao::CanRename))
        return tr("'%1' cannot be renamed.").arg(VisibleName(item->displayName()));
    const QByteArray oldPath = f->childNativePath(*item);
    QByteArray newPath;
    const QString failure = renameObject(oldPath, item->displayName(), newName, &newPath);
    if (!failure.isEmpty())
        return failure;
    // Splits the new path into folder and last part; a slash at 0 means the root, e.g. "/b" gives
    // "/" and "b", and "/home/x/b.txt" gives "/home/x" and "b.txt".
    const qsizetype slash = newPath.lastIndexOf('/');
    const QByteArray dir = slash == 0 ? QByteArray("/") : newPath.left(slash);
    const QByteArray newBytes = newPath.mid(slash + 1);

    // Our own change: the rows follow at once, and other views hear of it without the kernel.
    const std::optional<ShellItem> renamed = makeFileItemAt(dir, newBytes);
    // If no item can be built for the new path, the model is left as it was.
    if (renamed) {
        ItemChanges changes;
        changes.renamed.append({item->name(), *renamed});
        m_model->applyChanges(changes);
    }
    if (m_hub) {
        const std::optional<PIDL> before = PIDL::fromNativePath(oldPath);
        const std::optional<PIDL> after = PIDL::fromNativePath(newPath);
        if (before && after)
            m_hub->post(item->isFolder() ? Shcne::RenameFolder : Shcne::RenameItem, *before, *after);
    }
    // The renamed row is found by its new name, so the focus and selection follow it to where the
    // sort put it.
    const int row = rowOfName(newName);
    if (row >= 0)
        m_selection->setCurrentIndex(m_proxy->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return {};
}

} // namespace korv
