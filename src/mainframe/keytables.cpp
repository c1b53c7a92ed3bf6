/*
 * Turns Qt key events into command numbers through fixed tables that pair a key code and an exact
 * Shift/Ctrl/Alt state with a command. FromEvent first reduces a QKeyEvent to a KeyStroke.
 * Translate then tries the alternative-layout table when asked, and falls back to the table that
 * TableInForce picks from the focus context. Each lookup is a linear scan of the span that Entries
 * returns. ShellKeyPolicy stands apart: it names the policy that governs a stroke passed on to the
 * panel's view.
 */
#include "mainframe/keytables.h"

#include "mainframe/commands.h"

#include <QKeyEvent>

namespace korv::keys {

namespace {

// Shorthand for the combined modifier states used in the tables: Ctrl|Shift is 3, Ctrl|Alt is 6,
// Alt|Shift is 5 and all three are 7.
constexpr quint8 CS = Ctrl | Shift;
constexpr quint8 CA = Ctrl | Alt;
constexpr quint8 AS = Alt | Shift;
constexpr quint8 CAS = Ctrl | Alt | Shift;

// clang-format off
constexpr Accel kMain[] = {
    // Folder
    {Qt::Key_Backspace, AS, cmd::FolderComputer},
    {Qt::Key_Backspace, Shift, cmd::FolderDesktop},
    {Qt::Key_Backspace, None, cmd::FolderParentKey},
    {Qt::Key_Backspace, Ctrl, cmd::FolderParentKey},
    {Qt::Key_Backspace, Alt, cmd::FolderRootOrDesktop},
    {Qt::Key_Equal, Alt, cmd::FolderMatch},
    {Qt::Key_Left, Alt, cmd::FolderPrevious},
    {Qt::Key_Right, Alt, cmd::FolderNext},
    {Qt::Key_O, Ctrl, cmd::FolderFavorites},
    {Qt::Key_H, Ctrl, cmd::FolderHistory},
    {Qt::Key_G, Ctrl, cmd::FolderGoto},
    {Qt::Key_J, Ctrl, cmd::FolderJump},
    {Qt::Key_D, Alt, cmd::FolderJump},
    {Qt::Key_W, Ctrl, cmd::FolderNetwork},
    {Qt::Key_Left, CS, cmd::HistoryPreviousList},
    {Qt::Key_Right, CS, cmd::HistoryNextList},
    {Qt::Key_D, Ctrl, cmd::DrivesMenu},
    {Qt::Key_F1, Alt, cmd::DrivesMenuFirst},
    {Qt::Key_F2, Alt, cmd::DrivesMenuSecond},
    {Qt::Key_F1, Ctrl, cmd::NetworkMenuFirst},
    {Qt::Key_F2, Ctrl, cmd::NetworkMenuSecond},
    {Qt::Key_F, Shift, cmd::FavoritesAdd},
    // Command
    {Qt::Key_C, Shift, cmd::FileCopy},
    {Qt::Key_M, Shift, cmd::FileMove},
    {Qt::Key_R, Shift, cmd::FileRename},
    {Qt::Key_D, Shift, cmd::FileDelete},
    {Qt::Key_D, CS, cmd::FileDelete},
    {Qt::Key_Delete, CS, cmd::FileDelete},
    {Qt::Key_T, Shift, cmd::FileSplit},
    {Qt::Key_G, Shift, cmd::FileMerge},
    {Qt::Key_L, Shift, cmd::FileList},
    {Qt::Key_P, Shift, cmd::FileStamp},
    {Qt::Key_N, CS, cmd::ClipName},
    {Qt::Key_P, CS, cmd::ClipPath},
    {Qt::Key_N, CAS, cmd::ClipNameAlias},
    {Qt::Key_P, CAS, cmd::ClipPathAlias},
    {Qt::Key_S, Shift, cmd::Select},
    {Qt::Key_I, Shift, cmd::InvertSelection},
    {Qt::Key_Escape, None, cmd::DeselectAll},
    // Prompt
    {Qt::Key_Escape, Shift, cmd::PromptSwitchTo},
    {Qt::Key_Return, None, cmd::PromptExecuteOrOpen},
    {Qt::Key_Return, CS, cmd::OpenSelectionForced},
    {Qt::Key_Delete, Ctrl, cmd::PromptClear},
    {Qt::Key_Insert, Ctrl, cmd::PromptInsertName},
    {Qt::Key_Insert, Shift, cmd::PromptInsertPath},
    {Qt::Key_Insert, CA, cmd::PromptInsertNameAlias},
    {Qt::Key_Insert, AS, cmd::PromptInsertPathAlias},
    {Qt::Key_Delete, Alt, cmd::PromptUndoInsert},
    // View
    {Qt::Key_T, Ctrl, cmd::TabOpenNew},
    {Qt::Key_T, CA, cmd::TabDuplicate},
    {Qt::Key_F4, Ctrl, cmd::TabClose},
    {Qt::Key_QuoteLeft, Ctrl, cmd::TabNextKey},
    {Qt::Key_QuoteLeft, CS, cmd::TabPreviousKey},
    {Qt::Key_S, Ctrl, cmd::FullScreen},
    {Qt::Key_M, Ctrl, cmd::MaximizeRestore},
    {Qt::Key_Pause, Ctrl, cmd::Iconize},
    {Qt::Key_F5, None, cmd::RefreshAll},
    {Qt::Key_F5, Shift, cmd::RefreshPassive},
    {Qt::Key_P, Ctrl, cmd::Options},
    // Tools
    {Qt::Key_Q, Ctrl, cmd::QuickEditPreferred},
    {Qt::Key_Q, CS, cmd::QuickEditAlternative},
    {Qt::Key_I, Ctrl, cmd::QuickViewPreferred},
    {Qt::Key_I, CS, cmd::QuickViewAlternative},
    {Qt::Key_F, Ctrl, cmd::QuickFindPreferred},
    {Qt::Key_F, CS, cmd::QuickFindAlternative},
    {Qt::Key_E, Shift, cmd::CompareFilesPreferred},
    {Qt::Key_E, CS, cmd::CompareFilesAlternative},
    {Qt::Key_O, Shift, cmd::CompareFoldersPreferred},
    {Qt::Key_O, CS, cmd::CompareFoldersAlternative},
    {Qt::Key_Z, Shift, cmd::SynchronizePreferred},
    {Qt::Key_Z, CS, cmd::SynchronizeAlternative},
    {Qt::Key_N, Ctrl, cmd::NewFolder},
    {Qt::Key_J, Shift, cmd::NewJunctionPoint},
    {Qt::Key_I, CA, cmd::ResizeImages},
    // Panel
    {Qt::Key_Tab, None, cmd::PanelNext},
    {Qt::Key_F6, None, cmd::PanelNext},
    {Qt::Key_Tab, Shift, cmd::PanelSwitchToFolders},
    {Qt::Key_U, CA, cmd::PanelStoreColumns},
    {Qt::Key_U, Ctrl, cmd::PanelRestoreColumns},
    {Qt::Key_L, Ctrl, cmd::PanelSetFilter},
    {Qt::Key_L, CA, cmd::PanelRemoveFilter},
    {Qt::Key_M, CA, cmd::PanelMaximizeSplit},
    {Qt::Key_V, CA, cmd::PanelSplitVertically},
    {Qt::Key_H, CA, cmd::PanelSplitHorizontally},
    {Qt::Key_P, CA, cmd::PanelSwap},
    {Qt::Key_R, Ctrl, cmd::PanelRefresh},
    // Help and the rest
    {Qt::Key_F1, None, cmd::HelpUsersGuide},
    {Qt::Key_F1, Shift, cmd::HelpContext},
    {Qt::Key_Meta, Ctrl, cmd::CtrlWindowsKey},
};

// While the prompt has the focus: the keys that edit text are left to it.
constexpr Accel kPrompt[] = {
    {Qt::Key_Escape, None, cmd::PromptSwitchTo},
    {Qt::Key_Escape, Shift, cmd::PromptSwitchTo},
    {Qt::Key_Return, None, cmd::PromptExecute},
    {Qt::Key_Return, CS, cmd::PromptExecute},
    {Qt::Key_Backspace, Ctrl, cmd::PromptDeleteWord},
    {Qt::Key_Tab, None, cmd::PanelNext},
    {Qt::Key_Tab, Ctrl, cmd::PanelNext},
    {Qt::Key_Tab, Shift, cmd::PanelNext},
    {Qt::Key_Tab, CS, cmd::PanelNext},
    {Qt::Key_F6, None, cmd::PanelNext},
    // The menu gives Ctrl+M to Maximize/Restore; the prompt follows the menu, so one key does not
    // mean two things depending on where the focus is.
    {Qt::Key_M, Ctrl, cmd::MaximizeRestore},
    {Qt::Key_Up, Ctrl, cmd::PromptSelectPrevious},
    {Qt::Key_Down, Ctrl, cmd::PromptSelectNext},
    {Qt::Key_F1, None, cmd::HelpUsersGuide},
    {Qt::Key_F5, None, cmd::RefreshAll},
    {Qt::Key_D, Ctrl, cmd::DrivesMenu},
    {Qt::Key_F, Ctrl, cmd::QuickFindPreferred},
    {Qt::Key_G, Ctrl, cmd::FolderGoto},
    {Qt::Key_H, Ctrl, cmd::FolderHistory},
    {Qt::Key_N, Ctrl, cmd::NewFolder},
    {Qt::Key_O, Ctrl, cmd::FolderFavorites},
    {Qt::Key_Q, Ctrl, cmd::QuickEditPreferred},
    {Qt::Key_R, Ctrl, cmd::PanelRefresh},
    {Qt::Key_S, Ctrl, cmd::FullScreen},
    {Qt::Key_F1, Alt, cmd::DrivesMenuFirst},
    {Qt::Key_F2, Alt, cmd::DrivesMenuSecond},
    {Qt::Key_F1, Ctrl, cmd::NetworkMenuFirst},
    {Qt::Key_F2, Ctrl, cmd::NetworkMenuSecond},
    {Qt::Key_F5, Shift, cmd::RefreshPassive},
    {Qt::Key_Equal, Alt, cmd::FolderMatch},
    {Qt::Key_Delete, Ctrl, cmd::PromptClear},
    {Qt::Key_Delete, Alt, cmd::PromptUndoInsert},
    {Qt::Key_Insert, Ctrl, cmd::PromptInsertName},
    {Qt::Key_Insert, Shift, cmd::PromptInsertPath},
    {Qt::Key_Insert, CA, cmd::PromptInsertNameAlias},
    {Qt::Key_Insert, AS, cmd::PromptInsertPathAlias},
};

// Only F1 is bound here, so in this context Translate gives a command for no other stroke unless
// the alternative layout maps it.
constexpr Accel kFolderTree[] = {
    {Qt::Key_F1, None, cmd::HelpUsersGuide},
};

// F1 and plain Tab are the only strokes bound while an in-place rename is focused; every other
// stroke finds no command unless the alternative layout maps it.
constexpr Accel kInPlaceEdit[] = {
    {Qt::Key_F1, None, cmd::HelpUsersGuide},
    {Qt::Key_Tab, None, cmd::InPlaceEditTab},
};

// TableInForce never returns QuickEdit, so Translate never reaches this table; it is reached only
// through Entries or Lookup with QuickEdit passed directly.
constexpr Accel kQuickEdit[] = {
    {Qt::Key_N, Ctrl, cmd::QENew},
    {Qt::Key_O, Ctrl, cmd::QEOpen},
    {Qt::Key_S, Ctrl, cmd::QESave},
    {Qt::Key_S, CA, cmd::QESaveAs},
    {Qt::Key_S, CS, cmd::QESaveAll},
    {Qt::Key_F, Ctrl, cmd::QEFind},
    {Qt::Key_F3, None, cmd::QEFindNext},
    {Qt::Key_F7, None, cmd::QEReplace},
    {Qt::Key_F7, Ctrl, cmd::QEReplaceAll},
    {Qt::Key_X, Ctrl, cmd::QECut},
    {Qt::Key_C, Ctrl, cmd::QECopy},
    {Qt::Key_V, Ctrl, cmd::QEPaste},
    {Qt::Key_Z, Ctrl, cmd::QEUndo},
    {Qt::Key_A, Ctrl, cmd::QESelectAll},
    {Qt::Key_T, Ctrl, cmd::QEFontToggle},
    {Qt::Key_P, Ctrl, cmd::QEOptions},
    {Qt::Key_F1, None, cmd::QEHelp},
    {Qt::Key_Escape, None, cmd::QEEscape},
    {Qt::Key_M, Ctrl, cmd::QEMaximize},
};

// Translate tries this table before the one in force, so a stroke found here hides the same stroke
// elsewhere: plain F5 gives FileCopy instead of RefreshAll, even while the prompt is focused.
constexpr Accel kAltLayout[] = {
    {Qt::Key_F4, None, cmd::QuickEditPreferred},
    {Qt::Key_F5, None, cmd::FileCopy},
    {Qt::Key_F6, None, cmd::FileMove},
    {Qt::Key_F7, None, cmd::NewFolder},
    {Qt::Key_F8, None, cmd::FileDelete},
    {Qt::Key_F10, None, cmd::AppExit},
    {Qt::Key_F7, Alt, cmd::QuickFindPreferred},
    {Qt::Key_F8, Alt, cmd::FolderHistory},
    {Qt::Key_Backslash, Ctrl, cmd::FolderRoot},
};

// Several strokes share one command: Up, Left and MediaPrevious all give IVPrevious. Like
// QuickEdit, this table is reached only by its number, never through TableInForce.
constexpr Accel kImageView[] = {
    {Qt::Key_Space, None, cmd::IVRunPause},
    {Qt::Key_MediaTogglePlayPause, None, cmd::IVRunPause},
    {Qt::Key_MediaPlay, None, cmd::IVRunPause},
    {Qt::Key_MediaPause, None, cmd::IVRunPause},
    {Qt::Key_MediaStop, None, cmd::IVStop},
    {Qt::Key_Up, None, cmd::IVPrevious},
    {Qt::Key_Left, None, cmd::IVPrevious},
    {Qt::Key_MediaPrevious, None, cmd::IVPrevious},
    {Qt::Key_Down, None, cmd::IVNext},
    {Qt::Key_Right, None, cmd::IVNext},
    {Qt::Key_MediaNext, None, cmd::IVNext},
    {Qt::Key_Home, None, cmd::IVFirst},
    {Qt::Key_PageUp, None, cmd::IVFirst},
    {Qt::Key_End, None, cmd::IVLast},
    {Qt::Key_PageDown, None, cmd::IVLast},
    {Qt::Key_Right, Ctrl, cmd::IVRotateCW},
    {Qt::Key_Left, Ctrl, cmd::IVRotateCCW},
    {Qt::Key_Return, Ctrl, cmd::IVSaveRotated},
    {Qt::Key_Delete, None, cmd::IVDelete},
    {Qt::Key_Delete, Ctrl, cmd::IVDelete},
    {Qt::Key_S, Ctrl, cmd::IVFullScreen},
    {Qt::Key_P, Ctrl, cmd::IVOptions},
    {Qt::Key_F1, None, cmd::IVHelp},
    {Qt::Key_Escape, None, cmd::IVClose},
};

// Every entry maps to ShellKeyMarker, so this table only records which strokes are marked; what
// happens to them is decided elsewhere.
constexpr Accel kShellKeys[] = {
    {Qt::Key_Delete, None, cmd::ShellKeyMarker},
    {Qt::Key_Delete, Shift, cmd::ShellKeyMarker},
    {Qt::Key_Return, Alt, cmd::ShellKeyMarker},
};
// clang-format on

// X11 and Wayland report Ctrl+Pause as the Break keysym, which has no Qt key of its own.
constexpr quint32 kXkbBreak = 0xff6b;

} // namespace

// Only Shift, Ctrl and Alt are carried over; other modifiers such as Meta are dropped, so Meta+S
// reaches the tables as plain S with mods None.
KeyStroke FromEvent(const QKeyEvent &event)
{
    KeyStroke k;
    k.key = event.key();
    const Qt::KeyboardModifiers m = event.modifiers();
    if (m & Qt::ShiftModifier)
        k.mods |= Shift;
    if (m & Qt::ControlModifier)
        k.mods |= Ctrl;
    if (m & Qt::AltModifier)
        k.mods |= Alt;

    switch (k.key) {
    case Qt::Key_Enter:
        k.key = Qt::Key_Return;
        break;
    // Shift is OR-ed in whether or not the event already carried it, so Shift+Tab always ends as
    // {Tab, Shift} and matches the PanelSwitchToFolders entry.
    case Qt::Key_Backtab:
        k.key = Qt::Key_Tab;
        k.mods |= Shift;
        break;
    // Only with Shift held: Ctrl+Shift+` arriving as ~ with mods 3 becomes {QuoteLeft,
    // Ctrl|Shift}, which gives TabPreviousKey. A ~ without Shift stays as it is.
    case Qt::Key_AsciiTilde:
        if (k.mods & Shift)
            k.key = Qt::Key_QuoteLeft;
        break;
    // Both Super keys become Meta, so {Meta, Ctrl} gives CtrlWindowsKey for either one.
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        k.key = Qt::Key_Meta;
        break;
    // A modifier key pressed on its own is compared without its own flag: a bare Shift press gives
    // {Key_Shift, None}, and Ctrl then Shift gives {Key_Shift, Ctrl}.
    case Qt::Key_Shift:
        k.mods &= quint8(~Shift);
        break;
    case Qt::Key_Control:
        k.mods &= quint8(~Ctrl);
        break;
    case Qt::Key_Alt:
        k.mods &= quint8(~Alt);
        break;
    // Break carries no Qt key, so the native keysym is checked and the stroke becomes Pause with
    // the held modifiers kept. Ctrl+Break therefore matches {Pause, Ctrl}, which is Iconize.
    case 0:
    case Qt::Key_unknown:
        if (event.nativeVirtualKey() == kXkbBreak)
            k.key = Qt::Key_Pause;
        break;
    default:
        break;
    }
    return k;
}

// The spans view static arrays, so they stay valid for the whole run. The table numbers are not
// contiguous, and any number not listed gives an empty span, which Lookup reads as no match.
std::span<const Accel> Entries(int table)
{
    switch (table) {
    case Main:
        return kMain;
    case Prompt:
        return kPrompt;
    case FolderTree:
        return kFolderTree;
    case AltLayout:
        return kAltLayout;
    case ShellKeys:
        return kShellKeys;
    case InPlaceEdit:
        return kInPlaceEdit;
    case QuickEdit:
        return kQuickEdit;
    case ImageView:
        return kImageView;
    default:
        return {};
    }
}

// The first exact match wins, and the modifier state must be equal, not merely contained.
// Ctrl+Shift+T has mods 3, which matches neither {T, Ctrl} (2) nor {T, Ctrl|Alt} (6), so it yields
// nullopt.
std::optional<int> Lookup(int table, KeyStroke key)
{
    for (const Accel &a : Entries(table)) {
        if (a.key == key.key && a.mods == key.mods)
            return a.command;
    }
    return std::nullopt;
}

// Normal falls through to Main. So does any value outside the enumerators, since the switch only
// breaks or returns.
int TableInForce(KeyContext context)
{
    switch (context) {
    case KeyContext::Prompt:
        return Prompt;
    case KeyContext::FolderTree:
        return FolderTree;
    case KeyContext::InPlaceEdit:
        return InPlaceEdit;
    case KeyContext::Normal:
        break;
    }
    return Main;
}

// A miss in AltLayout falls back to the context's table, so the alternative layout only adds or
// overrides strokes and never removes one.
std::optional<int> Translate(KeyStroke key, KeyContext context, bool altLayout)
{
    if (altLayout) {
        if (std::optional<int> c = Lookup(AltLayout, key))
            return c;
    }
    return Lookup(TableInForce(context), key);
}

const char *ShellKeyPolicy(KeyStroke key)
{
    // With exactly Ctrl held, only C, V, X and Z name a policy. Every other Ctrl stroke returns
    // null here, Ctrl+Delete included, without reaching the checks below.
    if (key.mods == Ctrl) {
        switch (key.key) {
        case Qt::Key_C:
            return "DisableShellCopy";
        case Qt::Key_V:
            return "DisableShellPaste";
        case Qt::Key_X:
            return "DisableShellCut";
        case Qt::Key_Z:
            return "DisableShellUndo";
        default:
            return nullptr;
        }
    }
    // Delete names the policy when neither Ctrl nor Shift is held, so plain Delete and Alt+Delete
    // do, while Shift+Delete and Ctrl+Shift+Delete return null.
    if (key.key == Qt::Key_Delete && !(key.mods & (Ctrl | Shift)))
        return "DisableShellDelete";
    if (key.key == Qt::Key_Return && key.mods == Alt)
        return "DisableShellProperties";
    return nullptr;
}

} // namespace korv::keys
