/*
 * Declares the main window's option record. Its numbered values cover splitter and tree geometry,
 * dialog placements, column and sort data, colours and rename numbering, and its flag word holds
 * window and image-view bits.
 */
#pragma once

#include "companion/boolopts.h"

namespace korv {

// "Frame": the main window's record.
class FrameOpts : public BoolOpts
{
public:
    // Order must match kFrameTable; each Dlg entry names one stored placement.
    enum Value : int {
        SplitX, SplitY, FTreeL, FTreeT, FTreeX, FTreeY,
        DlgList, DlgGoto, DlgFileOp, DlgFileOpDel, DlgFileOpRen, DlgSelect, DlgNewFolder, DlgTip,
        EditFavItem, DlgOrganizeFav, DlgSynch, DlgSynchConfirm, DlgSplitMergePath, DlgSplit, DlgMerge,
        DlgStamp, DlgQuickEdit, DlgQE_Find, DlgImgView, DlgCompareFiles, DlgCompare, DlgWelcome,
        DlgQuickFind, DlgJunctionPoint, DlgQE_ExtOpts, DlgYesNoToAll,
        ImgRunDelay,
        ColumnDataCount, ColumnDataCount1, ColumnDataCount2,
        ColumnData, ColumnData1, ColumnData2,
        ColumnInfoData, ColumnInfoData1, ColumnInfoData2,
        ColumnWidthData, ColumnWidthData1, ColumnWidthData2,
        SortColumnCount, SortColumnCount1, SortColumnCount2,
        SortColumnData, SortColumnData1, SortColumnData2,
        TextColor, BkgColor, Font, CustomColors, RenAutoIncrement,
    };
    // Bit positions in the flag word; position 4 has no name.
    enum Bit : int {
        Split = 0,
        SideBySide = 1,
        SecondPanelActive = 2,
        FullScreen = 3,
        ImgAlwaysFullScreen = 5,
        SlideShowFullScreen = 6,
        SlideShowRestoreOnStop = 7,
        RenameStarForStar = 8,
        ImgNoRotationMemory = 9,
        RenameAutoIncrement = 10,
        RenameReuseStart = 11,
        NoZipNotice2054 = 12,
        ImgAutoSaveRotated = 13,
        ImgIgnoreExif = 14,
    };
    // Default flag word, passed to BoolOpts by the constructor.
    static constexpr quint32 kDefaultFlags = 0x000008C3u;
    // A colour value that means "the palette's own colour".
    static constexpr quint32 kSystemColor = 0x0FFFFFFFu;
    // The size of a stored window placement.
    static constexpr int kPlacementSize = 44;
    // OnReset fills CustomColors with this many 4-byte entries.
    static constexpr int kCustomColorCount = 16;

    FrameOpts();

protected:
    void OnReset() override;
};

} // namespace korv
