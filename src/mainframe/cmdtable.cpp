/*
 * Holds one fixed table of every command the main window knows: its id, menu text with the
 * shortcut hint after a tab, the owner that handles it, up to two policy names, when the policy
 * applies, and a final flag some rows set. The table is the single source both for walking all
 * commands in order and for finding one by id through a hash built from it on first lookup. Texts
 * for status prompts and tool tips are not in the table; they come from a string resource per
 * command, where a whole range of dynamic items shares the string of its first id. A row's first
 * newline-separated part is the prompt and its second part the tool tip.
 */
#include "mainframe/cmdtable.h"

#include "companion/strings.h"
#include "mainframe/commands.h"
#include "mainframe/dynranges.h"

#include <QHash>

namespace korv {

namespace {

using O = CmdOwner;
// Short names for the policy timing so each row of the table fits on one line; A is Always and R
// is Ready.
constexpr PolicyWhen A = PolicyWhen::Always;
constexpr PolicyWhen R = PolicyWhen::Ready;

// clang-format off
constexpr CommandDef kCommands[] = {
    // Folder
    {cmd::FolderSelected, "&Selected\tEnter", O::ActivePanel, "DisableMenuFolderSelected", nullptr, R},
    {cmd::FolderParent, "P&arent\tBkSp", O::ActivePanel, "DisableMenuFolderParent", nullptr, R},
    {cmd::FolderRoot, "&Root\tAlt+BkSp", O::ActivePanel, "DisableMenuFolderRoot", nullptr, R},
    {cmd::FolderComputer, "&Computer\tAlt+Shift+BkSp", O::ActivePanel, "DisableMenuFolderComputer", nullptr, R},
    {cmd::FolderDesktop, "D&esktop\tShift+BkSp", O::ActivePanel, "DisableMenuFolderDesktop", nullptr, R},
    {cmd::FolderMatch, "&Match\tAlt+=", O::MainWindow, "DisableMenuFolderMatch", nullptr, R},
    {cmd::FolderPrevious, "&Previous\tAlt+Left", O::ActivePanel, "DisableMenuFolderPrevious", nullptr, R},
    {cmd::FolderNext, "&Next\tAlt+Right", O::ActivePanel, "DisableMenuFolderNext", nullptr, R},
    {cmd::FolderFavorites, "Fav&orites...\tCtrl+O", O::MainWindow, "DisableMenuFolderFavorites", nullptr, R},
    {cmd::FolderHistory, "&History...\tCtrl+H", O::ActivePanel, "DisableMenuFolderHistory", nullptr, R},
    {cmd::FolderGoto, "&Go to...\tCtrl+G", O::MainWindow, "DisableMenuFolderGoto", nullptr, R},
    {cmd::FolderJump, "&Jump...\tCtrl+J", O::MainWindow, "DisableMenuFolderJump", nullptr, R},
    {cmd::FolderNetwork, "Net&work...\tCtrl+W", O::MainWindow, "DisableMenuFolderNetwork", nullptr, R},
    {cmd::AppExit, "E&xit\tAlt+F4", O::Framework},

    // Command
    {cmd::FileCopy, "&Copy...\tShift+C", O::MainWindow, "DisableMenuCommandCopy", nullptr, R},
    {cmd::FileMove, "&Move...\tShift+M", O::MainWindow, "DisableMenuCommandMove", nullptr, R},
    {cmd::FileRename, "&Rename...\tShift+R", O::MainWindow, "DisableMenuCommandRename", nullptr, R},
    {cmd::FileDelete, "&Delete...\tShift+D", O::MainWindow, "DisableMenuCommandDelete", nullptr, R},
    {cmd::FileUndo, "&Undo\tCtrl+Z", O::MainWindow, "DisableMenuCommandUndo", nullptr, R},
    {cmd::FileSplit, "Spli&t...\tShift+T", O::MainWindow, "DisableMenuCommandSplit", nullptr, R},
    {cmd::FileMerge, "Mer&ge...\tShift+G", O::MainWindow, "DisableMenuCommandMerge", nullptr, R},
    {cmd::FileList, "&List...\tShift+L", O::ActivePanel, "DisableMenuCommandList", nullptr, A},
    {cmd::FileStamp, "Stam&p...\tShift+P", O::MainWindow, "DisableMenuCommandStamp", nullptr, R},
    {cmd::ClipName, "&Name\tCtrl+Shift+N", O::ActivePanel, "DisableMenuCommandCopyToClipboard", nullptr, A},
    {cmd::ClipPath, "&Path\tCtrl+Shift+P", O::ActivePanel, "DisableMenuCommandCopyToClipboard", nullptr, A},
    {cmd::ClipNameAlias, "N&ame Alias\tCtrl+Shift+Alt+N", O::ActivePanel, "DisableMenuCommandCopyToClipboard", nullptr, A},
    {cmd::ClipPathAlias, "Pa&th Alias\tCtrl+Shift+Alt+P", O::ActivePanel, "DisableMenuCommandCopyToClipboard", nullptr, A},
    {cmd::ClipTimeShortCreated, "&Created", O::ActivePanel, "DisableMenuCommandCopyToClipboard", nullptr, A},
    {cmd::ClipTimeShortModified, "&Modified", O::ActivePanel, "DisableMenuCommandCopyToClipboard", nullptr, A},
    {cmd::ClipTimeShortAccessed, "&Accessed", O::ActivePanel, "DisableMenuCommandCopyToClipboard", nullptr, A},
    {cmd::ClipTimeLongCreated, "&Created", O::ActivePanel, "DisableMenuCommandCopyToClipboard", nullptr, A},
    {cmd::ClipTimeLongModified, "&Modified", O::ActivePanel, "DisableMenuCommandCopyToClipboard", nullptr, A},
    {cmd::ClipTimeLongAccessed, "&Accessed", O::ActivePanel, "DisableMenuCommandCopyToClipboard", nullptr, A},
    {cmd::ClipColumnFirst, "Empty", O::ActivePanel, "DisableMenuCommandCopyToClipboard", nullptr, A},
    {cmd::Select, "&Select...\tShift+S", O::MainWindow, "DisableMenuCommandSelect", nullptr, A, true},
    {cmd::InvertSelection, "&Invert Selection\tShift+I", O::ActivePanel},
    {cmd::SelectAll, "Select &All\tCtrl+A", O::ActivePanel},
    {cmd::DeselectAll, "D&eselect All\tEsc", O::ActivePanel},

    // Prompt
    {cmd::PromptSwitchTo, "S&witch To\tShift+Esc", O::MainWindow, "DisableMenuPromptSwitchTo", nullptr, A},
    {cmd::PromptExecuteOrOpen, "E&xecute\tEnter", O::ActivePanel},
    {cmd::PromptClear, "&Clear\tCtrl+Del", O::MainWindow},
    {cmd::PromptInsertName, "Insert &Name\tCtrl+Ins", O::MainWindowToPanel},
    {cmd::PromptInsertPath, "Insert &Path\tShift+Ins", O::MainWindowToPanel},
    {cmd::PromptInsertNameAlias, "Insert Name &Alias\tCtrl+Alt+Ins", O::MainWindowToPanel},
    {cmd::PromptInsertPathAlias, "Insert Path A&lias\tShift+Alt+Ins", O::MainWindowToPanel},
    {cmd::PromptUndoInsert, "&Undo last Insert\tAlt+Del", O::MainWindow},

    // View
    {cmd::TabOpenNew, "&Open in New Tab\tCtrl+T", O::ActivePanel, "DisableMenuViewTabsOpenNewTab", nullptr, A},
    {cmd::TabDuplicate, "D&uplicate Current Tab\tCtrl+Alt+T", O::ActivePanel},
    {cmd::TabClose, "&Close Current Tab\tCtrl+F4", O::ActivePanel, "DisableMenuViewTabsCloseTab", nullptr, A},
    // The key is the one left of 1 (Ctrl+` gives 32880); the hint names it as it is printed.
    {cmd::TabNext, "Switch to &Next Tab\tCtrl+`", O::ActivePanel, "DisableMenuViewTabsSwitchToNextTab", nullptr, A},
    {cmd::TabPrevious, "Switch to &Previous Tab\tCtrl+Shift+`", O::ActivePanel, "DisableMenuViewTabsSwitchToPrevTab", nullptr, A},
    {cmd::TabsAlwaysShow, "&Always Show Tabs", O::MainWindow, "DisableMenuViewTabsAlwaysShowTabs", nullptr, A, true},
    {cmd::TabsToggle, "&Disable Tabs", O::MainWindow, "DisableMenuViewTabsToggleTabs", nullptr, A},
    {cmd::ToolbarShow, "Sho&w", O::MainWindow, "DisableMenuViewToolbarShow", nullptr, R, true},
    {cmd::ToolbarCustomize, "&Customize...", O::MainWindow, "DisableMenuViewToolbarCustomize", nullptr, A},
    {cmd::DrivebarShow, "Sho&w", O::MainWindow, "DisableMenuViewDrivebarShow", nullptr, R, true},
    {cmd::DrivebarRefresh, "&Refresh", O::MainWindow, "DisableMenuViewDrivebarReset", nullptr, R},
    {cmd::StatusbarShow, "Sho&w", O::MainWindow, "DisableMenuViewStatusbarShow", nullptr, R, true},
    {cmd::StatusbarIndicators, "&Indicators...", O::MainWindow, "DisableMenuViewStatusbarIndicators", nullptr, R},
    {cmd::FontSystem, "&System", O::MainWindow, "DisableMenuViewFontSystem", nullptr, R, true},
    {cmd::FontCustom, "&Custom...", O::MainWindow, "DisableMenuViewFontCustom", nullptr, R, true},
    {cmd::TextColorSystem, "&System", O::MainWindow, "DisableMenuViewTextColorSystem", nullptr, R, true},
    {cmd::TextColorCustom, "&Custom...", O::MainWindow, "DisableMenuViewTextColorCustom", nullptr, R, true},
    {cmd::BkgColorSystem, "&System", O::MainWindow, "DisableMenuViewBkgColorSystem", nullptr, R, true},
    {cmd::BkgColorCustom, "&Custom...", O::MainWindow, "DisableMenuViewBkgColorCustom", nullptr, R, true},
    {cmd::FullScreen, "F&ull Screen\tCtrl+S", O::MainWindow, "DisableMenuViewFullScreen", nullptr, R, true},
    {cmd::MaximizeRestore, "&Maximize/Restore\tCtrl+M", O::MainWindow},
    {cmd::Iconize, "Iconi&ze\tCtrl+Break", O::MainWindow, "DisableMenuViewIconize", nullptr, R},
    {cmd::RefreshAll, "&Refresh All\tF5", O::MainWindow, "DisableMenuViewRefreshAll", nullptr, R},
    {cmd::Options, "O&ptions...\tCtrl+P", O::Application, "DisableMenuViewOptions", nullptr, A},
    {cmd::ImportSettings, "I&mport Settings...", O::MainWindow, "DisableMenuToolsImportSettings", nullptr, A},
    {cmd::ExportSettings, "E&xport Settings...", O::MainWindow, "DisableMenuToolsExportSettings", nullptr, A},

    // Tools
    {cmd::QuickEditPreferred, "&Preferred Editor\tCtrl+Q", O::MainWindowToPanel, "DisableMenuQuickEdit", nullptr, A},
    {cmd::QuickEditAlternative, "&Alternative Editor\tCtrl+Shift+Q", O::MainWindowToPanel, "DisableMenuQuickEditAlt", nullptr, A},
    {cmd::QuickViewPreferred, "&Preferred Viewer\tCtrl+I", O::MainWindowToPanel, "DisableMenuQuickView", nullptr, A},
    {cmd::QuickViewAlternative, "&Alternative Viewer\tCtrl+Shift+I", O::MainWindowToPanel, "DisableMenuQuickViewAlt", nullptr, A},
    {cmd::QuickFindPreferred, "&Preferred Finder\tCtrl+F", O::ActivePanel, "DisableMenuQuickFind", "DisableMenuQuickFindAlt", A},
    {cmd::QuickFindAlternative, "&Alternative Finder\tCtrl+Shift+F", O::ActivePanel, "DisableMenuQuickFind", "DisableMenuQuickFindAlt", A},
    {cmd::CompareFilesPreferred, "Preferred File Comparer\tShift+E", O::MainWindow, "DisableMenuCompareFiles", "DisableMenuCompareFilesAlt", A},
    {cmd::CompareFilesAlternative, "Alternative File Comparer\tCtrl+Shift+E", O::MainWindow, "DisableMenuCompareFiles", "DisableMenuCompareFilesAlt", A},
    {cmd::CompareFoldersPreferred, "Preferred Folder Comparer\tShift+O", O::MainWindow, "DisableMenuCompareFolders", "DisableMenuCompareFoldersAlt", A},
    {cmd::CompareFoldersAlternative, "Alternative Folder Comparer\tCtrl+Shift+O", O::MainWindow, "DisableMenuCompareFolders", "DisableMenuCompareFoldersAlt", A},
    {cmd::SynchronizePreferred, "Preferred Synchronizer\tShift+Z", O::MainWindow, "DisableMenuSynchronizeFolders", "DisableMenuSynchronizeFoldersAlt", A},
    {cmd::SynchronizeAlternative, "Alternative Synchronizer\tCtrl+Shift+Z", O::MainWindow, "DisableMenuSynchronizeFolders", "DisableMenuSynchronizeFoldersAlt", A},
    {cmd::NewFolder, "&New Folder...\tCtrl+N", O::MainWindow, "DisableMenuToolsNewFolder", nullptr, A},
    {cmd::NewJunctionPoint, "New &Junction Point...\tShift+J", O::ActivePanel},
    {cmd::ResizeImages, "Resize &Images...\tCtrl+Alt+I", O::MainWindow},
    {cmd::FolderOptions, "Folder &Options", O::MainWindow, "DisableMenuToolsFolderOptions", nullptr, R},
    {cmd::EnableZipFolders, "Enable &Zip folders...", O::MainWindow, "DisableMenuToolsEnableZipFolders", nullptr, R, true},
    {cmd::CommandPromptWindow, "&Command prompt window", O::ActivePanel, "DisableMenuToolsCommandPromptWindow", nullptr, R},
    {cmd::RestartElevated, "&Restart Elevated/Restricted...", O::MainWindow, "DisableMenuToolsRestartElevated", "DisableMenuToolsRestartRestricted", R},
    {cmd::DiskUsage, "&Quarrion...", O::MainWindow},
    {cmd::MapNetworkDrive, "Map Net&work Drive...", O::MainWindow, "DisableMenuToolsMapNetworkDrive", nullptr, A},
    {cmd::DisconnectNetworkDrive, "Di&sconnect Network Drive...", O::MainWindow, "DisableMenuToolsDisconnectNetworkDrive", nullptr, A},

    // Panel
    {cmd::PanelNext, "Switch to opposite Panel\tTab", O::MainWindow, "DisableMenuPanelNext", nullptr, R},
    {cmd::PanelSwitchToFolders, "Switch to/from Folders\tShift+Tab", O::ActivePanel, "DisableMenuPanelSwitchToFolders", nullptr, R},
    {cmd::PanelFolderBar, "Show &Folder bar", O::ActivePanel, "DisableMenuPanelFolders", nullptr, R, true},
    {cmd::PanelToolbar, "Show &Toolbar", O::ActivePanel, "DisableMenuPanelToolbar", nullptr, R, true},
    {cmd::PanelDrivebar, "Show &Drive bar", O::ActivePanel, "DisableMenuViewDrivebarShow", nullptr, R, true},
    {cmd::PanelStatusbar, "Show &Status bar", O::ActivePanel, "DisableMenuPanelStatusbar", nullptr, R, true},
    {cmd::PanelCustomizeToolbar, "&Customize Panel Toolbar...", O::ActivePanel, "DisableMenuPanelCustomizeToolbar", nullptr, A},
    {cmd::PanelResetDrivebar, "R&eset Panel Drive bar", O::ActivePanel, "DisableMenuViewDrivebarReset", nullptr, R},
    {cmd::PanelStoreColumns, "Store colum&ns\tCtrl+Alt+U", O::ActivePanel},
    {cmd::PanelRestoreColumns, "Restore col&umns\tCtrl+U", O::ActivePanel},
    {cmd::PanelSetFilter, "Set Fi&lter...\tCtrl+L", O::MainWindow, "DisableMenuPanelSetFilter", nullptr, A},
    {cmd::PanelRemoveFilter, "Remove F&ilter\tCtrl+Alt+L", O::MainWindow, "DisableMenuPanelRemoveFilter", nullptr, A},
    // Maximizing asks the first policy; splitting asks the split direction's own policy.
    {cmd::PanelMaximizeSplit, "&Maximize/Split\tCtrl+Alt+M", O::MainWindow, "DisableMenuPanelMaximize", nullptr, R},
    {cmd::PanelSplitVertically, "Split &Vertically\tCtrl+Alt+V", O::MainWindow, "DisableMenuPanelSplitVertically", nullptr, R},
    {cmd::PanelSplitHorizontally, "Split &Horizontally\tCtrl+Alt+H", O::MainWindow, "DisableMenuPanelSplitHorizontally", nullptr, R},
    {cmd::PanelSwap, "S&wap panels\tCtrl+Alt+P", O::MainWindow, "DisableMenuPanelSwapPanels", nullptr, R},
    {cmd::PanelRefresh, "&Refresh\tCtrl+R", O::MainWindow, "DisableMenuPanelRefresh", nullptr, R},

    // Help
    {cmd::HelpUsersGuide, "User's &Guide", O::Framework, "DisableMenuHelpF1", nullptr, A},
    {cmd::HelpWelcome, "&Welcome", O::Application, "DisableMenuHelpWelcome", nullptr, A},
    {cmd::HelpTipOfTheDay, "Ti&p of the Day", O::Application, "DisableMenuHelpTipOfTheDay", nullptr, A},
    {cmd::HelpSystemInfo, "System &Information", O::Application, "DisableMenuHelpSystemInfo", nullptr, A},
    {cmd::UnhideMessages, "Un&hide messages...", O::MainWindow, "DisableMenuHelpUnhideMessages", nullptr, R},
    {cmd::HelpRateApp, "&Rate this app...", O::Application},
    {cmd::HelpCheckForUpdates, "&Check for updates...", O::Application, "DisableMenuHelpCheckForUpdates", nullptr, A},
    {cmd::HelpAbout, "&About Korvane...", O::Application, "DisableMenuHelpAbout", nullptr, A},

    // Keyboard-only and internal
    {cmd::OpenSelectionForced, nullptr, O::ActivePanel},
    {cmd::OpenSelection, nullptr, O::ActivePanel, "DisableMenuFolderSelected", nullptr, R},
    {cmd::PromptExecute, nullptr, O::MainWindow, "DisableMenuPromptExecute", nullptr, A},
    {cmd::PromptDeleteWord, nullptr, O::MainWindow},
    {cmd::PromptSelectPrevious, nullptr, O::MainWindow},
    {cmd::PromptSelectNext, nullptr, O::MainWindow},
    {cmd::FolderParentKey, nullptr, O::ActivePanel, "DisableMenuFolderParent", nullptr, R},
    {cmd::FolderRootOrDesktop, nullptr, O::ActivePanel, "DisableMenuFolderRoot", "DisableMenuFolderDesktop", R},
    {cmd::FolderDocuments, nullptr, O::ActivePanel, "DisableMenuFolderDocuments", nullptr, R},
    {cmd::FolderNetworkButton, nullptr, O::ActivePanel, "DisableMenuFolderNetwork", nullptr, R},
    {cmd::FolderComputerButton, nullptr, O::ActivePanel, "DisableMenuFolderComputer", nullptr, R},
    {cmd::HistoryPreviousList, nullptr, O::ActivePanel, "DisableMenuFolderHistory", nullptr, R},
    {cmd::HistoryNextList, nullptr, O::ActivePanel, "DisableMenuFolderHistory", nullptr, R},
    {cmd::DrivesMenu, nullptr, O::MainWindow, "DisableMenuFolderDrive", nullptr, R},
    {cmd::DrivesMenuFirst, nullptr, O::MainWindow, "DisableMenuFolderDrive", nullptr, R},
    {cmd::DrivesMenuSecond, nullptr, O::MainWindow, "DisableMenuFolderDrive", nullptr, R},
    {cmd::NetworkMenuFirst, nullptr, O::MainWindow, "DisableMenuFolderNetwork", nullptr, R},
    {cmd::NetworkMenuSecond, nullptr, O::MainWindow, "DisableMenuFolderNetwork", nullptr, R},
    {cmd::RefreshPassive, nullptr, O::MainWindow},
    {cmd::FavoritesAdd, nullptr, O::MainWindow, "DisableMenuFolderFavoritesAdd", nullptr, R},
    {cmd::FavoritesOrganize, nullptr, O::MainWindow, "DisableMenuFolderFavoritesOrganize", nullptr, R},
    {cmd::CtrlWindowsKey, nullptr, O::Application},
    {cmd::TabNextKey, nullptr, O::ActivePanel, "DisableMenuViewTabsSwitchToNextTab", nullptr, A},
    {cmd::TabPreviousKey, nullptr, O::ActivePanel, "DisableMenuViewTabsSwitchToPrevTab", nullptr, A},
    {cmd::ViewModeMenu, nullptr, O::ActivePanel},
    {cmd::ShellSelectAll, nullptr, O::ActivePanel},
    {cmd::DrivebarLabelsToggle, nullptr, O::MainWindow},
    {cmd::HelpContext, nullptr, O::Framework},
    {cmd::HelpIndex, nullptr, O::Framework, "DisableMenuHelpF1", nullptr, A},
    {cmd::TrayIconize, nullptr, O::MainWindow, "DisableMenuViewIconize", nullptr, R},
    {cmd::TrayRestore, nullptr, O::MainWindow},
    {cmd::TrayExit, nullptr, O::MainWindow},
};
// clang-format on

const QHash<int, const CommandDef *> &index()
{
    // Built once, on the first call, from every row of kCommands; the pointers stay valid for the
    // program's life because the table is a static array that never changes.
    static const QHash<int, const CommandDef *> idx = [] {
        // If an id appeared in two rows, insert would replace the earlier one, so the later row is
        // the one FindCommand returns.
        QHash<int, const CommandDef *> h;
        for (const CommandDef &c : kCommands)
            h.insert(c.id, &c);
        return h;
    }();
    return idx;
}

// The number whose text a dynamic item shows.
int textNumber(int id)
{
    // Every id inside the network items' range shares one string, the range's first; an id outside
    // all ranges keeps its own number.
    if (dyn::kNetworkItems.Contains(id))
        return dyn::kNetworkItems.first;
    // Column items are handled the same way, so each column item is prompted and tool-tipped with
    // the first column item's text.
    if (dyn::kColumnItems.Contains(id))
        return dyn::kColumnItems.first;
    return id;
}

} // namespace

// The rows in table order, the same order the table is written in, including keyboard-only rows
// whose text is nullptr.
std::span<const CommandDef> AllCommands()
{
    return kCommands;
}

const CommandDef *FindCommand(int id)
{
    // An id with no row gives nullptr, so callers must check before reading fields.
    return index().value(id, nullptr);
}

QString CommandPrompt(int id)
{
    // The resource string is fetched under the range-mapped number, so dynamic items reach a
    // string that exists for their range.
    const QString text = ResStr(textNumber(id));
    const qsizetype nl = text.indexOf(u'\n');
    // Keeps what precedes the first newline: "A\nB\nC" gives "A"; a string without a newline,
    // including an empty one, is returned whole.
    return nl < 0 ? text : text.left(nl);
}

QString CommandToolTip(int id)
{
    // A tool-bar button's string carries its customize text as a third part.
    const QStringList parts = ResStr(textNumber(id)).split(u'\n');
    // "A\nB\nC" gives "B"; a string with no newline splits into one part, so the whole string
    // serves as the tool tip, and an empty string gives an empty one.
    return parts.size() < 2 ? parts.value(0) : parts[1];
}

} // namespace korv
