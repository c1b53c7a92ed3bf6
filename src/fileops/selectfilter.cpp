/*
 * Routes the main window's Select, Set Filter and Remove Filter commands. Select opens one
 * modeless window, tracked by a guarded pointer so a closed window reads as null. Set and Remove
 * Filter act on whichever panel is active when the command runs. Each filter change queues a panel
 * refresh on the main frame.
 */
#include "fileops/selectfilter.h"

#include "fileops/dlgfilter.h"
#include "fileops/dlgselect.h"
#include "fileops/fileops.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"

#include <QLabel>
#include <QMetaObject>

namespace korv {

SelectFilterCmds::SelectFilterCmds(FileOps &ops)
    : m_ops(ops)
{
}

SelectFilterCmds::~SelectFilterCmds()
{
    // The guarded pointer is null if the window is already gone, and deleting null does nothing.
    delete m_select.data();
}

bool SelectFilterCmds::OnCommand(int id)
{
    switch (id) {
    case cmd::Select:
        openSelect();
        return true;
    case cmd::PanelSetFilter:
        // A command switched off by policy is still reported as handled, so nothing else runs it.
        if (!m_ops.PolicyOn("DisableMenuPanelSetFilter"))
            setFilter();
        return true;
    case cmd::PanelRemoveFilter:
        if (!m_ops.PolicyOn("DisableMenuPanelRemoveFilter"))
            removeFilter();
        return true;
    default:
        return false;
    }
}

bool SelectFilterCmds::OnUpdateCommand(int id, CmdState &state)
{
    switch (id) {
    case cmd::Select:
        // Select shows as checked while its window exists.
        state.checked = !m_select.isNull();
        return true;
    case cmd::PanelSetFilter:
    case cmd::PanelRemoveFilter: {
        const ViewFrame *panel = m_ops.ActivePanel();
        // Remove Filter is enabled only while the panel's filter is on; Set Filter needs only a
        // view.
        state.enabled = panel && panel->HasView() && (id == cmd::PanelSetFilter || panel->IsFilterOn());
        return true;
    }
    default:
        return false;
    }
}

void SelectFilterCmds::openSelect()
{
    // An open Select window is brought forward rather than making a second one.
    if (m_select) {
        m_select->show();
        m_select->raise();
        m_select->activateWindow();
        return;
    }
    if (m_ops.PolicyOn("DisableMenuCommandSelect") || !m_ops.MainFrame())
        return;
    // The window is given a function rather than a panel, so each call returns the panel active at
    // that moment.
    m_select = new DlgSelect(m_ops.Frame(), m_ops.AppOptions().opts2(), [this] { return m_ops.ActivePanel(); },
                             m_ops.MainFrame());
    m_select->show();
}

QPoint SelectFilterCmds::filterOrigin() const
{
    return m_ops.CommandOrigin(cmd::PanelSetFilter);
}

void SelectFilterCmds::setFilter()
{
    ViewFrame *panel = m_ops.ActivePanel();
    if (!panel || !panel->HasView())
        return;
    DlgFilter dlg(m_ops.MainFrame());
    ShellObjFilter &filter = panel->PanelFilter();
    dlg.SetFilter(filter.includeMasks().GetFilters(), filter.excludeMasks().GetFilters(), filter.GetFlag());
    dlg.adjustSize();
    // The dialog is centred on the panel when the pane option asks for it, and otherwise placed at
    // the command's origin.
    if (m_ops.AppOptions().pane().IsOn(PaneOpts::CenterDialogs)) {
        const QPoint centre = panel->mapToGlobal(panel->rect().center());
        dlg.move(centre - QPoint(dlg.width() / 2, dlg.height() / 2));
    } else {
        dlg.move(filterOrigin());
    }
    // A runner set through SetFilterRunner replaces the modal exec.
    const int result = m_runFilter ? m_runFilter(dlg) : dlg.exec();
    if (result == QDialog::Accepted) {
        // The flag is set before the masks, and isEmpty below is checked after both.
        filter.SetFlag(dlg.Flags());
        filter.SetFilters(dlg.Include(), dlg.Exclude());
        // An empty filter is no filter: the panel shows everything and Remove Filter has nothing
        // to remove.
        panel->SetFilterOn(!filter.isEmpty());
        // Queued, so the refresh runs after the current command handling has returned.
        if (CMainFrame *frame = m_ops.MainFrame())
            QMetaObject::invokeMethod(frame, [frame] { frame->RunCommand(cmd::PanelRefresh); }, Qt::QueuedConnection);
    }
    // FileOpRefresh runs whether or not the dialog was accepted.
    m_ops.FileOpRefresh();
}

void SelectFilterCmds::removeFilter()
{
    // Removing only switches the filter off; its masks stay for the next Set Filter.
    ViewFrame *panel = m_ops.ActivePanel();
    if (!panel || !panel->HasView())
        return;
    panel->SetFilterOn(false);
    if (CMainFrame *frame = m_ops.MainFrame())
        QMetaObject::invokeMethod(frame, [frame] { frame->RunCommand(cmd::PanelRefresh); }, Qt::QueuedConnection);
}

} // namespace korv
