/*
 * Moves the Options dialog's values between the edited OptsData copy and each page's model. Most
 * check boxes are rows in constant tables, and each row binds a control id to one bit of one
 * record. The base Load and Store walk a page's table through record(). Each page model then adds
 * its own values (strings, numbers, choices) after calling the base. The models also hold the
 * enabling rules the widgets query by control id, and Startup validates its folder paths. Store
 * clamps or masks several numbers to the ranges the records take.
 */
#include "options/optspages.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace korv {

namespace {

using R = OptRec;

// Resolves a table row's OptRec to the sub-record that holds its bit. A value outside the enum
// falls back to the main application record.
BoolOpts &record(OptsData &d, OptRec rec)
{
    switch (rec) {
    case R::Settings:
        return d.opts;
    case R::Pane:
        return d.opts.pane();
    case R::Settings2:
        return d.opts.opts2();
    case R::Settings3:
        return d.opts.opts3();
    case R::Settings4:
        return d.opts.opts4();
    case R::HotKey:
        return d.hotKey;
    }
    return d.opts;
}

// Shares the mutable overload; the const_cast only selects the reference and nothing is written
// through it.
const BoolOpts &record(const OptsData &d, OptRec rec)
{
    return record(const_cast<OptsData &>(d), rec);
}

// Uses the "Options" context, the same one the QT_TRANSLATE_NOOP texts in the tables are marked
// with, so their translations are found at run time.
QString tr(const char *text)
{
    return QCoreApplication::translate("Options", text);
}

// Each row's id is both the key in the model's check map and the object name of the box the
// widgets build. For example, row 1198 becomes a box named "1198" bound to IconizeOnMinimize.
constexpr CheckDef kGeneralChecks[] = {
    {1198, QT_TRANSLATE_NOOP("Options", "When the &Minimize button is clicked"), R::Settings, AppOpts::IconizeOnMinimize},
    {1199, QT_TRANSLATE_NOOP("Options", "When the &Close button is clicked"), R::Settings, AppOpts::IconizeOnClose},
    {1484, QT_TRANSLATE_NOOP("Options", "&Delete files to Trash, if possible, without asking to confirm"), R::Settings,
     AppOpts::RecycleWithoutAsking},
};

// The last row is inverted: the box reads "Show ... messages" while the bit means the opposite, so
// a set NoConnectionMessages bit shows the box unchecked.
constexpr CheckDef kStartupChecks[] = {
    {1370, QT_TRANSLATE_NOOP("Options", "Navigate to these folders when starting Korvane:"), R::Settings,
     AppOpts::OpenStartupFolders},
    {1375, QT_TRANSLATE_NOOP("Options", "Start main window: "), R::Settings, AppOpts::StartInStartupWnd},
    {1131, QT_TRANSLATE_NOOP("Options", "&Show 'Splash screen'"), R::Settings, AppOpts::ShowSplash},
    {1401, QT_TRANSLATE_NOOP("Options", "Show Re-establishing/Closing Connections messages "), R::Settings,
     AppOpts::NoConnectionMessages, true},
};

// The order here is the order PanelsPage lays the boxes out in.
constexpr CheckDef kPanelChecks[] = {
    {1073, QT_TRANSLATE_NOOP("Options", "&Single click activation"), R::Pane, PaneOpts::OneClickActivate},
    {1074, QT_TRANSLATE_NOOP("Options", "Underline \"&hot\" items"), R::Pane, PaneOpts::UnderlineHot},
    {1075, QT_TRANSLATE_NOOP("Options", "Underline \"&cold\" items"), R::Pane, PaneOpts::UnderlineCold},
    {1076, QT_TRANSLATE_NOOP("Options", "&Track selection"), R::Pane, PaneOpts::TrackSelect},
    {1077, QT_TRANSLATE_NOOP("Options", "Select full &row"), R::Pane, PaneOpts::FullRowSelect},
    {1078, QT_TRANSLATE_NOOP("Options", "Show \"&info-tips\""), R::Pane, PaneOpts::InfoTips},
    {1079, QT_TRANSLATE_NOOP("Options", "Show &gridlines"), R::Pane, PaneOpts::GridLines},
    {1107, QT_TRANSLATE_NOOP("Options", "Allow &quick rename"), R::Pane, PaneOpts::QuickRename},
    {1382, QT_TRANSLATE_NOOP("Options", "Autoresize folder &bars"), R::Settings, AppOpts::NoAutoResizeFolderBars, true},
    {1343, QT_TRANSLATE_NOOP("Options", "Autoresi&ze primary columns"), R::Pane, PaneOpts::AutoSizeColumns},
    {1389, QT_TRANSLATE_NOOP("Options", "Underline subf&olders in the panel title"), R::Pane,
     PaneOpts::UnderlineTitleFolders},
    {1351, QT_TRANSLATE_NOOP("Options", "Invoke &Jump when panel title is double-clicked"), R::Settings2,
     AppOpts2::DblClickTitleJumps},
    {1443, QT_TRANSLATE_NOOP("Options", "Invo&ke Go to Parent when empty space is double-clicked"), R::Settings3,
     AppOpts3::DblClickEmptyGoesUp},
    {1348, QT_TRANSLATE_NOOP("Options", "Refresh &panels after each file operation"), R::Pane,
     PaneOpts::RefreshBothAfterFileOp},
};

constexpr CheckDef kHotKeyChecks[] = {
    {1283, QT_TRANSLATE_NOOP("Options", "Create a \"h&ot key\" to start Korvane:"), R::HotKey, MyHotKeyOpts::Enabled},
    {1286, QT_TRANSLATE_NOOP("Options", "&Prompt to choose between Korvane and the folder's default application"),
     R::HotKey, MyHotKeyOpts::AskFirst},
    {1388, QT_TRANSLATE_NOOP("Options", "Use the CTRL+SUPER keys to:"), R::Settings3, AppOpts3::CtrlWinKeysAction},
};

constexpr CheckDef kMiscChecks[] = {
    {1484, QT_TRANSLATE_NOOP("Options", "Show \"&flat\" icon images on the toolbars"), R::Settings, AppOpts::ToolbarNotFlat,
     true},
    {1305, QT_TRANSLATE_NOOP("Options", "Show &active folder in title bar"), R::Settings3, AppOpts3::ShowActiveFolderInTitle},
    {1132, QT_TRANSLATE_NOOP("Options", "Show &network source for network folders in title bar"), R::Pane,
     PaneOpts::UncPathInTitle},
    {1369, QT_TRANSLATE_NOOP("Options", "Add &keyboard shortcuts to the History and Favorites menus"), R::Settings3,
     AppOpts3::HistoryMenuShortcuts},
    {1304, QT_TRANSLATE_NOOP("Options", "Add Korvane &submenu to the context menu"), R::Settings3, AppOpts3::NoShellSubmenu,
     true},
    {1130, QT_TRANSLATE_NOOP("Options", "Use the alternative &function-key layout (F4 to F10)"), R::Settings,
     AppOpts::AltKeyLayout},
    {1384, QT_TRANSLATE_NOOP("Options", "Show &Zip folders in Folder bars (requires restarting Korvane)"), R::Settings3,
     AppOpts3::NoZipFoldersInFolderBars, true},
    {1385, QT_TRANSLATE_NOOP("Options", "Show hidden s&ymbolic links (requires restarting Korvane)"), R::Settings3,
     AppOpts3::ShowHiddenSymlinks},
    {1156, QT_TRANSLATE_NOOP("Options", "&Clear the folder's history lists on exit"), R::Settings2,
     AppOpts2::ClearHistoryOnExit},
    {1080, QT_TRANSLATE_NOOP("Options", "Confirm E&xit"), R::Settings, AppOpts::ConfirmExit},
};

// Which record bits hold each tool's choice and confirmations.
struct ToolBits
{
    // The record that holds the external flag and the two ask flags. The numeric limits are read
    // from the main record.
    OptRec rec;
    int external;
    // -1 marks a tool without confirmations; Load and Store test `askMany` alone to skip all four.
    int askMany = -1;
    int manyValue = -1;
    int askLarge = -1;
    int largeValue = -1;
};
// Indexed like ToolName: editor, viewer, finder, file comparer, folder comparer, synchronizer.
constexpr ToolBits kToolBits[ToolsModel::kToolCount] = {
    {R::Settings, AppOpts::QuickEditorExternal, AppOpts::QEAskManyFiles, AppOpts::QEConfirmManyFiles,
     AppOpts::QEAskLargeFile, AppOpts::QEConfirmLargeFile},
    {R::Settings4, AppOpts4::QuickViewerExternal, AppOpts4::QVAskManyFiles, AppOpts::QVConfirmManyFiles,
     AppOpts4::QVAskLargeFile, AppOpts::QVConfirmLargeFile},
    {R::Settings4, AppOpts4::QuickFinderExternal},
    {R::Settings4, AppOpts4::FileComparerExternal},
    {R::Settings4, AppOpts4::FolderComparerExternal},
    {R::Settings4, AppOpts4::SynchronizerExternal},
};

} // namespace

