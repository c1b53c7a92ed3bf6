/*
 * Declares the application's option records, each a BoolOpts with a flag word addressed through
 * its Bit enum. Where a value table is given, the record also holds numbered values addressed
 * through its Value enum. AppOpts owns the other four records by value and hands them out through
 * accessors. It keeps them in step by forwarding reset, load, store, copy and comparison to each
 * in turn.
 */
#pragma once

#include "companion/boolopts.h"

namespace korv {

// "PaneOpts": options common to both panels.
class PaneOpts : public BoolOpts
{
public:
    // Each value is a bit position in the flag word, not a running sequence; positions without a
    // name are skipped.
    enum Bit : int {
        UnderlineTitleFolders = 2,
        QuickRename = 4,
        Unused5 = 5,
        UncPathInTitle = 6,
        CenterDialogs = 7,
        AutoSizeColumns = 8,
        OneClickActivate = 16,
        TrackSelect = 17,
        FullRowSelect = 18,
        GridLines = 19,
        UnderlineHot = 20,
        UnderlineCold = 21,
        InfoTips = 23,
        RefreshBothAfterFileOp = 24,
    };
    // Default flag word with bits 2, 4, 5, 7, 18 and 19 set: UnderlineTitleFolders, QuickRename,
    // Unused5, CenterDialogs, FullRowSelect and GridLines.
    static constexpr quint32 kDefaultFlags = Mask(2) | Mask(4) | Mask(5) | Mask(7) | Mask(18) | Mask(19);

    PaneOpts();
    // The list-view bits the Options dialog may offer; every one of them exists here.
    quint32 OfferedBits() const { return m_offered; }

protected:
    void OnReset() override;

private:
    // Set by OnReset; holds zero before that runs.
    quint32 m_offered = 0;
};

// "Settings2".
class AppOpts2 : public BoolOpts
{
public:
    // Order must match kAppOpts2Table entry for entry, since the static_assert there checks only
    // the count.
    enum Value : int { SplitSize, SplitSizeMod, DefQE_Type, QE_FontVar, QE_FontFixed, DragAndDrop, EscKeyAction };
    enum Bit : int {
        CompareInclSubfolders = 0,
        DriveBarDisplayToggle = 1,
        ClearHistoryOnExit = 2,
        DblClickTitleJumps = 3,
        CompareActiveUnique = 4,
        CompareActiveNewer = 5,
        CompareActiveSameTime = 6,
        CompareActiveOlder = 7,
        ComparePassiveUnique = 8,
        ComparePassiveNewer = 9,
        ComparePassiveSameTime = 10,
        ComparePassiveOlder = 11,
        FindReplaceTextWasEmpty = 16,
        SelectApplyToFiles = 17,
        SelectApplyToFolders = 18,
        SplitMergeDeleteSources = 19,
        StampInclSubfolders = 20,
        StampCreationTime = 21,
        StampAccessTime = 22,
        StampModificationTime = 23,
        EditorCustomVarFont = 24,
        EditorCustomFixedFont = 25,
        EditorEscCloses = 26,
        EditorFixedFontInUse = 27,
        FindMatchCase = 28,
        FindReplaceWith = 29,
        EditorNoReadOnlyWarning = 30,
    };
    // Default flag word, passed to BoolOpts by the constructor.
    static constexpr quint32 kDefaultFlags = 0x04F60331u;
    AppOpts2();
};

// "Settings3": flag word only.
class AppOpts3 : public BoolOpts
{
public:
    // Flag-word bits only: the constructor passes no value table, so this record has no numbered
    // values.
    enum Bit : int {
        DeleteNoRecycle = 2,
        NoShellSubmenu = 4,
        SyncDeleteUnselectedOrphans = 5,
        SyncUpdateEqualTimeSizeDiffers = 6,
        IgnoreDstDifferences = 7,
        CompareActiveLarger = 8,
        CompareActiveSameSize = 9,
        CompareActiveSmaller = 10,
        ComparePassiveLarger = 11,
        ComparePassiveSameSize = 12,
        ComparePassiveSmaller = 13,
        IgnoreSmallTimeDiffs = 14,
        DropMenuOnLeftDrop = 15,
        NoDropMenuOnRightDrop = 16,
        DropMovesAcrossDrives = 17,
        HistoryMenuShortcuts = 18,
        ShowActiveFolderInTitle = 19,
        NoZipFoldersInFolderBars = 20,
        ShowHiddenSymlinks = 21,
        DblClickEmptyGoesUp = 22,
        CtrlWinKeysAction = 23,
        DeleteWipe = 24,
        TabsDisabled = 25,
        AlwaysShowTabs = 26,
        ResizeDeleteOrphans = 27,
        ResizeDeleteUnselectedOrphans = 28,
    };
    static constexpr quint32 kDefaultFlags = 0x00002D00u;
    AppOpts3();
};

// "Settings4": flag word only.
class AppOpts4 : public BoolOpts
{
public:
    // Bit 19 has no name. Several tools take three bits each: external, maximized and short path.
    enum Bit : int {
        QuickViewerExternal = 0,
        QuickViewerMaximized = 1,
        QuickViewerShortPath = 2,
        QVAskManyFiles = 3,
        QVAskLargeFile = 4,
        ResizeRotateByExif = 5,
        ResizeReduceLarger = 6,
        ResizeInPlace = 7,
        QFMatchCase = 8,
        QFHideSkipped = 9,
        FileComparerExternal = 10,
        FileComparerMaximized = 11,
        FileComparerShortPath = 12,
        FolderComparerExternal = 13,
        FolderComparerMaximized = 14,
        FolderComparerShortPath = 15,
        SynchronizerExternal = 16,
        SynchronizerMaximized = 17,
        SynchronizerShortPath = 18,
        QuickFinderExternal = 20,
        QuickFinderMaximized = 21,
        QuickFinderShortPath = 22,
        SynchDefaultsApplied = 23,
        SynchCreateFiles = 24,
        SynchCreateFolders = 25,
        SynchUpdateFiles = 26,
        SynchUpdateFolders = 27,
        SynchDeleteOrphanFiles = 28,
        SynchDeleteOrphanFolders = 29,
        SynchAutoStart = 30,
        SynchRestoreOlder = 31,
    };
    static constexpr quint32 kDefaultFlags = 0x3F800018u;
    AppOpts4();
};

// "Settings": the application's record, which also loads and stores its four sub-records.
class AppOpts : public BoolOpts
{
public:
    // Each value is an index into kAppOptsTable. That table's static_assert checks only the count,
    // so the order here and there must be kept equal by hand.
    enum Value : int {
        OptsPage, SelTool, MRVF_HistSize,
        QEPath, QEArgs, QVPath, QVArgs, QFPath, QFArgs,
        ExtDiffPath, ExtDiffArgs, ExtComparePath, ExtCompareArgs, ExtSyncPath, ExtSyncArgs,
        QFFindText, QFInclMask, QFExclMask, QFInclSubfolders, QFExclSubfolders, QFLimitResults,
        QEConfirmManyFiles, QEConfirmLargeFile, QVConfirmManyFiles, QVConfirmLargeFile,
        SyncInclFiles, SyncExclFiles, SyncInclSubfolders, SyncExclSubfolders,
        SyncPhotoMask, SyncPhotoPixels, LastWelcomeMsg, IgnoreTimeDiffsSecs, StartupWnd,
        StartupFolder1, StartupFolder2, ToolbarSize, PanelToolbarSize, DontShowAgain, SEMethod,
        HideGoToFolders, SyncAutoStartSecs,
    };
    // Bit positions in the main flag word. OnLoad may clear StartInStartupWnd and
    // OpenStartupFolders, depending on StartupWnd and the two startup folders.
    enum Bit : int {
        CompactIndicators = 0,
        ToolbarNotFlat = 1,
        OpenStartupFolders = 4,
        StartInStartupWnd = 5,
        NoAutoResizeFolderBars = 7,
        IndicatorLocks = 8,
        IndicatorDate = 9,
        IndicatorTime = 10,
        IndicatorMemory = 11,
        IndicatorFreeSpace = 12,
        IndicatorAdaptiveSize = 13,
        IndicatorExactSize = 14,
        IndicatorObjects = 15,
        ShellVersionFlag = 16,
        IconizeOnClose = 17,
        DontAskAnotherInstance = 18,
        RecycleWithoutAsking = 19,
        ConfirmExit = 20,
        UseExistingWindow = 21,
        IconizeOnMinimize = 22,
        QuickEditorExternal = 23,
        QuickEditorMaximized = 24,
        QuickEditorShortPath = 25,
        QEAskManyFiles = 26,
        QEAskLargeFile = 27,
        AltKeyLayout = 29,
        ShowSplash = 30,
        NoConnectionMessages = 31,
    };
    static constexpr quint32 kDefaultFlags = 0x4C001800u;

