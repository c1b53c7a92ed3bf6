/*
 * Rebuilds the target chain from the router's slots on every call and walks it in order: Execute
 * stops at the first target whose OnCommand returns true, Update at the first whose
 * OnUpdateCommand does.
 */
#include "mainframe/router.h"

namespace korv {

QList<CmdTarget *> CommandRouter::Chain() const
{
    QList<CmdTarget *> chain;
    // Null targets are dropped and an object already in the chain is not added again, so it is
    // asked once, at its earlier place.
    auto add = [&chain](CmdTarget *t) {
        if (t && !chain.contains(t))
            chain.append(t);
    };
    if (m_prompt)
        add(m_prompt());
    if (m_panel)
        add(m_panel());
    if (m_tools) {
        for (CmdTarget *t : m_tools())
            add(t);
    }
    add(m_frame);
    add(m_app);
    return chain;
}

bool CommandRouter::Execute(int id) const
{
    for (CmdTarget *t : Chain()) {
        if (t->OnCommand(id))
            return true;
    }
    return false;
}

CmdState CommandRouter::Update(int id, bool *handled) const
{
    for (CmdTarget *t : Chain()) {
        // A fresh state for each target, so a target that declines leaves no changes for the next.
        CmdState state;
        if (t->OnUpdateCommand(id, state)) {
            if (handled)
                *handled = true;
            return state;
        }
    }
    if (handled)
        *handled = false;
    CmdState none;
    none.enabled = false;
    return none;
}

} // namespace korv
