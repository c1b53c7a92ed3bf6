/*
 * Runs Quick Edit and Quick View. The Run functions make the decisions: they confirm many or large
 * files, resolve links, pass over anything that is not a regular file, and choose between the
 * internal tool and the external program. They reach the outside only through a QuickToolEnv,
 * which PanelToolEnv supplies over a panel and PathViewEnv over any other window. QuickTools turns
 * a panel command and the held modifiers into a tool run, gathers the selection's paths and calls
 * the matching Run function, and QuickToolsPanelPart forwards each panel's commands to it. A
 * search handed over from Quick Find waits in QuickTools until the next Quick Edit run takes it.
 */
#include "quickedit/quicktools.h"

#include "companion/fileop/fileservices.h"
#include "companion/strings.h"
#include "mainframe/commands.h"
#include "mainframe/internalviewer.h"
#include "mainframe/mainframe.h"
#include "mainframe/toolchoice.h"
#include "mainframe/toollauncher.h"
#include "panel/viewframe.h"
#include "quickedit/strids.h"
#include "settings/appopts.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <functional>

#include <sys/stat.h>

namespace korv {

namespace {

// These values go to Ask as text ids, in the same way as the IDS_ constants.
constexpr int kQuickViewManyFiles = 2071;
constexpr int kQuickViewLargeFile = 2072;
constexpr int kQuickViewNothing = 2085;
constexpr int kQuickViewOnlyOne = 2073;

// stat follows links, and size is written only when the path is a regular file.
bool isRegularFile(const QString &path, quint64 *size)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *size = quint64(st.st_size);
    return true;
}

// Holds the wait cursor for its scope, so the cursor is restored on every return path.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

QString QuickSizeText(quint64 bytes)
{
    // Each step rounds to the nearest unit. For example, 614400 bytes give k = 600, m = (600 +
    // 512) / 1024 = 1 and g = 0, so the text is "1 MB"; anything under 512 bytes shows as "0 KB".
    const quint64 k = (bytes + 512) / 1024;
    const quint64 m = (k + 512) / 1024;
    const quint64 g = (m + 512) / 1024;
    if (g != 0)
        return QStringLiteral("%1 GB").arg(g);
    if (m != 0)
        return QStringLiteral("%1 MB").arg(m);
    return QStringLiteral("%1 KB").arg(k);
}

void RunQuickEdit(const QStringList &paths, bool external, const AppOpts &opts, QuickToolEnv &env,
                  std::optional<QPair<QString, AutoFind>> handOver)
{
    bool handled = false;
    if (!paths.isEmpty()) {
        // The many-files question comes only when more paths are selected than the set count;
        // declining ends the run with nothing opened.
        const qsizetype many = opts.Num(AppOpts::QEConfirmManyFiles);
        if (opts.IsOn(AppOpts::QEAskManyFiles) && paths.size() > many
            && env.Ask(IDS_QE_MANY_FILES, MB_OKCANCEL | MB_ICONQUESTION, {MsgArg(qint64(paths.size()))}) != IDOK)
            return;
        // The large-file setting is in KB, so 1000 gives a limit of 1024000 bytes.
        const quint64 limit = quint64(opts.Num(AppOpts::QEConfirmLargeFile)) * 1024;
        for (const QString &item : paths) {
            // Links resolve; only a regular file opens. Anything else is passed over, and since
            // an external program could not take it either, the rest goes to the internal editor.
            const QString path = item.isEmpty() ? item : QFile::decodeName(CSFile::ResolveLinks(QFile::encodeName(item)));
            quint64 size = 0;
            if (path.isEmpty() || !isRegularFile(path, &size)) {
                // This item does not count as handled; if no item is handled, the fallback after
                // the loop runs.
                external = false;
                continue;
            }
            // Only the internal editor is checked for an open window. A file already open there
            // skips both size checks and goes straight to OpenEditor.
            const bool alreadyOpen = !external && env.IsOpenInEditor(path);
            if (!external && !alreadyOpen && !CSFile::TextSizeFits(size)) {
                env.Ask(IDS_QE_TOO_LARGE, MB_OK | MB_ICONERROR, {MsgArg(path)});
                // A refused file still counts as handled, so no empty document opens in its place.
                handled = true;
                continue;
            }
            if (opts.IsOn(AppOpts::QEAskLargeFile) && !alreadyOpen && size > limit
                && env.Ask(IDS_QE_LARGE_FILE, MB_OKCANCEL | MB_ICONQUESTION,
                           {MsgArg(QFileInfo(path).fileName()), MsgArg(QuickSizeText(size))})
                    != IDOK) {
                handled = true;
                continue;
            }
            handled = true;
            if (external) {
                QString why;
                // A program that does not start is reported here, not tried again without arguments.
                if (!env.StartExternal(path, &why))
                    env.Ask(IDS_QE_EDITOR_START_FAILED, MB_OK | MB_ICONERROR, {MsgArg(why)});
            } else {
                std::optional<AutoFind> find;
                // The search goes with the file named either by the selected item or by its
                // resolved path. Exchanging it out means only the first such file gets it.
                if (handOver && (handOver->first == item || handOver->first == path))
                    find = std::exchange(handOver, std::nullopt)->second;
                env.OpenEditor(path, find);
            }
        }
    }
    // This point is reached with nothing handled when there were no paths or every item was passed
    // over. The external program then starts alone, or an empty document opens. For example, a
    // selected folder is passed over and clears external, so an empty internal document opens.
    if (handled)
        return;
    if (external) {
        QString why;
        if (!env.StartExternal({}, &why))
            env.Ask(IDS_QE_EDITOR_START_FAILED, MB_OK | MB_ICONERROR, {MsgArg(why)});
    } else {
        env.OpenEditor({}, std::nullopt);
    }
}

namespace {

// What opening one file for Quick View came to.
enum class ViewStep { PassedOver, Opened, Failed };
using ViewOpener = std::function<ViewStep(const QString &path)>;

// One file of a Quick View: links resolve and only a regular file goes on; the large-file question
// may pass it over; then `open` opens it.
ViewStep quickViewFile(const QString &item, const AppOpts &opts, QuickToolEnv &env, const ViewOpener &open)
{
    // An empty item, which is a selection entry without a path, is passed over without a message.
    if (item.isEmpty())
        return ViewStep::PassedOver;
    const QString path = QFile::decodeName(CSFile::ResolveLinks(QFile::encodeName(item)));
    quint64 size = 0;
    if (!isRegularFile(path, &size))
        return ViewStep::PassedOver;
    const quint64 limit = quint64(opts.Num(AppOpts::QVConfirmLargeFile)) * 1024;
    // Declining the large-file question passes over only this file; the rest of the run goes on.
    if (opts.opts4().IsOn(AppOpts4::QVAskLargeFile) && size > limit
        && env.Ask(kQuickViewLargeFile, MB_OKCANCEL | MB_ICONQUESTION, {MsgArg(path), MsgArg(QuickSizeText(size))})
            != IDOK)
        return ViewStep::PassedOver;
    return open(path);
}

// Every file of a Quick View in turn; when none opened and no failure was reported already, 2085.
void quickViewFiles(const QStringList &paths, const AppOpts &opts, QuickToolEnv &env, const ViewOpener &open)
{
    bool opened = false;
    bool reported = false;
    // Every item is tried even after one has failed. A Failed step has already shown its own
    // message, which is why it holds back the final notice.
    for (const QString &item : paths) {
        const ViewStep step = quickViewFile(item, opts, env, open);
        opened = opened || step == ViewStep::Opened;
        reported = reported || step == ViewStep::Failed;
    }
    if (!opened && !reported)
        env.Ask(kQuickViewNothing, MB_OK | MB_ICONINFORMATION, {});
}

ViewOpener externalViewer(QuickToolEnv &env)
{
    // The opener keeps env by reference, so it serves only while env lives, as in the calls in
    // this file.
    return [&env](const QString &path) {
        QString why;
        if (env.StartExternal(path, &why))
            return ViewStep::Opened;
        env.Ask(IDS_QE_VIEWER_START_FAILED, MB_OK | MB_ICONERROR, {MsgArg(why)});
        // Failed, unlike PassedOver, tells quickViewFiles that the user has already been told.
        return ViewStep::Failed;
    };
}

} // namespace

void RunQuickViewExternal(const QStringList &paths, const AppOpts &opts, QuickToolEnv &env)
{
    if (paths.isEmpty())
        return;
    // Only the external viewer asks about many files; the internal one refuses more than one
    // outright.
    if (opts.opts4().IsOn(AppOpts4::QVAskManyFiles) && paths.size() > qsizetype(opts.Num(AppOpts::QVConfirmManyFiles))
        && env.Ask(kQuickViewManyFiles, MB_OKCANCEL | MB_ICONQUESTION, {MsgArg(qint64(paths.size()))}) != IDOK)
        return;
    quickViewFiles(paths, opts, env, externalViewer(env));
}

void RunQuickViewInternal(const QStringList &paths, const AppOpts &opts, QuickToolEnv &env)
{
    if (paths.isEmpty())
        return;
    if (paths.size() > 1) {
        env.Ask(kQuickViewOnlyOne, MB_OK | MB_ICONERROR, {});
        return;
    }
    quickViewFiles(paths, opts, env, [&env](const QString &path) {
        // A false answer from OpenViewer counts as passed over, so the nothing-opened notice
        // follows.
        return env.OpenViewer(path) ? ViewStep::Opened : ViewStep::PassedOver;
    });
}

void RunQuickViewPath(const QString &path, bool external, const AppOpts &opts, QuickToolEnv &env)
{
    // An empty path does nothing and shows no message.
    if (path.isEmpty())
        return;
    if (external) {
        quickViewFiles({path}, opts, env, externalViewer(env));
        return;
    }
    quickViewFiles({path}, opts, env, [&env](const QString &file) {
        return env.ShowInViewer(file) ? ViewStep::Opened : ViewStep::PassedOver;
    });
}

// ---- The program's quick tools ----

namespace {

// Starts the external program of `tool` with `path` (none: the program alone) in `workDir`.
bool startExternalTool(Tool tool, const AppOpts &opts, const QString &path, const QString &workDir, QString *error)
{
    const ExternalToolConfig config = ExternalConfig(tool);
    std::optional<ToolCommandLine> line;
    // For an empty path only the program setting is used, with environment variables expanded and
    // spaces trimmed; a blank result means no command line.
    if (path.isEmpty()) {
        // Nothing to open: the program alone, not an empty argument.
        const QString program = ExpandEnvironment(opts.Str(config.pathValue), QProcessEnvironment::systemEnvironment());
        if (!program.trimmed().isEmpty())
            line = ToolCommandLine{program.trimmed(), {}};
    } else {
        line = BuildToolCommandLine(opts.Str(config.pathValue), opts.Str(config.argsValue), {path});
    }
    // Without a command line the error text is empty, and the callers still pass it to their
    // failure message.
    if (!line) {
        *error = QString();
        return false;
    }
    return LaunchTool(*line, workDir, error);
}

class PanelToolEnv : public QuickToolEnv
{
public:
    PanelToolEnv(QuickTools &tools, ViewFrame &panel, Tool tool) : m_tools(tools), m_panel(panel), m_tool(tool) {}