    // `DontShowAgain` bits.
    static constexpr quint32 kDsaFileOpVirtualHint = 1u << 0;
    static constexpr quint32 kDsaFullScreenHint = 1u << 1;

    AppOpts();

    // Each of these acts on the main record first and then on all four sub-records.
    bool Load() override;
    bool Store() const override;
    void Reset() override;
    // Copies the main record and all four sub-records; the comparison reports a difference in any
    // of them.
    void CopyFrom(const AppOpts &other);
    bool IsDifferent(const AppOpts &other) const;

    // Mutable and const access to the sub-records, which live inside AppOpts.
    PaneOpts &pane() { return m_pane; }
    const PaneOpts &pane() const { return m_pane; }
    AppOpts2 &opts2() { return m_opts2; }
    const AppOpts2 &opts2() const { return m_opts2; }
    AppOpts3 &opts3() { return m_opts3; }
    const AppOpts3 &opts3() const { return m_opts3; }
    AppOpts4 &opts4() { return m_opts4; }
    const AppOpts4 &opts4() const { return m_opts4; }

    // `HideGoToFolders` as the list of special-folder numbers it holds.
    QList<quint32> HiddenGoToFolders() const;
    // Each number is stored as 4 little-endian bytes in HideGoToFolders.
    void SetHiddenGoToFolders(const QList<quint32> &folders);

protected:
    void OnReset() override;
    // Adjusts values after loading; the key argument is not read.
    void OnLoad(const RegKey &key) override;

private:
    // Members by value, constructed and destroyed with AppOpts itself.
    PaneOpts m_pane;
    AppOpts2 m_opts2;
    AppOpts3 m_opts3;
    AppOpts4 m_opts4;
};

} // namespace korv
