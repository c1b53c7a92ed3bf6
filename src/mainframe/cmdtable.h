#pragma once

#include <QString>
#include <span>

namespace korv {

// Which object's handler carries a command out.
enum class CmdOwner : quint8 {
    MainWindow,
    ActivePanel,
    MainWindowToPanel, // the main window checks and forwards to the active panel
    Application,
    Framework,         // the window's default behaviour (Exit, help)
};

// When a command's policy is asked (the policies are enforced for some commands only once the main
// window has finished its initialisation, so that start-up can restore its own state).
enum class PolicyWhen : quint8 { Always, Ready };

// One command, declared once. Menus, key tables and tool bars take their numbers from here; the
// status-bar prompt and the tool tip are the string table's text of the same number.
struct CommandDef
{
    int id = 0;
    // The item's text in menu 100, with the key hint after '\t'; null for keyboard-only commands.
    const char *menuText = nullptr;
    CmdOwner owner = CmdOwner::MainWindow;
    // The policy that switches the command off, or null. Commands governed by "the tool that runs"
    // name the internal tool's policy here and the external one in `policyAlt`; commands whose
    // policy follows the state they change name both variants the same way.
    const char *policy = nullptr;
    const char *policyAlt = nullptr;
    PolicyWhen when = PolicyWhen::Always;
    // Shown with a check mark while its state is on.
    bool checkable = false;
};

std::span<const CommandDef> AllCommands();
// The command's declaration, or null for numbers that are not fixed commands.
const CommandDef *FindCommand(int id);

// The status-bar prompt of a command: the string-table text before "\n". Dynamic ranges share one
// text (network objects 38900..38999 use 38900's, column items 39300..39399 use 39300's).
QString CommandPrompt(int id);
// The tool tip: the part after the first "\n" (up to a second one), or the prompt when there is none.
QString CommandToolTip(int id);

} // namespace korv
