#pragma once

#include <Qt>
#include <optional>

namespace korv {

class AppOpts;

// The six tools that can be the built-in one or an external program of the user's choice.
enum class Tool { QuickEdit, QuickView, QuickFind, CompareFiles, CompareFolders, Synchronize };

// What a preferred or alternative tool command runs.
struct ToolRun
{
    Tool tool;
    bool external;
    // The policy that switches this run off: for Quick Edit and Quick View the command's own (it
    // governs the command whichever tool it runs); for the others the tool's that runs.
    const char *policy;
};

// The external program's settings of a tool: value indexes in `AppOpts` and the bits of its flags.
struct ExternalToolConfig
{
    int pathValue;
    int argsValue;
    // The message that reports a program that cannot start; 0 where the tool's own Part reports it.
    int failMessage;
};

// Whether the user chose the external program as the preferred one for `tool`.
bool ExternalPreferred(Tool tool, const AppOpts &opts);
ExternalToolConfig ExternalConfig(Tool tool);

// The run that command `commandId` asks for: the preferred command runs the preferred tool and the
// alternative command the other one; holding Shift (the quick tools) or Ctrl (the comparers and the
// synchronizer) with the preferred command runs the other one as well. Nothing for commands that
// are not tool commands.
std::optional<ToolRun> ResolveToolCommand(int commandId, bool externalPreferred, Qt::KeyboardModifiers modifiers);

} // namespace korv