// Example: with the bit set and `inverted` true, the box loads unchecked (true != true is false).
void OptsPageModel::Load(const OptsData &data)
{
    for (const CheckDef &c : Checks())
        m_checks[c.id] = record(data, c.rec).IsOn(c.bit) != c.inverted;
}

void OptsPageModel::Store(OptsData &data) const
{
    // Check() returns false for an id never loaded, so every table row writes a definite bit.
    for (const CheckDef &c : Checks())
        record(data, c.rec).Set(BoolOpts::Mask(c.bit), Check(c.id) != c.inverted);
}

// General

QString GeneralModel::Caption() const
{
    return tr("General");
}

std::span<const CheckDef> GeneralModel::Checks() const
{
    return kGeneralChecks;
}

// The two registration choices live in the check map next to the table boxes, so Check and
// SetCheck serve them too. Their values come from `reg`, not from a record bit.
void GeneralModel::Load(const OptsData &data)
{
    OptsPageModel::Load(data);
    m_checks[OpenFolders] = data.reg.opensFolders;
    m_checks[OpenWith] = data.reg.openWith;
}

void GeneralModel::Store(OptsData &data) const
{
    OptsPageModel::Store(data);
    data.reg.opensFolders = Check(OpenFolders);
    data.reg.openWith = Check(OpenWith);
}

