#include "panel/columnsets.h"

#include "panel/viewframe.h"
#include "settings/frameopts.h"

namespace korv {

namespace ColumnSets {

namespace {

// The record's values of one set, in the order the record declares its families.
struct Values
{
    int count, keys, infos, widths, sortCount, sorts;
};

Values valuesOf(int set)
{
    return {FrameOpts::ColumnDataCount + set, FrameOpts::ColumnData + set, FrameOpts::ColumnInfoData + set,
            FrameOpts::ColumnWidthData + set, FrameOpts::SortColumnCount + set, FrameOpts::SortColumnData + set};
}

bool validSet(int set)
{
    return set >= 0 && set < kSetCount;
}

} // namespace

std::optional<ColumnSet> Get(const FrameOpts &opts, int set)
{
    if (!validSet(set))
        return std::nullopt;
    const Values v = valuesOf(set);
    const quint32 count = opts.Num(v.count);
    const quint32 sortCount = opts.Num(v.sortCount);
    if (count == 0 || count > quint32(ColumnSet::kMaxColumns) || sortCount > quint32(ColumnSet::kMaxColumns))
        return std::nullopt;
    std::optional<ColumnSet> columns = ColumnSet::fromBlobs(int(count), opts.Bin(v.keys), opts.Bin(v.infos),
                                                            opts.Bin(v.widths), int(sortCount), opts.Bin(v.sorts));
    if (!columns || columns->columns.isEmpty())
        return std::nullopt;
    return columns;
}

bool Exists(const FrameOpts &opts, int set)
{
    return Get(opts, set).has_value();
}

void Put(FrameOpts &opts, int set, const ColumnSet &columns)
{
    if (!validSet(set))
        return;
    const Values v = valuesOf(set);
    // Sort columns without any column to show make no set.
    const bool empty = columns.columns.isEmpty();
    opts.SetNum(v.count, empty ? 0 : quint32(columns.columns.size()));
    opts.SetBin(v.keys, empty ? QByteArray() : columns.keysBlob());
    opts.SetBin(v.infos, empty ? QByteArray() : columns.infosBlob());
    opts.SetBin(v.widths, empty ? QByteArray() : columns.widthsBlob());
    opts.SetNum(v.sortCount, empty ? 0 : quint32(columns.sorts.size()));
    opts.SetBin(v.sorts, empty || columns.sorts.isEmpty() ? QByteArray() : columns.sortsBlob());
}

} // namespace ColumnSets

ColumnSetsPart::ColumnSetsPart(ViewFrame &panel)
    : PanelPart(panel)
{
    // The one view serves every folder, so "a view is replaced" is the moment before it binds the
    // next folder, and "a new view" the moment it shows it.
    QObject::connect(&panel, &ViewFrame::viewReplacing, &panel, [this] { StoreSet(AutomaticSet()); });
    QObject::connect(&panel, &ViewFrame::folderChanged, &panel, [this] {
        if (Panel().HasView())
            RestoreSet(AutomaticSet());
    });
    // The main window stores its record after the panels have saved their state.
    QObject::connect(&panel, &ViewFrame::stateSaving, &panel, [this] { StoreSet(AutomaticSet()); });
}

int ColumnSetsPart::AutomaticSet() const
{
    return Panel().PanelIndex() + 1;
}

bool ColumnSetsPart::CanUseColumns() const
{
    ViewFrame &panel = Panel();
    if (!panel.HasView() || panel.View().viewMode() != FolderView::Details)
        return false;
    const ShellFolderPtr &folder = panel.View().folder();
    return folder && folder->isFileSystem();
}

bool ColumnSetsPart::StoreSet(int set)
{
    FrameOpts *opts = Panel().FrameRecord();
    if (!opts || !CanUseColumns())
        return false;
    // A view that gives no columns empties the set rather than leaving an older one behind.
    ColumnSets::Put(*opts, set, Panel().View().storeColumnSet());
    return true;
}

bool ColumnSetsPart::RestoreSet(int set)
{
    const FrameOpts *opts = Panel().FrameRecord();
    if (!opts || !CanUseColumns())
        return false;
    const std::optional<ColumnSet> columns = ColumnSets::Get(*opts, set);
    return columns && Panel().View().restoreColumnSet(*columns);
}

bool ColumnSetsPart::OnCommand(int id)
{
    switch (id) {
    case 32858:
        StoreSet(ColumnSets::kUserSet);
        return true;
    case 32859:
        RestoreSet(ColumnSets::kUserSet);
        return true;
    case 38121:
        RestoreSet(AutomaticSet());
        return true;
    default:
        return false;
    }
}

bool ColumnSetsPart::OnUpdateCommand(int id, CmdState &state)
{
    switch (id) {
    case 32858:
        state.enabled = Panel().FrameRecord() && CanUseColumns();
        return true;
    case 32859:
    case 38121: {
        const FrameOpts *opts = Panel().FrameRecord();
        const int set = id == 32859 ? ColumnSets::kUserSet : AutomaticSet();
        state.enabled = opts && CanUseColumns() && ColumnSets::Exists(*opts, set);
        return true;
    }
    default:
        return false;
    }
}

} // namespace korv
