#pragma once

#include "companion/hotkeyopts.h"
#include "companion/shell/mimeapps.h"
#include "settings/appopts.h"

namespace korv {

// What the Options dialog edits: copies of the application's records and of the hot-key record,
// and the desktop registration as found at opening. Nothing reaches the live records before OK.
struct OptsData
{
    AppOpts opts;
    MyHotKeyOpts hotKey;
    FolderRegistration reg;
};

} // namespace korv
