/*
 * Carries out and enables the Copy to Clipboard commands of a panel. Name, path and time commands
 * read the native paths of the panel's file-system selection and turn them into text through
 * ClipTexts. Column commands instead take the display text of one shown list column from each
 * selected row. Both kinds of text are joined by JoinClipTexts, and an empty result leaves the
 * clipboard untouched.
 */
#include "panel/clipboardpart.h"

#include "mainframe/commands.h"
#include "mainframe/dynranges.h"
#include "panel/cliptext.h"
#include "panel/viewframe.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>

#include <algorithm>

namespace korv {

namespace {

constexpr const char kPolicy[] = "DisableMenuCommandCopyToClipboard";

// Only the time ids from short created to long accessed count; other ids of the time range do not.
bool isTextCommand(int id)
{
    return dyn::kClipNames.Contains(id) || (dyn::kClipTimes.Contains(id) && id >= cmd::ClipTimeShortCreated
                                             && id <= cmd::ClipTimeLongAccessed);
}

} // namespace

bool ClipboardPart::OnCommand(int id)
{
    if (!isTextCommand(id) && !dyn::kColumnItems.Contains(id))
        return false;
    // With the policy on, the command is still taken as handled, so no other part acts on it, but
    // nothing is copied.
    if (Panel().PolicyOn(kPolicy))
        return true;
    const QString text = TextOf(id);
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
    return true;
}

bool ClipboardPart::OnUpdateCommand(int id, CmdState &state)
{
    if (isTextCommand(id)) {
        state.enabled = Panel().IsFileSystem();
        return true;
    }
    if (!dyn::kColumnItems.Contains(id))
        return false;
    // The first column id carries the whole list of column headers, one entry per shown column.
    if (id == dyn::kColumnItems.first)
        state.entries = ColumnNames();
    state.enabled = Panel().HasView() && Panel().SelectedCount() > 0 && !shownColumns().isEmpty();
    return true;
}

QList<int> ClipboardPart::shownColumns() const
{
    QList<int> columns;
    const QHeaderView *header = Panel().View().header();
    if (!header)
        return columns;
    // Walking visual positions keeps the user's column order, and mapping each to its logical
    // index gives the model column behind it.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

QStringList ClipboardPart::ColumnNames() const
{
    QStringList names;
    FolderView &view = Panel().View();
    const QList<int> columns = shownColumns();
    for (int logical : columns)
        names << view.proxy().headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    return names;
}

QString ClipboardPart::TextOf(int id) const
{
    ViewFrame &panel = Panel();
    if (!panel.HasView())
        return {};
    if (const std::optional<int> index = dyn::kColumnItems.IndexOf(id)) {
        const QList<int> columns = shownColumns();
        // A column id past the number of shown columns copies nothing.
        if (*index >= columns.size())
            return {};
        QModelIndexList rows = panel.View().selectionModel()->selectedRows();
        // Rows are sorted by row number, so the text follows the list's order rather than the
        // order of selection.
        std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        QStringList texts;
        for (const QModelIndex &row : rows)
            texts << row.sibling(row.row(), columns.at(*index)).data(Qt::DisplayRole).toString();
        // The row count, not the number of texts, decides whether a single text stands bare.
        return JoinClipTexts(texts, int(rows.size()));
    }
    if (!panel.IsFileSystem())
        return {};
    const ShellDataObject selection = panel.Selection(1);
    const ShellFolderPtr &folder = selection.folder();
    if (!folder)
        return {};
    QList<QByteArray> paths;
    for (const ShellItem &item : selection.items())
        paths << folder->childNativePath(*item);
    return JoinClipTexts(ClipTexts(id, paths, QLocale()), selection.count());
}

} // namespace korv
