// The file operation dialog's OK: the request is built, checked and run or handed over.
#include "fileops/dlgfileop.h"

#include "companion/fileop/coreio.h"
#include "companion/fileop/fileop.h"
#include "companion/fileop/trash.h"
#include "companion/progress.h"
#include "companion/visiblename.h"
#include "companion/msgbox.h"
#include "companion/pathutil.h"
#include "companion/policies.h"
#include "companion/shell/volumes.h"
#include "fileops/fileops.h"
#include "fileops/splitcontrols.h"
#include "fileops/stampcontrols.h"
#include "settings/appopts.h"
#include "mainframe/commands.h"
#include "mainframe/histcombo.h"
#include "mainframe/mainframe.h"
#include "panel/viewframe.h"
#include "settings/frameopts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>

namespace korv {

namespace {

// The highest start a numbered rename accepts: processOk refuses a start outside 0 to this value
// and names the limit in message 2048.
constexpr int kMaxCounter = 32767;

// A typed destination as a full path: "~" is the home folder, and a relative path starts in the
// From folder. It is then resolved the way the kernel will walk it (links, ".."), so the policy
// check and the operation see the same folder.
QString fullDestination(const QString &typed, const QString &fromFolder)
{
    // Traced with From folder "/x": "" gives "/x", "~/a" gives the home folder plus "/a", "sub"
    // gives "/x/sub", and "/y" stays as typed.
    QString path = typed.trimmed();
    if (path.isEmpty())
        path = fromFolder;
    else if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    else if (!path.startsWith(QLatin1Char('/')))
        path = fromFolder + QLatin1Char('/') + path;
    // An empty resolution leaves the composed path in use.
    const QString resolved = resolvePhysical(path);
    return resolved.isEmpty() ? path : resolved;
}

} // namespace

// The steps run in a fixed order: stale errors cleared, source fixed, options saved, confirmations
// asked, destination resolved and checked against the policy, then the operation chosen. Every
// refusal calls keepOpen and returns false; true means the request went to the worker, runStamp
// finished, or runAtOnce succeeded.
bool DlgFileOp::processOk()
{
    const int id = m_setup.command;
    FileOpData &req = *m_request;
    ViewFrame *active = m_ops.ActivePanel();
    FrameOpts &frame = m_ops.Frame();

    // 1. The item that is to have the focus once the selection is gone.
    req.error = FileOpErr::None;
    req.errorPath.clear();
    // Only Move and Delete take the selection away, so only they record the next unselected item;
    // runAtOnce focuses it after a nonzero result.
    if ((id == cmd::FileMove || id == cmd::FileDelete) && active)
        req.focusAfter = QFile::encodeName(active->View().nextUnselectedItem());

    // 2. The source.
    if (m_renameFrom)
        m_renameFrom->Commit();
    req.srcType = FileOpSrcType::DataObject;
    // The items are taken from the selection only while the list is empty, so an OK retried after
    // keepOpen reuses them; after a handover the fresh request starts empty again.
    if (req.items.isEmpty())
        req.items.Init(m_setup.selection.absoluteItems());
    req.src.items = &req.items;
    // Reset on every OK; only Rename with star-for-star sets it again in step 4.
    req.src.fromPattern = nullptr;

    // 3. The delete options.
    const bool recycle = m_silent || RecycleChecked();
    const bool wipe = !recycle && m_wipe && m_wipe->isChecked();

    // 4. Rename options.
    if (id == cmd::FileRename) {
        req.sourceSpec = m_setup.fromFolder + QLatin1Char('/') + m_renameFrom->currentText();
        // The three rename options are saved before the range check, so they are kept even when OK
        // is refused.
        frame.Set(BoolOpts::Mask(FrameOpts::RenameStarForStar), m_starForStar->isChecked());
        frame.Set(BoolOpts::Mask(FrameOpts::RenameAutoIncrement), m_autoIncrement->isChecked());
        frame.Set(BoolOpts::Mask(FrameOpts::RenameReuseStart), m_reuseStart->isChecked());
        const int start = m_start->value();
        // Checked only with auto-increment on: a start of 40000 shows the message and puts the
        // focus on the spin box.
        if (m_autoIncrement->isChecked() && (start < 0 || start > kMaxCounter)) {
            MsgFmt(this, 2048, MB_OK | MB_ICONERROR, kMaxCounter);
            keepOpen(m_start);
            return false;
        }
        // Saved on every confirmed Rename, because Copy and Move read the same counter in step 10.
        frame.SetNum(FrameOpts::RenAutoIncrement, quint32(start));
        if (m_starForStar->isChecked())
            req.src.fromPattern = &req.sourceSpec;
    }

    // 5. Whether the operation still asks before deleting.
    bool noConfirm = false;
    if (id == cmd::FileDelete && !decideDelete(&noConfirm)) {
        keepOpen(nullptr);
        return false;
    }

    // 6. The destination.
    if (m_renameTo) {
        m_renameTo->Commit();
        req.renameTo = m_renameTo->currentText();
        // The proposal left as it was keeps every name; for a name that is not valid UTF-8 its
        // shown text would not even give the same bytes back.
        if (id != cmd::FileRename && req.renameTo == m_mask)
            req.renameTo.clear();
        // Rename always targets the From folder, so the objects stay where they are. Without a
        // Rename To box, destFolder stays empty and checkDestination lets it pass.
        const QString typed = id == cmd::FileRename ? m_setup.fromFolder : m_to->text();
        req.destFolder = QFile::encodeName(fullDestination(typed, m_setup.fromFolder));
    }

    // 7, 8.
    m_ops.Journal().Clear();
    // An empty mask, including a proposal cleared just above, becomes "*.*", so the operation
    // always gets a mask.
    if (req.renameTo.isEmpty())
        req.renameTo = QStringLiteral("*.*");

    // 9. The administrator's root paths.
    if (!checkDestination()) {
        // checkDestination has already set error and errorPath, so no extra text is passed.
        FileOps::ReportError(this, req, QString());
        keepOpen(nullptr);
        return false;
    }

    // 10. The operation.
    bool onWorker = false;
    // Copy, Move, Split, Merge and a Delete with m_wipeChoice go to the worker; Rename and any
    // other Delete run in runAtOnce; Stamp takes its own path. An unknown command returns false
    // without keepOpen.
    switch (id) {
    case cmd::FileCopy:
    case cmd::FileMove:
        req.operation = id == cmd::FileCopy ? FileOp::Copy : FileOp::Move;
        // "#" in the mask numbers the copies as it numbers a rename, from the same counter.
        if (frame.IsOn(FrameOpts::RenameAutoIncrement))
            req.counter = qint32(frame.Num(FrameOpts::RenAutoIncrement));
        onWorker = true;
        break;
    case cmd::FileRename:
        req.operation = FileOp::Rename;
        if (frame.IsOn(FrameOpts::RenameAutoIncrement))
            req.counter = qint32(frame.Num(FrameOpts::RenAutoIncrement));
        break;
    case cmd::FileDelete:
        // Traced: recycle on gives Delete; recycle off and wipe off gives Delete without undo;
        // wipe on gives Wipe3 when Passes is 1, else Wipe1.
        req.operation = (recycle || !wipe) ? FileOp::Delete : (Passes() == 1 ? FileOp::Wipe3 : FileOp::Wipe1);
        if (!recycle)
            req.flags &= ~FOF_ALLOWUNDO;
        if (noConfirm)
            req.flags |= FOF_NOCONFIRMATION;
        // Delete goes to the worker only when m_wipeChoice is set; otherwise it runs in runAtOnce.
        onWorker = m_wipeChoice;
        break;
    case cmd::FileSplit:
    case cmd::FileMerge: {
        req.operation = id == cmd::FileSplit ? FileOp::Split : FileOp::Merge;
        AppOpts2 &o2 = m_ops.AppOptions().opts2();
        // Delete-sources goes both into the request and into the app options. For Split the size
        // is turned into bytes, and its number and unit are saved for the next split.
        req.deleteSources = m_split->DeleteSources() ? 1 : 0;
        o2.Set(BoolOpts::Mask(AppOpts2::SplitMergeDeleteSources), m_split->DeleteSources());
        if (id == cmd::FileSplit) {
            const SegmentSize size = m_split->Size();
            req.segmentSize = size.bytes();
            m_split->Commit();
            o2.SetNum(AppOpts2::SplitSize, quint32(size.number));
            o2.SetNum(AppOpts2::SplitSizeMod, quint32(size.unit));
        }
        onWorker = true;
        break;
    }
    case cmd::FileStamp:
        return runStamp();
    default:
        return false;
    }

    // 11. Handed to a worker thread: the request is the worker's from here on.
    if (onWorker) {
        // The worker gets the request by move. A fresh FileOpData takes its place so m_request is
        // never null, and a later OK rebuilds its items.
        if (active)
            req.owner = &active->View();
        m_ops.StartOperation(std::move(m_request));
        m_request = std::make_unique<FileOpData>();
        return true;
    }
    return runAtOnce();
}

// Validates and stores the stamp settings, expands the source into paths, then runs StampRun under
// a progress window. One callback asks about a problem object; the other reports progress and
// returns false once the user cancels. It returns true after any run, whatever its result; only
// invalid input or an empty source keeps the dialog open.
bool DlgFileOp::runStamp()
{
    const QString wrong = m_stamp->Validate();
    if (!wrong.isEmpty()) {
        MsgFmt(this, 2032, MB_OK | MB_ICONERROR, wrong);
        keepOpen(m_stamp);
        return false;
    }
    FileOpData &req = *m_request;
    m_stamp->Store(m_ops.AppOptions().opts2());
    const StampParams params = m_stamp->Params();
    // Expands the source set up in processOk step 2; an empty list is reported as NothingToDo.
    const QList<QByteArray> objects = FileOp_SrcPaths(req.srcType, &req.src);
    if (objects.isEmpty()) {
        req.error = FileOpErr::NothingToDo;
        FileOps::ReportError(this, req, QString());
        keepOpen(nullptr);
        return false;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Progress progress;
    progress.open(m_ops.MainFrame(), tr("Stamping..."), 1000);
    // The progress range is 1 to the object count, with one step for each object that has a path.
    progress.setRange(1, objects.size());
    progress.setLine(0, tr("Object:"));
    CoreIO io;
    const int result = StampRun(
        io, objects, params,
        [&](const QByteArray &path) {
            // The wait cursor is lifted while message 2023 is shown and set again afterwards; the
            // callback returns whether the user chose OK.
            QGuiApplication::restoreOverrideCursor();
            const bool goOn = MsgFmt(this, 2023, MB_OKCANCEL | MB_ICONWARNING, VisibleName(QFile::decodeName(path))) == IDOK;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            return goOn;
        },
        [&](const QByteArray &path) {
            // Objects below a folder come without a path: they only keep the window alive.
            if (!path.isEmpty()) {
                progress.setLine(1, VisibleName(QFile::decodeName(path)));
                progress.step();
            }
            // Keeps the window responsive so a click on Cancel is seen on the next object.
            QCoreApplication::processEvents();
            return !progress.isCancelled();
        });
    progress.close();
    QGuiApplication::restoreOverrideCursor();
    req.result = quint32(result);
    m_ops.FileOpRefresh();
    return true;
}

// Returns false when the user declines. It sets *noConfirm once the user has confirmed here, so
// the operation does not ask again for each object.
bool DlgFileOp::decideDelete(bool *noConfirm)
{
    *noConfirm = false;
    if (m_silent) {
        *noConfirm = true;
        return true;
    }
    if (RecycleChecked()) {
        // With a Trash available the operation keeps its own confirmations.
        if (CanRecycle(m_setup.fromFolder))
            return true;
        // The volume has no Trash (and none can be made on it): deleting for good is the only
        // way, and the user says so here once rather than once per object.
        const std::optional<MountEntry> mount = mountOf(QFile::encodeName(m_setup.fromFolder));
        // With a mount entry the message reads "volume " plus the mount point, for example
        // "/media/usb"; without one it names the From folder.
        const QString prefix = mount ? QStringLiteral("volume ") : QString();
        const QString root = mount ? QFile::decodeName(mount->mountPoint) : m_setup.fromFolder;
        if (MsgFmt(this, 2042, MB_YESNO | MB_ICONWARNING, {prefix, root}) != IDYES)
            return false;
        *noConfirm = true;
        // The user has already agreed to a permanent delete, so this warning flag is cleared from
        // the request.
        m_request->flags &= ~FOF_WANTNUKEWARNING;
        return true;
    }
    // Recycling off and wipe off returns true with noConfirm false, so the operation still asks
    // for each object.
    if (m_wipe->isChecked()) {
        if (Msg(this, 2068, MB_YESNO | MB_ICONWARNING) != IDYES)
            return false;
        *noConfirm = true;
    }
    return true;
}

bool DlgFileOp::checkDestination()
{
    FileOpData &req = *m_request;
    if (req.destFolder.isEmpty())
        return true;
    const Policies &p = m_ops.GetPolicies();
    const QString dest = QFile::decodeName(req.destFolder);
    // Accepted when under root path 0, or when root path 1 is restricted and the destination is
    // under it; anything else is refused with the folder as errorPath.
    if (p.IsUnderRootPath(0, dest) || (p.IsRestrictedRootPath(1) && p.IsUnderRootPath(1, dest)))
        return true;
    req.error = FileOpErr::DestinationRefused;
    req.errorPath = req.destFolder;
    return false;
}

bool DlgFileOp::runAtOnce()
{
    FileOpData &req = *m_request;
    const bool rename = req.operation == FileOp::Rename;
    RenameJournal &journal = m_ops.Journal();
    // For a rename the journal records each old and new name as the operation reports it; it is
    // cleared again when the result is 0.
    if (rename)
        journal.Start(req.destFolder);
    RenameCallback onRename;
    if (rename)
        onRename = [&journal](void *, const QByteArray &oldName, const QByteArray &newName) {
            journal.Add(oldName, newName);
        };
    // Messages from the operation go to the main frame when there is one, else to this dialog.
    QWidget *owner = m_ops.MainFrame() ? static_cast<QWidget *>(m_ops.MainFrame()) : this;
    const int result = FileOp_DoWork(owner, req.operation, req.flags, req.srcType, &req.src, req.destFolder,
                                     req.renameTo, onRename, nullptr, &req.counter, &req.error, &req.errorPath,
                                     m_ops.Env());
    req.result = quint32(result);
    if (rename && result == 0)
        journal.Clear();
    if (result != 0) {
        FrameOpts &frame = m_ops.Frame();
        // Unless reuse-start is on, the counter the operation left becomes the next start; a
        // counter of -1 is never written.
        if (req.counter != -1 && !frame.IsOn(FrameOpts::RenameReuseStart))
            frame.SetNum(FrameOpts::RenAutoIncrement, quint32(req.counter));
        if (!req.focusAfter.isEmpty()) {
            if (ViewFrame *active = m_ops.ActivePanel())
                active->SetItemToFocus(QFile::decodeName(req.focusAfter));
        }
    }
    // Success needs both a nonzero result and no error. Otherwise the error is reported, to the
    // owner in silent mode because the dialog was never shown.
    if (result != 0 && req.error == FileOpErr::None) {
        m_ops.FileOpRefresh();
        return true;
    }
    FileOps::ReportError(m_silent ? owner : this, req,
                         GetSHFileOperationErrorText(GetSHFileOperationError()));
    keepOpen(nullptr);
    return false;
}

} // namespace korv
