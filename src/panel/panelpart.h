#pragma once

#include "mainframe/cmdtarget.h"

namespace korv {

class ViewFrame;

// A piece of the panel that brings its own commands (Go to Folder, view modes, the selection size,
// ...). The panel offers every command to its parts first, in the order they were added, and keeps
// them as long as itself; a part reaches the rest of the panel through `Panel()` and its signals.
class PanelPart : public CmdTarget
{
public:
    explicit PanelPart(ViewFrame &panel) : m_panel(panel) {}

    ViewFrame &Panel() const { return m_panel; }
    // The panel's deferred work, after its own.
    virtual void DeferredWork() {}
    // Settings changed (Refresh All): after the panel has applied its own.
    virtual void ApplySettings() {}

private:
    ViewFrame &m_panel;
};

} // namespace korv