// Startup

QString StartupModel::Caption() const
{
    return tr("Startup");
}

std::span<const CheckDef> StartupModel::Checks() const
{
    return kStartupChecks;
}

void StartupModel::Load(const OptsData &data)
{
    OptsPageModel::Load(data);
    const AppOpts &o = data.opts;
    // Remembered from the record only at loading.
    m_askedBefore = !o.IsOn(AppOpts::DontAskAnotherInstance);
    // A clear DontAskAnotherInstance bit means Prompt. Otherwise UseExistingWindow picks between
    // the other two radios.
    instanceChoice = m_askedBefore ? Prompt : o.IsOn(AppOpts::UseExistingWindow) ? ExistingWindow : NewWindow;
    folders = {o.Str(AppOpts::StartupFolder1), o.Str(AppOpts::StartupFolder2)};
    // The record's 1-based number becomes a list index: 0 and 1 give index 0, 2 gives 1, and 3 or
    // more give 2.
    startWindow = int(qBound<quint32>(1, o.Num(AppOpts::StartupWnd), 3)) - 1;
}

void StartupModel::Store(OptsData &data) const
{
    OptsPageModel::Store(data);
    AppOpts &o = data.opts;
    // Any choice other than Prompt turns the question off.
    o.Set(BoolOpts::Mask(AppOpts::DontAskAnotherInstance), instanceChoice != Prompt);
    // Asking keeps the choice the dialog preselects next time.
    if (instanceChoice != Prompt)
        o.Set(BoolOpts::Mask(AppOpts::UseExistingWindow), instanceChoice == ExistingWindow);
    o.SetStr(AppOpts::StartupFolder1, folders[0]);
    o.SetStr(AppOpts::StartupFolder2, folders[1]);
    // The stored value keeps a number the list does not show (none is stored as 1 by the record).
    if (quint32(startWindow + 1) != qBound<quint32>(1, o.Num(AppOpts::StartupWnd), 3))
        o.SetNum(AppOpts::StartupWnd, quint32(startWindow + 1));
    // Runs after the base Store, so an empty pair of folders clears the Navigate bit even if its
    // box is checked.
    if (folders[0].isEmpty() && folders[1].isEmpty())
        o.Set(BoolOpts::Mask(AppOpts::OpenStartupFolders), false);
}

// Returns the id of the first folder box (Folder1 before Folder2) whose text is not an existing
// directory. Empty boxes always pass.
int StartupModel::Validate() const
{
    const int boxes[2] = {Folder1, Folder2};
    for (int i = 0; i < 2; ++i) {
        if (!folders[size_t(i)].isEmpty() && !QFileInfo(folders[size_t(i)]).isDir())
            return boxes[i];
    }
    return 0;
}

