/*
 * Handles the panel's List command. It is refused by policy, by a missing view or by a missing
 * main frame, but is still reported as handled. Otherwise it loads the saved list options, runs
 * the List dialog, and stores the options only when the dialog is accepted.
 */
#include "fileops/listpart.h"

#include "fileops/dlglist.h"
#include "fileops/fileops.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "panel/viewframe.h"
#include "settings/listopts.h"

namespace korv {

ListPanelPart::ListPanelPart(ViewFrame &panel, FileOps &ops)
    : PanelPart(panel)
    , m_ops(ops)
{
}

bool ListPanelPart::OnCommand(int id)
{
    if (id != cmd::FileList)
        return false;
    ViewFrame &panel = Panel();
    // Returning true even when the command is blocked keeps it from falling through to other
    // handlers.
    if (panel.PolicyOn("DisableMenuCommandList") || !panel.HasView() || !m_ops.MainFrame())
        return true;
    ListOpts opts;
    opts.Load();
    DlgList dlg(m_ops.Frame(), opts, panel.View(), m_ops.MainFrame());
    // A runner set through SetRunner replaces the modal exec, so tests can decide the dialog's
    // result.
    if ((m_run ? m_run(dlg) : dlg.exec()) == QDialog::Accepted)
        opts.Store();
    return true;
}

bool ListPanelPart::OnUpdateCommand(int id, CmdState &state)
{
    if (id != cmd::FileList)
        return false;
    state.enabled = Panel().HasView();
    return true;
}

} // namespace korv