    int Ask(int textId, quint32 flags, const QList<MsgArg> &args) override
    {
        return MsgFmt(&m_panel, textId, flags, args);
    }
    void OpenEditor(const QString &path, std::optional<AutoFind> find) override
    {
        // Before SetMainFrame has made a QuickEdit, opening does nothing.
        if (QuickEdit *editors = m_tools.Editors())
            editors->Open(path, &m_panel, std::move(find));
    }
    bool IsOpenInEditor(const QString &path) const override
    {
        return m_tools.Editors() && m_tools.Editors()->FindOpen(path);
    }
    bool StartExternal(const QString &path, QString *error) override
    {
        // The editor works in the panel's folder, the viewer in the file's.
        const QString workDir = m_tool == Tool::QuickEdit ? m_panel.CurrentPath() : QFileInfo(path).absolutePath();
        return startExternalTool(m_tool, m_tools.Opts(), path, workDir, error);
    }

    bool OpenViewer(const QString &) override
    {
        // The path is not used: the viewer is opened on the panel itself.
        CMainFrame *frame = m_tools.MainFrame();
        if (!frame || !frame->Viewer())
            return false;
        frame->Viewer()->OpenForPanel(m_panel);
        return true;
    }

private:
    QuickTools &m_tools;
    ViewFrame &m_panel;
    Tool m_tool;
};

// Quick View of one path over a window that is not a panel.
class PathViewEnv : public QuickToolEnv
{
public:
    PathViewEnv(QuickTools &tools, QWidget *parent) : m_tools(tools), m_parent(parent) {}