// Navigate and StartWnd are table boxes, so their Check values follow the user's clicks.
bool StartupModel::IsEnabled(int id) const
{
    switch (id) {
    case Folder1:
    case Folder2:
    case Browse1:
    case Browse2:
        return Check(Navigate);
    case StartWndList:
        return Check(StartWnd);
    default:
        return true;
    }
}

// Panels

QString PanelsModel::Caption() const
{
    return tr("Panels");
}

std::span<const CheckDef> PanelsModel::Checks() const
{
    return kPanelChecks;
}

void PanelsModel::Load(const OptsData &data)
{
    OptsPageModel::Load(data);
    // The mask of pane bits the record offers; IsEnabled gates the first seven pane boxes on it.
    m_offered = data.opts.pane().OfferedBits();
    histSize = data.opts.Num(AppOpts::MRVF_HistSize);
}

void PanelsModel::Store(OptsData &data) const
{
    OptsPageModel::Store(data);
    // Example: a box value of 0 is stored as 1, and 500 is stored as 100.
    data.opts.SetNum(AppOpts::MRVF_HistSize, qBound<quint32>(1, histSize, 100));
}

// Only the table ids from SingleClick to 1079 (the seven boxes up to gridlines) depend on the
// offered mask. Every other id is enabled.
bool PanelsModel::IsEnabled(int id) const
{
    for (const CheckDef &c : kPanelChecks) {
        if (c.id == id && id >= SingleClick && id <= 1079)
            return m_offered & BoolOpts::Mask(c.bit);
    }
    return true;
}

// Only switching an underline box on while single-click activation is off needs the question;
// switching one off never does.
bool PanelsModel::NeedsSingleClick(int id, bool on) const
{
    return on && (id == UnderlineHot || id == UnderlineCold) && !Check(SingleClick);
}

void PanelsModel::ResolveSingleClick(int id, bool yes)
{
    if (yes) {
        SetCheck(SingleClick, true);
        SetCheck(id, true);
    } else {
        SetCheck(id, false);
    }
}

// Tools

QString ToolsModel::Caption() const
{
    return tr("Tools");
}

QString ToolsModel::ToolName(int tool)
{
    static const char *const names[kToolCount] = {
        QT_TRANSLATE_NOOP("Options", "Quick Editor"),    QT_TRANSLATE_NOOP("Options", "Quick Viewer"),
        QT_TRANSLATE_NOOP("Options", "Quick Finder"),    QT_TRANSLATE_NOOP("Options", "File Comparer"),
        QT_TRANSLATE_NOOP("Options", "Folder Comparer"), QT_TRANSLATE_NOOP("Options", "Synchronizer"),
    };
    // An out-of-range index names the nearest tool: -1 gives "Quick Editor" and 9 gives
    // "Synchronizer".
    return tr(names[qBound(0, tool, kToolCount - 1)]);
}

void ToolsModel::Load(const OptsData &data)
{
    const quint32 sel = data.opts.Num(AppOpts::SelTool);
    // A stored number of 6 or more shows the first tool.
    selected = sel < quint32(kToolCount) ? int(sel) : 0;
    for (int t = 0; t < kToolCount; ++t) {
        const ToolBits &b = kToolBits[t];
        const BoolOpts &r = record(data, b.rec);
        ToolValues &v = tools[size_t(t)];
        v.external = r.IsOn(b.external);
        // Only the editor and the viewer get the ask flags and limits. The other tools keep the
        // ToolValues defaults.
        if (b.askMany >= 0) {
            v.askMany = r.IsOn(b.askMany);
            v.manyFiles = data.opts.Num(b.manyValue);
            v.askLarge = r.IsOn(b.askLarge);
            v.largeKB = data.opts.Num(b.largeValue);
        }
    }
}

