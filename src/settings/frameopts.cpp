/*
 * Defines the main window's option table and the reset that fills its custom colours. The table
 * follows FrameOpts::Value entry for entry, with a static_assert on the count. Window placements
 * are binary values of exactly kPlacementSize bytes, produced by a local macro that is undefined
 * right after the table.
 */
#include "settings/frameopts.h"

#include <QtEndian>

namespace korv {

namespace {

// Keeps the long run of placement entries to one shape: name, binary type, fixed size.
#define KORV_PLACEMENT(n) {.name = n, .type = OptType::Binary, .exactSize = FrameOpts::kPlacementSize}

// The list values come in threes (unsuffixed, 1 and 2), with unit sizes of 20, 184, 2 and 24 bytes
// for the column, column info, width and sort data.
constexpr OptDef kFrameTable[] = {
    {.name = "SplitX"},
    {.name = "SplitY"},
    {.name = "FTreeL", .defNum = 50},
    {.name = "FTreeT", .defNum = 50},
    {.name = "FTreeX", .defNum = 320},
    {.name = "FTreeY", .defNum = 240},
    KORV_PLACEMENT("DlgList"), KORV_PLACEMENT("DlgGoto"), KORV_PLACEMENT("DlgFileOp"),
    KORV_PLACEMENT("DlgFileOpDel"), KORV_PLACEMENT("DlgFileOpRen"), KORV_PLACEMENT("DlgSelect"),
    KORV_PLACEMENT("DlgNewFolder"), KORV_PLACEMENT("DlgTip"), KORV_PLACEMENT("EditFavItem"),
    KORV_PLACEMENT("DlgOrganizeFav"), KORV_PLACEMENT("DlgSynch"), KORV_PLACEMENT("DlgSynchConfirm"),
    KORV_PLACEMENT("DlgSplitMergePath"), KORV_PLACEMENT("DlgSplit"), KORV_PLACEMENT("DlgMerge"),
    KORV_PLACEMENT("DlgStamp"), KORV_PLACEMENT("DlgQuickEdit"), KORV_PLACEMENT("DlgQE_Find"),
    KORV_PLACEMENT("DlgImgView"), KORV_PLACEMENT("DlgCompareFiles"), KORV_PLACEMENT("DlgCompare"),
    KORV_PLACEMENT("DlgWelcome"), KORV_PLACEMENT("DlgQuickFind"), KORV_PLACEMENT("DlgJunctionPoint"),
    KORV_PLACEMENT("DlgQE_ExtOpts"), KORV_PLACEMENT("DlgYesNoToAll"),
    {.name = "ImgRunDelay", .defNum = 5, .min = 1, .max = 100},
    {.name = "ColumnDataCount"},
    {.name = "ColumnDataCount1"},
    {.name = "ColumnDataCount2"},
    {.name = "ColumnData", .type = OptType::Binary, .unitSize = 20},
    {.name = "ColumnData1", .type = OptType::Binary, .unitSize = 20},
    {.name = "ColumnData2", .type = OptType::Binary, .unitSize = 20},
    {.name = "ColumnInfoData", .type = OptType::Binary, .unitSize = 184},
    {.name = "ColumnInfoData1", .type = OptType::Binary, .unitSize = 184},
    {.name = "ColumnInfoData2", .type = OptType::Binary, .unitSize = 184},
    {.name = "ColumnWidthData", .type = OptType::Binary, .unitSize = 2},
    {.name = "ColumnWidthData1", .type = OptType::Binary, .unitSize = 2},
    {.name = "ColumnWidthData2", .type = OptType::Binary, .unitSize = 2},
    {.name = "SortColumnCount"},
    {.name = "SortColumnCount1"},
    {.name = "SortColumnCount2"},
    {.name = "SortColumnData", .type = OptType::Binary, .unitSize = 24},
    {.name = "SortColumnData1", .type = OptType::Binary, .unitSize = 24},
    {.name = "SortColumnData2", .type = OptType::Binary, .unitSize = 24},
    {.name = "TextColor", .defNum = FrameOpts::kSystemColor},
    {.name = "BkgColor", .defNum = FrameOpts::kSystemColor},
    {.name = "Font", .type = OptType::Font},
    {.name = "CustomColors", .type = OptType::Binary, .exactSize = 4 * FrameOpts::kCustomColorCount},
    {.name = "RenAutoIncrement", .defNum = 1, .min = 0, .max = 32767},
};
#undef KORV_PLACEMENT
static_assert(std::size(kFrameTable) == FrameOpts::RenAutoIncrement + 1);

} // namespace

// Record named Frame, with its default flag word and the table above.
FrameOpts::FrameOpts()
    : BoolOpts(QStringLiteral("Frame"), kDefaultFlags, kFrameTable)
{
}

// Builds 16 entries of 4 little-endian bytes each, 64 bytes in all, every entry the same colour
// value. This matches the exact size the CustomColors entry requires.
void FrameOpts::OnReset()
{
    QByteArray colors(4 * kCustomColorCount, Qt::Uninitialized);
    for (int i = 0; i < kCustomColorCount; ++i)
        qToLittleEndian<quint32>(0x00FFFFFFu, colors.data() + 4 * i);
    SetBin(CustomColors, colors);
}

} // namespace korv
