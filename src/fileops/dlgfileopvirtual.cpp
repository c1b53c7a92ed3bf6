/*
 * Handles Copy, Move and Delete for folders that are not on the file system, by driving the
 * panels' own edit commands rather than copying anything itself. The constructor shows read-only
 * fields for the selection and the folders. accept runs the active view's Delete, or runs its Cut
 * or Copy and then queues a Paste in the passive view after the clipboard note is confirmed. The
 * note's don't-show-again tick reaches the app options only when accept gets to its end.
 */
#include "fileops/dlgfileopvirtual.h"

#include "companion/msgbox.h"
#include "companion/visiblename.h"
#include "fileops/fileops.h"
#include "fileops/strids.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {

namespace {

// A read-only, named line edit for one shown value.
QLineEdit *field(QWidget *parent, const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setReadOnly(true);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

// Delete uses its own FrameOpts entry; Copy and Move share one.
DlgFileOpVirtual::DlgFileOpVirtual(FileOps &ops, int command, ViewFrame &active, ViewFrame *passive,
                                   QWidget *parent)
    : CResizingDialog(ops.Frame(), command == cmd::FileDelete ? FrameOpts::DlgFileOpDel : FrameOpts::DlgFileOp, parent)
    , m_ops(ops)
    , m_command(command)
    , m_active(&active)
    , m_passive(passive)
{
    setObjectName(QStringLiteral("DlgFileOpVirtual"));
    const bool del = command == cmd::FileDelete;
    setWindowTitle(del ? tr("Delete") : command == cmd::FileMove ? tr("Move") : tr("Copy"));
    setWindowIcon(QIcon::fromTheme(del ? QStringLiteral("edit-delete")
                                       : command == cmd::FileMove ? QStringLiteral("edit-cut")
                                                                  : QStringLiteral("edit-copy")));

    // With one object its name is shown, taken from the focused item or else the first selected;
    // any other count, including 0, is shown as a formatted number of objects.
    const int count = active.SelectedCount();
    QString selection;
    if (count == 1) {
        const std::optional<ShellItem> focused = active.View().focusedItem();
        const std::optional<ShellItem> item = focused ? focused : active.View().firstSelected();
        selection = item ? VisibleName((*item)->displayName()) : QString();
    } else {
        selection = formatMsg(ResStr(IDS_FILEOP_OBJECTS), {MsgArg(count)});
    }
    auto *form = new QFormLayout;
    form->addRow(tr("Selection:"), field(this, "selection", selection));
    form->addRow(tr("From Folder:"), field(this, "fromFolder", active.DisplayName()));
    // The To row is left out for Delete.
    if (!del)
        form->addRow(tr("To Folder:"), field(this, "toFolder", passive ? passive->DisplayName() : QString()));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgFileOpVirtual::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgFileOpVirtual::reject);

    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addStretch(1);
    top->addWidget(buttons);
    setMinimumWidth(420);
    if (ops.AppOptions().pane().IsOn(PaneOpts::CenterDialogs))
        SetCentreOver(&active);
}

bool DlgFileOpVirtual::confirmClipboard()
{
    // Skipped entirely once the hint's bit is set in DontShowAgain.
    const quint32 stored = m_ops.AppOptions().Num(AppOpts::DontShowAgain);
    if (stored & AppOpts::kDsaFileOpVirtualHint)
        return true;
    // The box's tick counts only when the user goes ahead, so it is kept aside until then.
    quint32 local = stored;
    // MsgEx works on a local copy, so the stored options stay untouched if the user answers No.
    const int answer = MsgEx(this, ResStr(IDS_FILEOP_CLIPBOARD_NOTE), MB_YESNO | MB_ICONWARNING, &local,
                             AppOpts::kDsaFileOpVirtualHint, IDYES);
    if (answer != IDYES)
        return false;
    m_dontShowAgain = (local & AppOpts::kDsaFileOpVirtualHint) != 0;
    return true;
}

void DlgFileOpVirtual::accept()
{
    // m_active is a QPointer, so a panel closed while the dialog is open leads to reject.
    if (!m_active)
        return reject();
    // The buttons are disabled while the view works, so a second press cannot start the command
    // twice.
    for (QPushButton *b : {m_ok, m_cancel})
        b->setEnabled(false);
    if (m_command == cmd::FileDelete) {
        m_active->View().execEditCommand(FolderView::CmdDelete);
    } else {
        if (!confirmClipboard())
            return reject();
        // Whatever the clipboard held before (even a cut made in another program) must not be
        // pasted in place of a selection the view refused to take.
        const bool move = m_command == cmd::FileMove;
        // When the view refuses Cut or Copy, no Paste is queued, the buttons are enabled again, an
        // error is shown and the dialog is rejected.
        if (!m_active->View().execEditCommand(move ? FolderView::CmdCut : FolderView::CmdCopy)) {
            for (QPushButton *b : {m_ok, m_cancel})
                b->setEnabled(true);
            MsgFmt(this, IDS_FILEOP_VIRTUAL_REFUSED, MB_OK | MB_ICONERROR,
                   {FileOpVerb(m_command), m_active->DisplayName()});
            return reject();
        }
        // The passive panel becomes active, and its Paste is queued on m_ops to run on a later
        // pass of the event loop, after accept has returned. The QPointer skips the Paste if that
        // panel has been closed by then.
        if (m_passive) {
            if (CMainFrame *frame = m_ops.MainFrame())
                frame->SetActivePanel(m_passive, true);
            QPointer<ViewFrame> target = m_passive;
            QMetaObject::invokeMethod(&m_ops, [target] {
                if (target)
                    target->View().execEditCommand(FolderView::CmdPaste);
            }, Qt::QueuedConnection);
        }
    }
    for (QPushButton *b : {m_ok, m_cancel})
        b->setEnabled(true);
    // The hint bit is added to the stored value only here, so a path that ended in reject never
    // saves it.
    if (m_dontShowAgain) {
        AppOpts &opts = m_ops.AppOptions();
        opts.SetNum(AppOpts::DontShowAgain, opts.Num(AppOpts::DontShowAgain) | AppOpts::kDsaFileOpVirtualHint);
    }
    CResizingDialog::accept();
}

} // namespace korv
