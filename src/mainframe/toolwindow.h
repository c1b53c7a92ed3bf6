#pragma once

#include "mainframe/cmdtarget.h"

namespace korv {

// A top-level window of the program other than the main window (editor, image preview, quick
// find). Commands reach it after the active panel and before the main window; closing the main
// window asks it first.
class ToolWindow : public CmdTarget
{
public:
    enum class Kind { Editor, ImageView, QuickFind, Other };

    virtual Kind ToolKind() const = 0;
    // Whether the window may close now; an editor with unsaved text asks the user.
    virtual bool MayClose() = 0;
    // The settings were changed elsewhere (the Options dialog, another instance): an editor takes
    // its fonts again. Windows that show nothing of the settings ignore it.
    virtual void ApplySettings() {}
};

} // namespace korv
