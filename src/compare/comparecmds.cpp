/*
 * Carries out the compare-folders, compare-files, synchronize and resize-images commands between
 * the active and passive panels. OnUpdateCommand and OnCommand map a command to a tool with
 * ResolveToolCommand. The run then either goes to an external program through runExternal or,
 * after checks on the panels, opens the matching dialog. compareFolders reports what the
 * comparison found through reportCompareOutcome. The synchronize and resize dialogs share
 * runSyncDialog to refresh the panels afterwards.
 */
#include "compare/comparecmds.h"

#include "companion/msgbox.h"
#include "companion/visiblename.h"
#include "compare/comparecommon.h"
#include "compare/dlgcompare.h"
#include "compare/dlgcomparefiles.h"
#include "compare/dlgsynch.h"
#include "compare/dlgsynchphoto.h"
#include "companion/fileop/fileservices.h"
#include "fileops/fileops.h"
#include "compare/strids.h"
#include "mainframe/appservices.h"
#include "mainframe/cmdstatbar.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"

#include <QFile>
#include <QGuiApplication>

#include <cstring>

namespace korv {

QString WithoutTrailingSlash(const QString &path)
{
    QString p = path;
    // Keeps a lone "/" as it is: "/a/b//" becomes "/a/b", but "/" stays "/".
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// m_modifiers queries the keyboard when called, so OnCommand sees the keys held as the command
// runs.
CompareCmds::CompareCmds(CMainFrame &frame, FileOps *ops, std::function<bool()> canElevate,
                         std::function<bool()> isElevated)
    : m_frame(frame)
    , m_ops(ops)
    , m_canElevate(std::move(canElevate))
    , m_isElevated(std::move(isElevated))
    , m_launcher(LaunchTool)
    , m_modifiers([] { return QGuiApplication::queryKeyboardModifiers(); })
{
}

CompareCmds::~CompareCmds() = default;

ViewFrame *CompareCmds::active() const
{
    // Null when the panel is not a ViewFrame; callers check before use.
    return qobject_cast<ViewFrame *>(m_frame.ActivePanel());
}

ViewFrame *CompareCmds::passive() const
{
    return qobject_cast<ViewFrame *>(m_frame.PassivePanel());
}

AppOpts &CompareCmds::opts() const
{
    return m_frame.App().Opts();
}

bool CompareCmds::OnUpdateCommand(int id, CmdState &)
{
    if (id == cmd::ResizeImages)
        return true;
    // For enabling, only the tool a command means matters, so the external preference and
    // modifiers are left at false and none. CmdState is not changed.
    const std::optional<ToolRun> run = ResolveToolCommand(id, false, Qt::NoModifier);
    return run && (run->tool == Tool::CompareFolders || run->tool == Tool::CompareFiles || run->tool == Tool::Synchronize);
}

bool CompareCmds::OnCommand(int id)
{
    if (id == cmd::ResizeImages) {
        resizeImages();
        return true;
    }
    for (const Tool tool : {Tool::CompareFolders, Tool::CompareFiles, Tool::Synchronize}) {
        // Each tool resolves with its own external preference, and the run counts only if it names
        // that same tool. So a command never starts with another tool's preference. A command that
        // no tool claims returns false.
        const std::optional<ToolRun> run = ResolveToolCommand(id, ExternalPreferred(tool, opts()), m_modifiers());
        if (!run || run->tool != tool)
            continue;
        // A command forbidden by policy still counts as handled, so nothing else runs it.
        if (m_frame.PolicyOn(run->policy, false))
            return true;
        if (tool == Tool::CompareFolders)
            compareFolders(run->external);
        else if (tool == Tool::CompareFiles)
            compareFiles(run->external);
        else
            synchronize(run->external);
        return true;
    }
    return false;
}

bool CompareCmds::runExternal(Tool tool, const QStringList &paths, const QString &workDir)
{
    const ExternalToolConfig config = ExternalConfig(tool);
    const std::optional<ToolCommandLine> line = BuildToolCommandLine(opts().Str(config.pathValue), opts().Str(config.argsValue), paths);
    QString why;
    // A command line that cannot be built and a launch that fails both show the tool's failure
    // message.
    if (line && m_launcher(*line, workDir, &why))
        return true;
    Msg(&m_frame, config.failMessage, MB_OK | MB_ICONERROR);
    return false;
}

void CompareCmds::compareFolders(bool external)
{
    ViewFrame *a = active();
    ViewFrame *p = passive();
    if (!a || !p)
        return;
    const QString activePath = WithoutTrailingSlash(a->CurrentPath());
    const QString passivePath = WithoutTrailingSlash(p->CurrentPath());
    // An external tool gets the paths even of virtual panels; the checks below apply only to the
    // built-in comparison.
    if (external) {
        runExternal(Tool::CompareFolders, {activePath, passivePath}, activePath);
        return;
    }
    // Only folders of the file system can be read and compared.
    if (!a->IsFileSystem() || !p->IsFileSystem() || activePath.isEmpty() || passivePath.isEmpty())
        return;
    if (!ConfirmFilters(&m_frame, a, p))
        return;
    if (!ConfirmSameFolders(&m_frame, activePath, passivePath, QStringLiteral("compare")))
        return;
    DlgCompare dlg(opts(), m_frame.Opts(), *a, *p, &m_frame);
    dlg.SetIO(m_io);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Reached only when the dialog was accepted, since a cancelled one has nothing to report.
    if (m_frame.StatBar())
        m_frame.StatBar()->UpdateIndicators();
    reportCompareOutcome(dlg.Outcome());
}

void CompareCmds::reportCompareOutcome(const CompareOutcome &outcome)
{
    // A comparison that was stopped has found nothing anyone could rely on: no verdict.
    if (!outcome.ran || outcome.cancelled)
        return;
    ViewFrame *a = active();
    ViewFrame *p = passive();
    // Read after the dialog, when differing items are selected in the panels. A selection is
    // itself the result, so the no-differences message is kept for a comparison that selected
    // nothing and warned of nothing.
    const bool selected = (a && a->SelectedCount() > 0) || (p && p->SelectedCount() > 0);
    if (!outcome.unreadable.isEmpty()) {
        QStringList lines;
        for (const auto &[path, error] : outcome.unreadable)
            lines.append(VisibleName(QFile::decodeName(path)) + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(error)));
        MsgFmt(&m_frame, IDS_CMP_UNREADABLE, MB_OK | MB_ICONWARNING, lines.join(QLatin1Char('\n')));
    }
    if (!outcome.unselectable.isEmpty()) {
        QStringList names;
        for (const QByteArray &n : outcome.unselectable)
            names.append(VisibleName(QFile::decodeName(n)));
        // At most 20 names are listed, followed by "...", while the count passed with them is the
        // full number.
        constexpr int kShown = 20;
        if (names.size() > kShown) {
            names = names.mid(0, kShown);
            names.append(QStringLiteral("..."));
        }
        MsgFmt(&m_frame, IDS_CMP_UNSELECTABLE, MB_OK | MB_ICONWARNING, qint64(outcome.unselectable.size()),
               names.join(QLatin1Char('\n')));
    }
    if (!selected && outcome.unreadable.isEmpty() && outcome.unselectable.isEmpty())
        Msg(&m_frame, kMsgNoDifferences, MB_OK | MB_ICONINFORMATION);
}

bool CompareCmds::FilePair(const ViewFrame *a, const ViewFrame *p, QString *file1, QString *file2)
{
    const auto paths = [](const ViewFrame *panel) {
        QStringList out;
        if (!panel || !panel->IsFileSystem())
            return out;
        for (const QByteArray &path : panel->SelectedPaths())
            out.append(QFile::decodeName(path));
        return out;
    };
    // Two selected files in the active panel win; otherwise one on each side pair up. With three
    // selected in the active panel the result is false, whatever the passive panel holds. A
    // virtual panel counts as having none.
    const QStringList mine = paths(a);
    if (mine.size() == 2) {
        *file1 = mine[0];
        *file2 = mine[1];
        return true;
    }
    const QStringList theirs = paths(p);
    if (mine.size() == 1 && theirs.size() == 1) {
        *file1 = mine[0];
        *file2 = theirs[0];
        return true;
    }
    return false;
}

void CompareCmds::compareFiles(bool external)
{
    QString file1, file2;
    if (!FilePair(active(), passive(), &file1, &file2)) {
        Msg(&m_frame, kMsgSelectTwoFiles, MB_OK | MB_ICONERROR);
        return;
    }
    if (external) {
        ViewFrame *a = active();
        // Without an active panel the tool starts with no working folder.
        runExternal(Tool::CompareFiles, {file1, file2}, a ? WithoutTrailingSlash(a->CurrentPath()) : QString());
        return;
    }
    DlgCompareFiles dlg(opts(), m_frame.Opts(), file1, file2, &m_frame);
    dlg.SetLauncher(m_launcher);
    dlg.exec();
}

void CompareCmds::synchronize(bool external)
{
    ViewFrame *a = active();
    ViewFrame *p = passive();
    if (!a || !p)
        return;
    const QString activePath = WithoutTrailingSlash(a->CurrentPath());
    const QString passivePath = WithoutTrailingSlash(p->CurrentPath());
    if (external) {
        runExternal(Tool::Synchronize, {activePath, passivePath}, activePath);
        return;
    }
    // The destination is checked before the source, so a virtual passive panel is reported even
    // when the active one is virtual too. Writability is checked next, before any folder
    // comparison.
    if (!ConfirmFilters(&m_frame, a, p))
        return;
    if (!p->IsFileSystem() || passivePath.isEmpty()) {
        Msg(&m_frame, kMsgVirtualDestination, MB_OK | MB_ICONERROR);
        return;
    }
    // Without a folder of its own the active side has nothing to make the other like.
    if (!a->IsFileSystem() || activePath.isEmpty()) {
        Msg(&m_frame, IDS_CMP_VIRTUAL_SOURCE, MB_OK | MB_ICONERROR);
        return;
    }
    if (!IsDirWritable(passivePath)) {
        const QString shown = VisibleName(passivePath);
        // A restart with elevation is offered only when it is possible and the program is not
        // already elevated, with No as the default button. Otherwise the folder is just reported
        // as write-protected.
        if (m_canElevate && m_canElevate() && !(m_isElevated && m_isElevated())) {
            if (MsgFmt(&m_frame, kMsgWriteProtectedElevate, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, shown) == IDYES)
                m_frame.App().RestartWithElevation(true);
        } else {
            MsgFmt(&m_frame, kMsgWriteProtected, MB_OK | MB_ICONERROR, shown);
        }
        return;
    }
    if (!ConfirmSameFolders(&m_frame, activePath, passivePath, QStringLiteral("synchronize")))
        return;
    DlgSynch dlg(opts(), m_frame.Opts(), *a, *p, m_ops, &m_frame);
    dlg.SetViewFile(m_view);
    runSyncDialog(dlg, [&dlg] { return dlg.StartedOperation(); }, a, p);
}

// a and p must not be null; callers return early when either is missing.
void CompareCmds::runSyncDialog(QDialog &dlg, const std::function<bool()> &started, ViewFrame *a, ViewFrame *p)
{
    if (dlg.exec() == QDialog::Accepted) {
        // Both panels are reloaded after an accepted run, each told whether it has a selection.
        for (ViewFrame *panel : {a, p})
            panel->RefreshView(panel->SelectedCount() > 0);
        if (m_frame.StatBar())
            m_frame.StatBar()->UpdateIndicators();
    }
    // Runs whether or not the dialog was accepted.
    if (!started() && m_ops)
        m_ops->FileOpRefresh();
}

void CompareCmds::resizeImages()
{
    ViewFrame *a = active();
    ViewFrame *p = passive();
    if (!a || !p)
        return;
    if (!ConfirmFilters(&m_frame, a, p))
        return;
    // Without a folder of its own the active side has no pictures to take.
    if (!a->IsFileSystem() || a->CurrentPath().isEmpty()) {
        Msg(&m_frame, IDS_CMP_VIRTUAL_SOURCE, MB_OK | MB_ICONERROR);
        return;
    }
    // Only the active side must be a file-system folder here; the passive panel goes to the dialog
    // as it is.
    DlgSynchPhoto dlg(opts(), m_frame.Opts(), *a, *p, m_ops, &m_frame);
    dlg.SetViewFile(m_view);
    runSyncDialog(dlg, [&dlg] { return dlg.StartedOperation(); }, a, p);
}

} // namespace korv