void ToolsModel::Store(OptsData &data) const
{
    // A value the page could not show (SelTool out of range) is only replaced by a real choice.
    if (quint32(selected) != data.opts.Num(AppOpts::SelTool) && !(selected == 0 && data.opts.Num(AppOpts::SelTool) >= quint32(kToolCount)))
        data.opts.SetNum(AppOpts::SelTool, quint32(selected));
    for (int t = 0; t < kToolCount; ++t) {
        const ToolBits &b = kToolBits[t];
        BoolOpts &r = record(data, b.rec);
        const ToolValues &v = tools[size_t(t)];
        // Written for every tool, so all six external choices come from the model.
        r.Set(BoolOpts::Mask(b.external), v.external);
        if (b.askMany >= 0) {
            r.Set(BoolOpts::Mask(b.askMany), v.askMany);
            data.opts.SetNum(b.manyValue, v.manyFiles);
            r.Set(BoolOpts::Mask(b.askLarge), v.askLarge);
            data.opts.SetNum(b.largeValue, v.largeKB);
        }
    }
}

// Hot key

QString HotKeyModel::Caption() const
{
    return tr("Hot Key");
}

std::span<const CheckDef> HotKeyModel::Checks() const
{
    return kHotKeyChecks;
}

void HotKeyModel::Load(const OptsData &data)
{
    OptsPageModel::Load(data);
    custom = data.hotKey.IsOn(MyHotKeyOpts::CustomKey);
    keysym = data.hotKey.Num(MyHotKeyOpts::Key);
    modifiers = data.hotKey.Num(MyHotKeyOpts::Modifiers);
    escAction = int(data.opts.opts2().Num(AppOpts2::EscKeyAction));
}

void HotKeyModel::Store(OptsData &data) const
{
    OptsPageModel::Store(data);
    data.hotKey.Set(BoolOpts::Mask(MyHotKeyOpts::CustomKey), custom);
    // Only the low 16 bits are kept for the key and the modifiers; the page refuses keysyms above
    // 0xFFFF.
    data.hotKey.SetNum(MyHotKeyOpts::Key, keysym & 0xFFFFu);
    data.hotKey.SetNum(MyHotKeyOpts::Modifiers, modifiers & 0xFFFFu);
    // The action list has three entries, so other values are stored as 0 or 2.
    data.opts.opts2().SetNum(AppOpts2::EscKeyAction, quint32(qBound(0, escAction, 2)));
}

// Ask is offered only with the SUPER+E key, and the key box only with a custom key. Both also need
// the Create box checked.
bool HotKeyModel::IsEnabled(int id) const
{
    switch (id) {
    case SuperE:
    case CustomKey:
        return Check(Create);
    case Ask:
        return Check(Create) && !custom;
    case KeyBox:
        return Check(Create) && custom;
    case EscAction:
        return Check(CtrlSuper);
    default:
        return true;
    }
}

// Misc

QString MiscModel::Caption() const
{
    return tr("Misc");
}

std::span<const CheckDef> MiscModel::Checks() const
{
    return kMiscChecks;
}

void MiscModel::Load(const OptsData &data)
{
    OptsPageModel::Load(data);
    const AppOpts3 &o3 = data.opts.opts3();
    // The right-drop menu is stored as a "No" bit, so it is inverted both here and in Store.
    dnd.protocol = int(data.opts.opts2().Num(AppOpts2::DragAndDrop));
    dnd.menuOnLeftDrop = o3.IsOn(AppOpts3::DropMenuOnLeftDrop);
    dnd.menuOnRightDrop = !o3.IsOn(AppOpts3::NoDropMenuOnRightDrop);
    dnd.moveAcrossDrives = o3.IsOn(AppOpts3::DropMovesAcrossDrives);
}

void MiscModel::Store(OptsData &data) const
{
    OptsPageModel::Store(data);
    AppOpts3 &o3 = data.opts.opts3();
    // The protocol is clamped to the three choices, 0 to 2.
    data.opts.opts2().SetNum(AppOpts2::DragAndDrop, quint32(qBound(0, dnd.protocol, 2)));
    o3.Set(BoolOpts::Mask(AppOpts3::DropMenuOnLeftDrop), dnd.menuOnLeftDrop);
    o3.Set(BoolOpts::Mask(AppOpts3::NoDropMenuOnRightDrop), !dnd.menuOnRightDrop);
    o3.Set(BoolOpts::Mask(AppOpts3::DropMovesAcrossDrives), dnd.moveAcrossDrives);
}

// Every id other than these two is enabled.
bool MiscModel::IsEnabled(int id) const
{
    if (id == UncInTitle)
        return Check(ActiveFolderInTitle);
    // There are no zip folders to show in the folder bars on this system.
    return id != ZipFolders;
}

} // namespace korv
