/*
 * Carries out the main window's file commands and the bookkeeping around them. OnCommand sends
 * Copy, Move, Rename, Delete, Split, Merge and Stamp to RunFileCommand, which opens the operation
 * dialog for file-system panels or the virtual dialog for Copy, Move and Delete elsewhere; New
 * Folder goes to the active panel's NewObjectPart, Undo is queued to the active panel as the
 * view's own Undo, and any other id goes to the select-filter commands. Operations started through
 * StartOperation return through Completed, which reports errors, keeps the rename counter, moves
 * the focus, reports synchronizations and left-out objects, and calls FileOpRefresh. The window is
 * reached only through the QPointer m_frame, which many entry points check for null first.
 */
#include "fileops/fileops.h"

#include "companion/fileop/syncrun.h"
#include "companion/msgbox.h"
#include "companion/visiblename.h"
#include "fileops/dlgfileop.h"
#include "fileops/dlgfileopvirtual.h"
#include "fileops/dlgselect.h"
#include "fileops/droppart.h"
#include "fileops/fileoppanelpart.h"
#include "fileops/fileopwork.h"
#include "fileops/listpart.h"
#include "fileops/newobjectpart.h"
#include "fileops/selectfilter.h"
#include "fileops/strids.h"
#include "mainframe/appservices.h"
#include "mainframe/cmdstatbar.h"
#include "mainframe/framebar.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "mainframe/runningops.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMetaObject>

