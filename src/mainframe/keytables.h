#pragma once

#include <QtGlobal>
#include <optional>
#include <span>

class QKeyEvent;

namespace korv::keys {

// Modifier state of a key table entry; an entry matches only the exact state.
enum Mod : quint8 { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };

// A key press reduced to what the tables compare: a Qt key code and the Shift/Ctrl/Alt state.
struct KeyStroke
{
    int key = 0;
    quint8 mods = None;
    bool operator==(const KeyStroke &) const = default;
};

struct Accel
{
    int key;
    quint8 mods;
    int command;
};

// The key tables, by their numbers.
enum Table : int {
    Main = 100,
    Prompt = 102,
    FolderTree = 103,     // folder tree focused, or the panel title edited for Jump
    AltLayout = 109,      // tried first while `Settings` bit 29 is on
    ShellKeys = 117,      // only marks the keys the shell-key policies look at
    InPlaceEdit = 119,
    QuickEdit = 115,     // an editor window, before its text box
    ImageView = 116,     // the image preview window, before its own keys
};

// Where the focus is, which decides the table in force.
enum class KeyContext { Normal, Prompt, FolderTree, InPlaceEdit };

// Reduces a key event: keypad Enter is Enter, Backtab is Shift+Tab, Shift+` arrives as ~ and is
// taken back to `, the Windows keys are one key, and the modifier that a modifier key itself sets
// is not counted.
KeyStroke FromEvent(const QKeyEvent &event);

std::span<const Accel> Entries(int table);
// The command of `key` in one table.
std::optional<int> Lookup(int table, KeyStroke key);
int TableInForce(KeyContext context);
// The command a key press gives: the alternative layout first (when on), then the table in force.
std::optional<int> Translate(KeyStroke key, KeyContext context, bool altLayout);

// The shell-key policy that governs `key` when it goes to the active panel's view, or null for a
// key no policy looks at (F2 among them: it must always reach the view, so a rename can start).
const char *ShellKeyPolicy(KeyStroke key);

} // namespace korv::keys