    int Ask(int textId, quint32 flags, const QList<MsgArg> &args) override
    {
        return MsgFmt(m_parent, textId, flags, args);
    }
    // A view never edits.
    void OpenEditor(const QString &, std::optional<AutoFind>) override {}
    bool IsOpenInEditor(const QString &) const override { return false; }
    bool StartExternal(const QString &path, QString *error) override
    {
        // The viewer starts in the file's own folder.
        return startExternalTool(Tool::QuickView, m_tools.Opts(), path, QFileInfo(path).absolutePath(), error);
    }
    bool ShowInViewer(const QString &path) override
    {
        CMainFrame *frame = m_tools.MainFrame();
        if (!frame || !frame->Viewer())
            return false;
        frame->Viewer()->ShowPath(path);
        return true;
    }

private:
    QuickTools &m_tools;
    QWidget *m_parent;
};

class QuickToolsPanelPart : public PanelPart
{
public:
    QuickToolsPanelPart(ViewFrame &panel, QuickTools &tools) : PanelPart(panel), m_tools(&tools) {}

    // m_tools is a QPointer, so once QuickTools is gone the part reports every command and update
    // as not handled.
    bool OnCommand(int id) override { return m_tools && m_tools->Command(Panel(), id); }
    bool OnUpdateCommand(int id, CmdState &state) override { return m_tools && m_tools->Update(Panel(), id, state); }

private:
    QPointer<QuickTools> m_tools;
};

} // namespace

QuickTools::QuickTools(AppOpts &opts, QObject *parent)
    : QObject(parent)
    , m_opts(opts)
{
}

QuickTools::~QuickTools() = default;

void QuickTools::SetMainFrame(CMainFrame *frame)
{
    m_frame = frame;
    // Each call makes a new QuickEdit from the frame's options. A previous one is destroyed, and
    // its destructor deletes its editor windows.
    m_editors = std::make_unique<QuickEdit>(m_opts, frame->Opts());
    m_editors->SetMainFrame(frame);
}

void QuickTools::AttachPanel(ViewFrame &panel)
{
    panel.AddPart(std::make_unique<QuickToolsPanelPart>(panel, *this));
}

bool QuickTools::Update(ViewFrame &, int id, CmdState &state) const
{
    // Only the two Quick Edit ids pick the edit tool, and every other id is resolved as Quick
    // View. Ids that resolve to neither tool return false, leaving them to other parts.
    const Tool tool = id == cmd::QuickEditPreferred || id == cmd::QuickEditAlternative ? Tool::QuickEdit : Tool::QuickView;
    const std::optional<ToolRun> run = ResolveToolCommand(id, ExternalPreferred(tool, m_opts), QGuiApplication::queryKeyboardModifiers());
    if (!run || (run->tool != Tool::QuickEdit && run->tool != Tool::QuickView))
        return false;
    // Without an image preview in the program, a run that would need it is not offered.
    state.enabled = run->tool == Tool::QuickEdit || run->external || (m_frame && m_frame->Viewer());
    return true;
}

void QuickTools::ViewPath(QWidget *parent, const QString &path, Qt::KeyboardModifiers modifiers)
{
    // Ctrl or Shift turn the preferred viewer round, as Shift does for the panel's command.
    const bool flip = modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
    // The preferred viewer is flipped by the modifiers. For example, with the external viewer
    // preferred and Shift held, external is false and the internal viewer shows the path.
    const bool external = ExternalPreferred(Tool::QuickView, m_opts) != flip;
    WaitCursor wait;
    PathViewEnv env(*this, parent);
    RunQuickViewPath(path, external, m_opts, env);
}

bool QuickTools::Command(ViewFrame &panel, int id)
{
    const Tool tool = id == cmd::QuickEditPreferred || id == cmd::QuickEditAlternative ? Tool::QuickEdit : Tool::QuickView;
    const std::optional<ToolRun> run = ResolveToolCommand(id, ExternalPreferred(tool, m_opts), QGuiApplication::queryKeyboardModifiers());
    if (!run || (run->tool != Tool::QuickEdit && run->tool != Tool::QuickView))
        return false;
    // When the main frame's PolicyOn holds for the run's policy, the command counts as handled but
    // nothing runs.
    if (m_frame && m_frame->PolicyOn(run->policy, false))
        return true;
    if (run->tool == Tool::QuickView && !run->external && !(m_frame && m_frame->Viewer()))
        return false; // not offered (see Update)
    WaitCursor wait;
    QStringList paths;
    const ShellDataObject selection = panel.Selection(1);
    // A selected item without an absolute PIDL adds an empty string, which the Run functions pass
    // over.
    for (int i = 0; i < selection.count(); ++i) {
        const std::optional<PIDL> pidl = selection.absolute(i);
        paths.append(pidl ? QFile::decodeName(pidl->toNativePath()) : QString());
    }
    PanelToolEnv env(*this, panel, run->tool);
    // Only a Quick Edit run takes the handed-over search, and it takes it whether or not it opens
    // that file; a Quick View leaves the search in place.
    if (run->tool == Tool::QuickEdit)
        RunQuickEdit(paths, run->external, m_opts, env, std::exchange(m_handOver, std::nullopt));
    else if (run->external)
        RunQuickViewExternal(paths, m_opts, env);
    else
        RunQuickViewInternal(paths, m_opts, env);
    return true;
}

} // namespace korv