namespace korv {

namespace {

// Message id shown by reportSync when a synchronization ran to its end.
constexpr int kMsgSyncComplete = 2002;

// The shell view's Undo, which the main window's Undo hands to the active panel.
constexpr int kViewUndo = 0x701B;

// RunFileCommand and the Undo case hand this name straight to PolicyOn; ids other than these file
// commands get null.
const char *policyOf(int id)
{
    switch (id) {
    case cmd::FileCopy: return "DisableMenuCommandCopy";
    case cmd::FileMove: return "DisableMenuCommandMove";
    case cmd::FileRename: return "DisableMenuCommandRename";
    case cmd::FileDelete: return "DisableMenuCommandDelete";
    case cmd::FileUndo: return "DisableMenuCommandUndo";
    case cmd::FileSplit: return "DisableMenuCommandSplit";
    case cmd::FileMerge: return "DisableMenuCommandMerge";
    case cmd::FileStamp: return "DisableMenuCommandStamp";
    default: return nullptr;
    }
}

// Shows the wait cursor while a dialog is being prepared.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { release(); }
    // Restores the cursor at most once, so releasing it before a dialog runs and destroying the
    // object later does not pop the override cursor twice.
    void release()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

} // namespace

// Rename, Split, Merge and Stamp have their own verbs; any other id, New Folder among them, falls
// to "manage".
QString FileOpVerb(int command)
{
    switch (command) {
    case cmd::FileCopy: return QStringLiteral("copy");
    case cmd::FileMove: return QStringLiteral("move");
    case cmd::FileRename: return QStringLiteral("rename");
    case cmd::FileDelete: return QStringLiteral("delete");
    case cmd::FileSplit: return QStringLiteral("split");
    case cmd::FileMerge: return QStringLiteral("merge");
    case cmd::FileStamp: return QStringLiteral("stamp");
    default: return QStringLiteral("manage");
    }
}

// The select-filter commands take every id that OnCommand and OnUpdateCommand do not handle
// themselves.
FileOps::FileOps()
    : m_selectFilter(std::make_unique<SelectFilterCmds>(*this))
{
}

FileOps::~FileOps() = default;

void FileOps::AttachPanel(ViewFrame &panel)
{
    panel.AddPart(std::make_unique<FileOpPanelPart>(panel, *this));
    panel.AddPart(std::make_unique<ListPanelPart>(panel, *this));
    panel.AddPart(std::make_unique<NewObjectPart>(panel, *this));
    panel.AddPart(std::make_unique<DropPart>(panel, *this));
}

QPoint FileOps::CommandOrigin(int id) const
{
    // Under the button that gave the command, when a tool bar gave it.
    if (m_frame) {
        for (FrameBar *bar : m_frame->findChildren<FrameBar *>()) {
            // The first bar serving this id that can give a point below its button wins; a bar
            // serving it without such a point is passed over.
            if (bar->Serving() == id) {
                if (const std::optional<QPoint> at = bar->BelowButton(id))
                    return *at;
            }
        }
    }
    // Else the panel's point: under its title bar, or its corner when the title is hidden.
    ViewFrame *active = ActivePanel();
    return active ? active->GetPopupPoint() : QPoint();
}

void FileOps::runNewFolder()
{
    ViewFrame *active = ActivePanel();
    // Nothing happens without a window, under the policy or without an active panel; the panels
    // are refreshed only when the part reports true.
    if (!m_frame || PolicyOn("DisableMenuToolsNewFolder") || !active)
        return;
    NewObjectPart *part = active->FindPart<NewObjectPart>();
    if (part && part->RunNewFolder(CommandOrigin(cmd::NewFolder)))
        FileOpRefresh();
}

void FileOps::SetMainFrame(CMainFrame *frame)
{
    m_frame = frame;
}

CMainFrame *FileOps::MainFrame() const
{
    return m_frame;
}

ViewFrame *FileOps::ActivePanel() const
{
    // qobject_cast gives null when the window's panel is not a ViewFrame, so callers need only the
    // null check.
    return m_frame ? qobject_cast<ViewFrame *>(m_frame->ActivePanel()) : nullptr;
}

ViewFrame *FileOps::PassivePanel() const
{
    return m_frame ? qobject_cast<ViewFrame *>(m_frame->PassivePanel()) : nullptr;
}

AppOpts &FileOps::AppOptions() const
{
    return m_frame->App().Opts();
}

FrameOpts &FileOps::Frame() const
{
    return m_frame->Opts();
}

const Policies &FileOps::GetPolicies() const
{
    return m_frame->App().GetPolicies();
}

bool FileOps::PolicyOn(const char *name) const
{
    // With no window no policy counts as on.
    return m_frame && m_frame->PolicyOn(name, true);
}

Qt::KeyboardModifiers FileOps::Modifiers() const
{
    // A probe, when set, replaces the live keyboard query.
    return m_modifiers ? m_modifiers() : QGuiApplication::queryKeyboardModifiers();
}

bool FileOps::OnCommand(int id)
{
    switch (id) {
    case cmd::FileCopy:
    case cmd::FileMove:
    case cmd::FileRename:
    case cmd::FileDelete:
    case cmd::FileSplit:
    case cmd::FileMerge:
    case cmd::FileStamp:
        RunFileCommand(id);
        return true;
    case cmd::NewFolder:
        runNewFolder();
        return true;
    case cmd::FileUndo:
        // The policy only stops the Undo from being sent; the command is reported handled either
        // way.
        if (!PolicyOn(policyOf(id))) {
            // The Undo goes to the panel as the view's own Undo, so the panel decides whose it is.
            QMetaObject::invokeMethod(this, [this] {
                if (ViewFrame *panel = ActivePanel())
                    panel->OnCommand(kViewUndo);
            }, Qt::QueuedConnection);
        }
        return true;
    default:
        return m_selectFilter->OnCommand(id);
    }
}

bool FileOps::OnUpdateCommand(int id, CmdState &state)
{
    switch (id) {
    case cmd::FileCopy:
    case cmd::FileMove:
    case cmd::FileDelete:
        return true;
    case cmd::FileRename:
    case cmd::FileSplit:
    case cmd::FileMerge:
    case cmd::FileStamp: {
        // Rename, Split, Merge, Stamp and New Folder are enabled only on a file-system panel.
        const ViewFrame *panel = ActivePanel();
        state.enabled = panel && panel->IsFileSystem();
        return true;
    }
    case cmd::NewFolder: {
        const ViewFrame *panel = ActivePanel();
        state.enabled = panel && panel->IsFileSystem();
        return true;
    }
    case cmd::FileUndo:
        // The views here keep no undo of their own: only a journalled rename can be undone.
        state.enabled = m_journal.HasFolder();
        return true;
    default:
        return m_selectFilter->OnUpdateCommand(id, state);
    }
}

void FileOps::RunFileCommand(int id)
{
    if (!m_frame || PolicyOn(policyOf(id)))
        return;
    ViewFrame *active = ActivePanel();
    if (!active || !active->HasView())
        return;
    // An empty selection gets message 1014 with the command's verb instead of a dialog.
    if (active->SelectedCount() == 0) {
        MsgFmt(m_frame, 1014, MB_OK | MB_ICONERROR, FileOpVerb(id));
        return;
    }
    // The wait cursor covers the preparation and is released just before any dialog runs, so the
    // user never sits at a modal dialog under it.
    WaitCursor wait;
    if (!active->IsFileSystem()) {
        // Outside the file system only Copy, Move and Delete run, through the virtual dialog; the
        // other commands do nothing there.
        if (id != cmd::FileCopy && id != cmd::FileMove && id != cmd::FileDelete)
            return;
        wait.release();
        runVirtual(id, *active);
        return;
    }
    const ShellDataObject selection = active->Selection(1);
    // With several objects the first one is selected and given the focus.
    if (selection.count() > 1)
        active->View().selectItem(QFile::decodeName(selection.at(0)->name()),
                                  FolderView::SelectSelect | FolderView::SelectFocused);

    FileOpSetup setup;
    setup.command = id;
    setup.selection = selection;
    setup.fromFolder = active->CurrentPath();
    // A rename stays in its own folder; other commands target the passive panel's folder only when
    // that panel is in the file system.
    if (id == cmd::FileRename) {
        setup.toFolder = setup.fromFolder;
    } else if (const ViewFrame *passive = PassivePanel(); passive && passive->IsFileSystem()) {
        setup.toFolder = passive->CurrentPath();
    }
    AppOpts &opts = AppOptions();
    // The Delete choices start from the saved options and are written back below only after an
    // accepted, non-silent Delete.
    setup.recycle = !opts.opts3().IsOn(AppOpts3::DeleteNoRecycle);
    setup.wipe = opts.opts3().IsOn(AppOpts3::DeleteWipe);
    setup.passes = int(opts.Num(AppOpts::SEMethod));

    // Prepare runs under the wait cursor; RunPrepared then shows the dialog.
    DlgFileOp dlg(*this, setup, m_frame);
    dlg.Prepare();
    wait.release();
    const int result = dlg.RunPrepared();
    if (result != QDialog::Accepted)
        return;
    if (id == cmd::FileDelete && !dlg.IsSilent()) {
        opts.opts3().Set(BoolOpts::Mask(AppOpts3::DeleteNoRecycle), !dlg.RecycleChecked());
        opts.opts3().Set(BoolOpts::Mask(AppOpts3::DeleteWipe), dlg.WipeChoice());
        opts.SetNum(AppOpts::SEMethod, quint32(dlg.Passes()));
    }
    updateStatusBar();
}

void FileOps::updateStatusBar()
{
    if (m_frame && m_frame->StatBar())
        m_frame->StatBar()->UpdateIndicators();
}

void FileOps::runVirtual(int id, ViewFrame &active)
{
    DlgFileOpVirtual dlg(*this, id, active, PassivePanel(), m_frame);
    if (dlg.exec() == QDialog::Accepted)
        updateStatusBar();
}

bool FileOps::RunJournalUndo(QWidget *owner)
{
    // An empty journal returns false without any message.
    if (!m_journal.HasFolder())
        return false;
    QStringList failures;
    {
        // The cursor scope ends before the failure message, which lists one failure per line.
        WaitCursor wait;
        m_journal.Undo(&failures);
    }
    if (!failures.isEmpty())
        MsgFmt(owner, IDS_UNDO_FAILED, MB_OK | MB_ICONERROR, failures.join(QLatin1Char('\n')));
    return true;
}

void FileOps::StartOperation(std::unique_ptr<FileOpData> request)
{
    // Without a window there is no running-operations list to start the work in, so the request is
    // dropped.
    if (!m_frame)
        return;
    m_frame->Operations().Start(std::make_unique<FileOpWork>(*this, std::move(request)));
}

void FileOps::Completed(FileOpData &request, const QString &shellText, const FileOpStats &stats)
{
    if (!m_frame)
        return;
    FrameOpts &frame = Frame();
    // The rename counter is stored only when the operation succeeded, produced a counter (not -1)
    // and RenameReuseStart is off.
    if (request.result != 0 && request.counter != -1 && !frame.IsOn(FrameOpts::RenameReuseStart))
        frame.SetNum(FrameOpts::RenAutoIncrement, quint32(request.counter));
    // An error report replaces the focus step; the synchronization and left-out messages below
    // still follow.
    if (request.result == 0 || request.error != FileOpErr::None) {
        ReportError(m_frame, request, shellText);
    } else if (!request.focusAfter.isEmpty()) {
        const QString name = QFile::decodeName(request.focusAfter);
        for (ViewFrame *panel : {ActivePanel(), PassivePanel()}) {
            // Only the panel whose view issued the request moves its focus; a null owner matches
            // no panel.
            if (!panel || !request.owner || &panel->View() != request.owner.data())
                continue;
            // The user may have gone on working in the panel: a selection made since keeps its
            // own follower.
            const QString follower = panel->SelectedCount() > 0 ? panel->View().nextUnselectedItem() : name;
            // Example: focusAfter is b.txt and the user has since selected a.txt, whose next
            // unselected item is c.txt; the names differ, so the focus stays. With no selection
            // the follower is b.txt itself and the focus is set.
            if (follower.compare(name, Qt::CaseInsensitive) == 0)
                panel->SetItemToFocus(name);
            break;
        }
    }
    if (request.operation == FileOp::Synchronize && request.sync)
        reportSync(request.sync->result);
    // Skipped and failed objects are counted together; a stopped operation gets no count.
    const qint64 leftOut = stats.skipped + stats.failed;
    if (leftOut > 0 && !stats.stopped
        && (request.operation == FileOp::Copy || request.operation == FileOp::Move)) {
        MsgFmt(m_frame, request.operation == FileOp::Copy ? IDS_FILEOP_NOT_COPIED : IDS_FILEOP_NOT_MOVED,
               MB_OK | MB_ICONWARNING, {MsgArg(leftOut)});
    }
    FileOpRefresh();
}

void FileOps::reportSync(const SyncRunResult &result)
{
    if (!result.changed.isEmpty()) {
        QStringList names;
        // At most 20 names are listed: 25 changed objects give 20 names, then "...", and the count
        // 25 in the message.
        for (const QByteArray &rel : result.changed.mid(0, 20))
            names.append(VisibleName(QFile::decodeName(rel)));
        if (result.changed.size() > names.size())
            names.append(QStringLiteral("..."));
        MsgFmt(m_frame, IDS_FILEOP_SYNC_CHANGED, MB_OK | MB_ICONWARNING,
               {MsgArg(qint64(result.changed.size())), MsgArg(names.join(QLatin1Char('\n')))});
    }
    // The completion message follows any list of changes and appears only when the run was not
    // stopped.
    if (!result.stopped)
        Msg(m_frame, kMsgSyncComplete, MB_OK | MB_ICONINFORMATION);
}

void FileOps::FileOpRefresh()
{
    if (!m_frame)
        return;
    const bool both = AppOptions().pane().IsOn(PaneOpts::RefreshBothAfterFileOp);
    for (ViewFrame *panel : {ActivePanel(), PassivePanel()}) {
        if (!panel)
            continue;
        // A panel with an item to focus after the operation lists again either way: that is
        // where the focus is put.
        const bool pending = !panel->ItemToFocus().isEmpty();
        // Example: with the option off and no pending item the panel is left alone; a pending item
        // refreshes it with false, the option alone with true. The window is redrawn in every
        // case.
        if (both || pending)
            panel->RefreshView(!pending);
    }
    m_frame->update();
}

void FileOps::ReportError(QWidget *owner, const FileOpData &request, const QString &shellText)
{
    // Formatted once for the cases that name a path; ShellError with no text, None and Silent show
    // nothing.
    const QString path = VisibleName(QFile::decodeName(request.errorPath));
    switch (request.error) {
    case FileOpErr::NothingToDo:
        Msg(owner, 2003, MB_OK | MB_ICONERROR);
        break;
    case FileOpErr::FolderOntoItself:
        MsgFmt(owner, 2005, MB_OK | MB_ICONERROR, request.verb, path);
        break;
    case FileOpErr::FolderIntoSubfolder:
        MsgFmt(owner, 2004, MB_OK | MB_ICONERROR, request.verb, path);
        break;
    case FileOpErr::OutOfMemory:
        Msg(owner, 2006, MB_OK | MB_ICONERROR);
        break;
    case FileOpErr::DestinationRefused:
        MsgFmt(owner, 2033, MB_OK | MB_ICONERROR, request.verb, path);
        break;
    case FileOpErr::ShellError:
        if (!shellText.isEmpty())
            Msg(owner, shellText, MB_OK | MB_ICONERROR);
        break;
    case FileOpErr::None:
    case FileOpErr::Silent:
        break;
    }
}

} // namespace korv
