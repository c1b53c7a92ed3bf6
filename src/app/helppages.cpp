/*
 * Maps help ids to page file names through two fixed tables searched in order, with the welcome
 * page as the fallback. HelpPageFor first applies a one-time override and then a one-step memory,
 * so that a generic main-window request after an editor or image-preview request shows that page
 * again. Both the override and the memory are held by the caller and passed by reference.
 */
#include "app/helppages.h"

#include "companion/htmlhelp.h"

namespace korv {

namespace {

struct HelpRow
{
    int id;
    const char *page;
};

constexpr HelpRow kPages[] = {
    {231, "users-guide_wnd-quick-find.htm"},
    {902, "users-guide_dlg-go-to-folder.htm"},
    {903, "users-guide_wnd-folder-tree.htm"},
    {904, "users-guide_dlg-select.htm"},
    {905, "users-guide_dlg-options.htm"},
    {906, "users-guide_dlg-options-general.htm"},
    {907, "users-guide_dlg-options-panels.htm"},
    {909, "users-guide_dlg-options-misc.htm"},
    {911, "users-guide_dlg-new-folder.htm"},
    {912, "users-guide_dlg-status-bar-indicators.htm"},
    {913, "users-guide_dlg-filter.htm"},
    {914, "users-guide_dlg-compare.htm"},
    {915, "users-guide_dlg-synchronize.htm"},
    {917, "users-guide_dlg-organize-favorites.htm"},
    {919, "users-guide_dlg-list.htm"},
    {924, "users-guide_wnd-quick-editor.htm"},
    {926, "users-guide_dlg-options-internal-quick-editor.htm"},
    {929, "users-guide_dlg-options-image-preview.htm"},
    {931, "users-guide_wnd-image-preview.htm"},
    {932, "users-guide_dlg-options-startup.htm"},
    {933, "users-guide_dlg-options-hot-key.htm"},
    {935, "users-guide_dlg-modify-favorite-item.htm"},
    {936, "users-guide_dlg-find-file-differences.htm"},
    {995, "users-guide_dlg-options-external-tool.htm"},
    {996, "users-guide_dlg-options-tools.htm"},
    {998, "users-guide_dlg-resize-images.htm"},
    {39401, "users-guide_dlg-copy.htm"},
    {39402, "users-guide_dlg-move.htm"},
    {39403, "users-guide_dlg-rename.htm"},
    {39404, "users-guide_dlg-delete.htm"},
    {39405, "users-guide_dlg-split.htm"},
    {39406, "users-guide_dlg-merge.htm"},
    {39407, "users-guide_dlg-stamp.htm"},
    {39451, "users-guide_dlg-customize-toolbar.htm"},
};
// Guards the table against an entry being added or dropped by mistake.
static_assert(std::size(kPages) == 34);

// The companion's own dialogs, and the pages of this build that have no number of their own.
constexpr HelpRow kCompanionPages[] = {
    {kHelpAnotherInstance, "users-guide_dlg-another-instance.htm"},
    {kHelpSystemInformation, "users-guide_dlg-system-information.htm"},
    {kHelpYesNoToAll, "users-guide_dlg-confirm-yes-no-to-all.htm"},
    {kHelpProgress, "users-guide_dlg-progress.htm"},
    {937, "users-guide_dlg-drag-and-drop.htm"},
    {1397, "users-guide_suggestions.htm"},
};

// Only these two ids are remembered for the generic request.
constexpr int kEditor = 924;
constexpr int kImagePreview = 931;

} // namespace

QString HelpPageOf(int id)
{
    // The first matching row wins; an id missing from both tables falls through to the welcome
    // page.
    for (const HelpRow &r : kPages) {
        if (r.id == id)
            return QLatin1String(r.page);
    }
    for (const HelpRow &r : kCompanionPages) {
        if (r.id == id)
            return QLatin1String(r.page);
    }
    return QLatin1String(kHelpWelcomePage);
}

QString HelpPageFor(int id, int &override, int &memory)
{
    // The override is used up by this call, and it counts as the request for the memory rule
    // below.
    if (override != 0) {
        id = override;
        override = 0;
    }
    // Trace: a request for 924 sets memory to 924 and returns the editor page; a following
    // kHelpMainWindow request sees previous 924 and returns the editor page again, while memory is
    // set anew from that request's id.
    const int previous = memory;
    memory = (id == kEditor || id == kImagePreview) ? id : 0;
    if (id == kHelpMainWindow && previous != 0)
        return HelpPageOf(previous);
    return HelpPageOf(id);
}

} // namespace korv
