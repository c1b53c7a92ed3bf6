#pragma once

#include "mainframe/cmdtarget.h"

#include <QList>
#include <functional>

namespace korv {


// Offers a command to the program's targets in a fixed order until one takes it: the command
// prompt (only while it has the focus), the active panel, the other top-level windows most recently
// activated first, the main window, the application. Enabling and checking follow the same order,
// and a command that no target takes is disabled.
class CommandRouter
{
public:
    using TargetFn = std::function<CmdTarget *()>;
    using TargetsFn = std::function<QList<CmdTarget *>()>;

    // Each slot is asked afresh for every command, because the active panel and the prompt's focus
    // change between commands. A slot that answers null is skipped.
    void SetPrompt(TargetFn promptWhileFocused) { m_prompt = std::move(promptWhileFocused); }
    void SetActivePanel(TargetFn panel) { m_panel = std::move(panel); }
    void SetToolWindows(TargetsFn mostRecentFirst) { m_tools = std::move(mostRecentFirst); }
    void SetMainWindow(CmdTarget *frame) { m_frame = frame; }
    void SetApplication(CmdTarget *app) { m_app = app; }

    // The targets in the order a command is offered to them now.
    QList<CmdTarget *> Chain() const;

    // Runs the command at the first target that takes it; false when none did.
    bool Execute(int id) const;
    // The state of the command as the first target that takes it says; disabled when none does.
    CmdState Update(int id, bool *handled = nullptr) const;

private:
    TargetFn m_prompt;
    TargetFn m_panel;
    TargetsFn m_tools;
    CmdTarget *m_frame = nullptr;
    CmdTarget *m_app = nullptr;
};

} // namespace korv
