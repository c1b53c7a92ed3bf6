/*
 * Maps the preferred and alternative tool commands to the tool they run, to whether the external
 * program runs, and to the policy that can forbid the run. It also gives each tool's
 * external-program settings. ResolveToolCommand scans a fixed table of the six tools, and the
 * caller passes in the ExternalPreferred answer read from the options.
 */
#include "mainframe/toolchoice.h"

#include "mainframe/commands.h"
#include "settings/appopts.h"

namespace korv {

namespace {

// One row per tool: its two command ids, the modifier that turns the preferred command into the
// other run, and the policies for the built-in and the external run.
struct ToolCommands
{
    Tool tool;
    int preferred;
    int alternative;
    Qt::KeyboardModifier flip;
    const char *policyInternal;
    const char *policyExternal;
};

// The quick tools are flipped with Shift, the comparers and the synchronizer with Ctrl (their own
// keys already use Shift).
constexpr ToolCommands kTools[] = {
    {Tool::QuickEdit, cmd::QuickEditPreferred, cmd::QuickEditAlternative, Qt::ShiftModifier, "DisableMenuQuickEdit",
     "DisableMenuQuickEditAlt"},
    {Tool::QuickView, cmd::QuickViewPreferred, cmd::QuickViewAlternative, Qt::ShiftModifier, "DisableMenuQuickView",
     "DisableMenuQuickViewAlt"},
    {Tool::QuickFind, cmd::QuickFindPreferred, cmd::QuickFindAlternative, Qt::ShiftModifier, "DisableMenuQuickFind",
     "DisableMenuQuickFindAlt"},
    {Tool::CompareFiles, cmd::CompareFilesPreferred, cmd::CompareFilesAlternative, Qt::ControlModifier,
     "DisableMenuCompareFiles", "DisableMenuCompareFilesAlt"},
    {Tool::CompareFolders, cmd::CompareFoldersPreferred, cmd::CompareFoldersAlternative, Qt::ControlModifier,
     "DisableMenuCompareFolders", "DisableMenuCompareFoldersAlt"},
    {Tool::Synchronize, cmd::SynchronizePreferred, cmd::SynchronizeAlternative, Qt::ControlModifier,
     "DisableMenuSynchronizeFolders", "DisableMenuSynchronizeFoldersAlt"},
};

} // namespace

bool ExternalPreferred(Tool tool, const AppOpts &opts)
{
    switch (tool) {
    case Tool::QuickEdit:
        return opts.IsOn(AppOpts::QuickEditorExternal);
    case Tool::QuickView:
        return opts.opts4().IsOn(AppOpts4::QuickViewerExternal);
    case Tool::QuickFind:
        return opts.opts4().IsOn(AppOpts4::QuickFinderExternal);
    case Tool::CompareFiles:
        return opts.opts4().IsOn(AppOpts4::FileComparerExternal);
    case Tool::CompareFolders:
        return opts.opts4().IsOn(AppOpts4::FolderComparerExternal);
    case Tool::Synchronize:
        return opts.opts4().IsOn(AppOpts4::SynchronizerExternal);
    }
    // Reached only for a value outside the six tools, which is then treated as built-in.
    return false;
}

ExternalToolConfig ExternalConfig(Tool tool)
{
    switch (tool) {
    case Tool::QuickEdit:
        return {AppOpts::QEPath, AppOpts::QEArgs, 0};
    case Tool::QuickView:
        return {AppOpts::QVPath, AppOpts::QVArgs, 0};
    case Tool::QuickFind:
        return {AppOpts::QFPath, AppOpts::QFArgs, 2089};
    case Tool::CompareFiles:
        return {AppOpts::ExtDiffPath, AppOpts::ExtDiffArgs, 2086};
    case Tool::CompareFolders:
        return {AppOpts::ExtComparePath, AppOpts::ExtCompareArgs, 2087};
    case Tool::Synchronize:
        return {AppOpts::ExtSyncPath, AppOpts::ExtSyncArgs, 2088};
    }
    return {};
}

std::optional<ToolRun> ResolveToolCommand(int commandId, bool externalPreferred, Qt::KeyboardModifiers modifiers)
{
    for (const ToolCommands &t : kTools) {
        if (commandId != t.preferred && commandId != t.alternative)
            continue;
        // The alternative command always runs the other tool. The modifier affects only the
        // preferred command, so Shift with the alternative command does not switch back.
        const bool alternative = commandId == t.alternative || (modifiers & t.flip);
        const bool external = alternative ? !externalPreferred : externalPreferred;
        // Example: Quick Edit, externalPreferred false, preferred command plus Shift. Here
        // external is true, yet the policy is DisableMenuQuickEdit, because for these two tools
        // the command picks the policy. Compare Files the same way with Ctrl gives
        // DisableMenuCompareFilesAlt.
        const bool byCommand = t.tool == Tool::QuickEdit || t.tool == Tool::QuickView;
        const char *policy = byCommand ? (commandId == t.alternative ? t.policyExternal : t.policyInternal)
                                       : (external ? t.policyExternal : t.policyInternal);
        return ToolRun{t.tool, external, policy};
    }
    return std::nullopt;
}

} // namespace korv
