/*
 * Connects a panel's folder view to the file-operation engine: the view's delete and paste signals
 * arrive in DeleteRequested and PasteRequested, and Ctrl+Z in the details or list view, like the
 * view's Undo command, runs the rename journal's undo through FileOps. A delete to the Trash of
 * the list's selection may be handed to the main window's Delete command; otherwise it is carried
 * out here by FileOp_DoWork, and the focus then moves on if the first deleted object is gone. A
 * paste is checked against the root-path policies and then started as a copy or move. Every
 * handler first checks that the FileOps object, held by a QPointer, still exists.
 */
#include "fileops/fileoppanelpart.h"

#include "companion/fileop/fileop.h"
#include "companion/fileop/fileservices.h"
#include "companion/fileop/trash.h"
#include "companion/policies.h"
#include "fileops/fileops.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"

#include <QAbstractItemView>
#include <QFile>
#include <QKeyEvent>
#include <QListView>
#include <QTreeView>

namespace korv {

// Both the details and the list view get this object as event filter, so Ctrl+Z is caught in
// whichever of them has the keyboard.
FileOpPanelPart::FileOpPanelPart(ViewFrame &panel, FileOps &ops)
    : PanelPart(panel)
    , m_ops(&ops)
{
    FolderView &view = panel.View();
    connect(&view, &FolderView::deleteRequested, this, &FileOpPanelPart::DeleteRequested);
    connect(&view, &FolderView::pasteRequested, this, &FileOpPanelPart::PasteRequested);
    view.detailsView()->installEventFilter(this);
    view.listView()->installEventFilter(this);
}

bool FileOpPanelPart::OnCommand(int id)
{
    // True only when the journal undo ran; with an empty journal RunJournalUndo returns false and
    // the command is reported as not handled.
    return id == kViewUndo && m_ops && m_ops->RunJournalUndo(&Panel());
}

bool FileOpPanelPart::OnUpdateCommand(int id, CmdState &state)
{
    if (id != kViewUndo || !m_ops)
        return false;
    // Enabled only while the rename journal holds a folder; the id is reported handled either way
    // once it matches.
    state.enabled = m_ops->Journal().HasFolder();
    return true;
}

bool FileOpPanelPart::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_ops) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // KeypadModifier is dropped before the exact comparison, so only Ctrl with no other
        // modifier counts.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // While an item is being renamed the key is left to the rename editor; it is consumed only
        // when the journal undo actually ran.
        if (key->key() == Qt::Key_Z && mods == Qt::ControlModifier && !Panel().View().isRenaming())
            return m_ops->RunJournalUndo(&Panel());
    }
    return QObject::eventFilter(watched, event);
}

void FileOpPanelPart::DeleteRequested(const ShellDataObject &items, bool toTrash)
{
    FileOps *ops = m_ops;
    if (!ops || !ops->MainFrame() || items.isEmpty())
        return;
    ViewFrame &panel = Panel();
    // Deleting to the Trash without a question is the Delete command's silent mode, so the
    // command runs it. Shift+Delete (for good) always stays with the view.
    // The command acts on the list's selection: objects named elsewhere (the folder tree's item
    // menu) are deleted here, never the selection in their place.
    const bool listSelection = items.absoluteItems() == panel.View().itemDataObject(1).absoluteItems();
    // The silent path needs the option on, Ctrl released and a current folder that can be
    // recycled; any other case falls through to the delete below.
    if (toTrash && listSelection && ops->AppOptions().IsOn(AppOpts::RecycleWithoutAsking)
        && !(ops->Modifiers() & Qt::ControlModifier) && CanRecycle(panel.CurrentPath())) {
        // The window is held through a QPointer and the command is queued, so it runs after this
        // handler returns and is skipped if the window is gone by then.
        QPointer<CMainFrame> frame = ops->MainFrame();
        QMetaObject::invokeMethod(ops, [frame] {
            if (frame)
                frame->RunCommand(cmd::FileDelete);
        }, Qt::QueuedConnection);
        return;
    }
    // Taken before the delete: afterwards the first path is tested for existence, and the next
    // unselected item is where the focus goes.
    const QByteArray first = items.nativePaths().value(0);
    const QString next = panel.View().nextUnselectedItem();

    FileOpData request;
    request.operation = FileOp::Delete;
    // Without FOF_ALLOWUNDO the shell deletes for good instead of to the Trash.
    if (!toTrash)
        request.flags &= ~FOF_ALLOWUNDO;
    request.verb = FileOpVerb(cmd::FileDelete);
    request.items.Init(items.absoluteItems());
    // Called directly, unlike a paste, which is handed to StartOperation.
    const int result = FileOp_DoWork(ops->MainFrame(), request.operation, request.flags, request.srcType,
                                     &request.src, {}, request.renameTo, {}, nullptr, &request.counter,
                                     &request.error, &request.errorPath, ops->Env());
    // A zero result or any error code is reported; the shell's last error text is passed for the
    // ShellError case.
    if (result == 0 || request.error != FileOpErr::None)
        FileOps::ReportError(&panel, request, GetSHFileOperationErrorText(GetSHFileOperationError()));
    // The focus moves only when the first object really disappeared, so a cancelled or failed
    // delete leaves it where it was.
    if (!next.isEmpty() && !first.isEmpty() && !FileOrFolderExists(first)) {
        panel.SetItemToFocus(next);
        panel.RefreshView(false);
    }
}

void FileOpPanelPart::PasteRequested(const ClipboardFiles &files, const PIDL &destination)
{
    FileOps *ops = m_ops;
    if (!ops || files.paths.isEmpty())
        return;
    const QByteArray dest = destination.toNativePath();
    const Policies &policies = ops->GetPolicies();
    auto request = std::make_unique<FileOpData>();
    request->operation = files.cut ? FileOp::Move : FileOp::Copy;
    request->verb = FileOpVerb(files.cut ? cmd::FileMove : cmd::FileCopy);
    request->destFolder = dest;
    const QString destText = QFile::decodeName(dest);
    // A paste is a copy or move like any other: the administrator's root paths bind it too.
    if (!policies.IsUnderRootPath(0, destText)
        && !(policies.IsRestrictedRootPath(1) && policies.IsUnderRootPath(1, destText))) {
        // Example: a destination outside root path 0 passes only if root path 1 is restricted and
        // contains it; otherwise the destination is reported and nothing starts.
        request->error = FileOpErr::DestinationRefused;
        request->errorPath = dest;
        FileOps::ReportError(&Panel(), *request, QString());
        return;
    }
    QList<PIDL> items;
    for (const QByteArray &path : files.paths) {
        // Paths that do not convert to a PIDL are dropped; if none is left, Init returns 0 and
        // nothing starts.
        if (const std::optional<PIDL> p = PIDL::fromNativePath(path))
            items.append(*p);
    }
    if (request->items.Init(items) == 0)
        return;
    // Completed compares this view with each panel's view to decide where to move the focus
    // afterwards.
    request->owner = &Panel().View();
    ops->StartOperation(std::move(request));
}

} // namespace korv
