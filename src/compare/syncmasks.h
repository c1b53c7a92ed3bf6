#pragma once

#include <QString>

#include <array>

namespace korv {

// The four masks of a synchronization: include files, exclude files, include subfolders,
// exclude subfolders.
using SyncMasks = std::array<QString, 4>;

// The line that shows the masks with a link on each (links 1 to 4) and the reset or undo link (9).
// The masks are the user's text: they are escaped, never taken as markup, and never cut.
QString SyncMaskLine(const SyncMasks &masks, bool haveSavedCopy);

// The reset link: with a saved copy, the masks come back from it and the copy is emptied;
// otherwise the masks go into the copy and are emptied.
void ResetOrUndoMasks(SyncMasks &masks, SyncMasks &saved);

inline bool AnyMask(const SyncMasks &m)
{
    return !m[0].isEmpty() || !m[1].isEmpty() || !m[2].isEmpty() || !m[3].isEmpty();
}

} // namespace korv
