/*
 * Runs the panel's command prompt command: it checks the policy, builds the terminal command for
 * the panel's current path and starts it through the replaceable runner. Any failure text is shown
 * in an error message box. Tests can swap the runner with SetRunner, so no process is started.
 */
#include "panel/terminalpart.h"

#include "companion/msgbox.h"
#include "companion/shell/launch.h"
#include "companion/shell/terminal.h"
#include "mainframe/commands.h"
#include "panel/viewframe.h"

#include <QGuiApplication>

namespace korv {

TerminalPart::TerminalPart(ViewFrame &panel) : PanelPart(panel), m_runner(&RunProcess) {}

bool TerminalPart::OnCommand(int id)
{
    if (id != cmd::CommandPromptWindow)
        return false;
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    // Elevated only when both Ctrl and Shift are held; Ctrl alone or Shift alone gives a normal
    // terminal.
    OpenTerminal((held & (Qt::ControlModifier | Qt::ShiftModifier)) == (Qt::ControlModifier | Qt::ShiftModifier));
    return true;
}

bool TerminalPart::OnUpdateCommand(int id, CmdState &)
{
    return id == cmd::CommandPromptWindow;
}

bool TerminalPart::OpenTerminal(bool elevated)
{
    if (Panel().PolicyOn("DisableMenuToolsCommandPromptWindow"))
        return false;
    // A virtual folder has no path; the terminal then starts in the home folder.
    QString error;
    const std::optional<ProcessCommand> command = TerminalCommand(Panel().CurrentPath(), elevated, &error);
    if (command)
        error = m_runner(command->program, command->args, command->workDir);
    // Success is an empty error text, from TerminalCommand or from the runner.
    if (error.isEmpty())
        return true;
    Msg(&Panel(), error, MB_OK | MB_ICONERROR);
    return false;
}

} // namespace korv
