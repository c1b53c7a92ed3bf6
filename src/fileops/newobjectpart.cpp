/*
 * Runs New Folder and New Junction Point in a panel's folder. When the folder tree has keyboard
 * focus, it first moves the panel to the tree's selected folder. New Folder posts its own MkDir
 * notice for the outermost folder made and remembers that folder; when the notice comes back, the
 * matching name is selected or queued for focus. Junction points are focused by name and the view
 * is refreshed.
 */
#include "fileops/newobjectpart.h"

#include "companion/shell/attributes.h"
#include "companion/shell/notifyhub.h"
#include "fileops/dlgjunction.h"
#include "fileops/dlgnewfolder.h"
#include "fileops/fileops.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "panel/foldertreepart.h"
#include "panel/viewframe.h"

#include <QApplication>
#include <QFile>

#include <sys/stat.h>

namespace korv {

NewObjectPart::NewObjectPart(ViewFrame &panel, FileOps &ops)
    : PanelPart(panel)
    , m_ops(&ops)
{
    // Notices are heard only when the view has a hub; without one, New Folder still works but
    // selects nothing.
    if (NotifyHub *hub = panel.View().notifyHub())
        connect(hub, &NotifyHub::notice, this, [this](quint32 event, const PIDL &first, const PIDL &) { onNotice(event, first); });
}

bool NewObjectPart::OnCommand(int id)
{
    if (id != cmd::NewJunctionPoint)
        return false;
    RunJunctionPoint();
    return true;
}

bool NewObjectPart::OnUpdateCommand(int id, CmdState &state)
{
    if (id != cmd::NewJunctionPoint)
        return false;
    // The command is enabled only in a file system folder; treeStep may still refuse it later.
    state.enabled = Panel().IsFileSystem();
    return true;
}

bool NewObjectPart::treeStep()
{
    FolderTreePart *tree = Panel().FindPart<FolderTreePart>();
    // Without a tree, or with focus outside it, there is nothing to move to and the command goes
    // on.
    if (!tree || !tree->HasTreeFocus())
        return true;
    const std::optional<PIDL> folder = tree->SelectedFolder();
    struct stat st;
    const QByteArray path = tree->SelectedPath();
    // The tree's selection must have both an item and a path that stat reports as a directory.
    if (!folder || path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        QApplication::beep();
        return false;
    }
    // The panel browses only when it is not already in that folder. A failed browse beeps and
    // stops the command.
    if (PIDL::CompareAbs(*folder, Panel().CurrentFolder()) != 0 && !Panel().BrowseTo(*folder)) {
        QApplication::beep();
        return false;
    }
    // Focus leaves the tree so that what follows acts in the panel.
    tree->SetTreeFocus(false);
    return true;
}

bool NewObjectPart::RunNewFolder(const QPoint &point)
{
    ViewFrame &panel = Panel();
    // treeStep comes before IsFileSystem because it may move the panel to another folder.
    if (!m_ops || !m_ops->MainFrame() || !treeStep() || !panel.IsFileSystem())
        return false;
    DlgNewFolder dlg(m_ops->Frame(), panel.CurrentPath(), panel.CurrentFolder().toNativePath(), panel.RootFolder(),
                     m_ops->MainFrame());
    dlg.SetPoint(point);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Our own notice selects the folder: it reaches the views at once, network mounts included,
    // where the kernel says nothing.
    m_pendingFolder = dlg.TopmostCreated();
    // The notice names the outermost new folder, which is what onNotice compares against.
    if (const std::optional<PIDL> made = PIDL::fromNativePath(m_pendingFolder)) {
        if (NotifyHub *hub = panel.View().notifyHub())
            hub->post(Shcne::MkDir, *made);
    }
    return true;
}

void NewObjectPart::onNotice(quint32 event, const PIDL &first)
{
    // Only the MkDir notice for the folder just made is acted on; anything else leaves the pending
    // folder in place.
    if (event != Shcne::MkDir || m_pendingFolder.isEmpty() || first.toNativePath() != m_pendingFolder)
        return;
    // exchange clears the pending folder, so a repeated notice does nothing.
    const QByteArray made = std::exchange(m_pendingFolder, {});
    const qsizetype slash = made.lastIndexOf('/');
    // The parent is compared with the panel's folder so nothing is selected if the panel has moved
    // on. For "/a", slash is 0 and the parent becomes "/".
    if (made.left(slash > 0 ? slash : 1) != Panel().CurrentFolder().toNativePath())
        return;
    const QString name = QFile::decodeName(made.mid(slash + 1));
    FolderView &view = Panel().View();
    // While the folder is being read again the row is not there yet; the reading focuses it.
    if (view.isListing() || !view.selectByName(name))
        view.setItemToFocus(name);
}

bool NewObjectPart::RunJunctionPoint()
{
    ViewFrame &panel = Panel();
    CMainFrame *frame = panel.MainFrame();
    if (!m_ops || !frame || !treeStep() || !panel.IsFileSystem())
        return false;
    auto *passive = qobject_cast<ViewFrame *>(frame->PassivePanel());
    // The passive panel's folder is offered as the target only when that panel is a file system
    // folder; otherwise the target is empty.
    const QByteArray target = passive && passive->IsFileSystem() ? passive->CurrentFolder().toNativePath() : QByteArray();
    QString name;
    if (!DoDlgJunctionPoint(frame, m_ops->Frame(), panel.CurrentFolder().toNativePath(), target, panel.RootFolder(),
                            &name))
        return false;
    // The junction's name is set as the item to focus before the refresh, so the reloaded list
    // focuses it.
    panel.SetItemToFocus(name);
    panel.RefreshView(false);
    return true;
}

} // namespace korv
