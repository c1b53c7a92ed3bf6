/*
 * Routes the panels' finder commands either to an external program or to one built-in finder
 * window, and serves as that window's environment. Each panel gets a part that forwards command
 * and update calls here. Command resolves the tool, checks policy, then either launches the
 * configured program or opens the window, seeded from the selection and the saved finder options.
 * The window calls back through Frame, StartOperation, Navigate and Closed. Closed must clear the
 * pointer so the next command creates a new window instead of reusing the old one.
 */
#include "quickfind/quickfind.h"

#include "companion/msgbox.h"
#include "companion/strings.h"
#include "mainframe/mainframe.h"
#include "mainframe/runningops.h"
#include "mainframe/toolchoice.h"
#include "mainframe/toollauncher.h"
#include "panel/panelpart.h"
#include "panel/viewframe.h"
#include "quickedit/quicktools.h"
#include "quickfind/strids.h"
#include "settings/appopts.h"

#include <QFile>
#include <QGuiApplication>

namespace korv {

namespace {

// Forwards a panel's command calls to the finder. The QPointer turns null if the finder is
// destroyed first, and both calls then report the command as unhandled.
class QuickFindPanelPart : public PanelPart
{
public:
    QuickFindPanelPart(ViewFrame &panel, QuickFind &finder) : PanelPart(panel), m_finder(&finder) {}

    bool OnCommand(int id) override { return m_finder && m_finder->Command(Panel(), id); }
    bool OnUpdateCommand(int id, CmdState &state) override { return m_finder && m_finder->Update(Panel(), id, state); }

private:
    QPointer<QuickFind> m_finder;
};

// Replaces the %s and %d markers in text order, one argument per marker, and stops when the
// markers run out, so extra arguments are ignored. Example: "%d of %s" with {"a","b"} first finds
// %d at 0, giving "a of %s", then finds %s at 5, giving "a of b".
QString fillArgs(QString text, const QStringList &args)
{
    for (const QString &a : args) {
        const qsizetype s = text.indexOf(QLatin1String("%s"));
        const qsizetype d = text.indexOf(QLatin1String("%d"));
        const qsizetype at = s < 0 ? d : d < 0 ? s : qMin(s, d);
        if (at < 0)
            break;
        text.replace(at, 2, a);
    }
    return text;
}

} // namespace

// The default asker shows a real message box; SetAsker replaces it so tests can supply the
// answers.
QuickFind::QuickFind(AppOpts &opts, QuickTools *tools, QObject *parent)
    : QObject(parent)
    , m_opts(opts)
    , m_tools(tools)
    , m_ask([](QWidget *w, const QString &text, quint32 flags) { return Msg(w, text, flags); })
{
}

QuickFind::~QuickFind()
{
    if (m_window)
        m_window->close();
}

void QuickFind::AttachPanel(ViewFrame &panel)
{
    panel.AddPart(std::make_unique<QuickFindPanelPart>(panel, *this));
}

bool QuickFind::Update(ViewFrame &, int id, CmdState &) const
{
    return id == 32891 || id == 38601;
}

// Returns false only when the id does not resolve to the finder. Once it does, the command counts
// as handled even when a policy blocks it or the window dialog is abandoned.
bool QuickFind::Command(ViewFrame &panel, int id)
{
    const std::optional<ToolRun> run =
        ResolveToolCommand(id, ExternalPreferred(Tool::QuickFind, m_opts), QGuiApplication::queryKeyboardModifiers());
    if (!run || run->tool != Tool::QuickFind)
        return false;
    // Policies are read from the main window when there is one, otherwise from the panel itself.
    const auto policyOn = [&](const char *name) { return m_frame ? m_frame->PolicyOn(name, false) : panel.PolicyOn(name); };
    if (run->external) {
        if (policyOn("DisableMenuQuickFindAlt"))
            return true;
        // No desktop search to hand over to here: an empty program means the built-in window.
        if (!m_opts.Str(AppOpts::QFPath).trimmed().isEmpty()) {
            runExternal(panel);
            return true;
        }
    }
    if (policyOn("DisableMenuQuickFind"))
        return true;
    openWindow(panel);
    return true;
}

bool QuickFind::runExternal(ViewFrame &panel)
{
    QString folder = panel.CurrentPath();
    // Drops trailing slashes but keeps the root: "/home/a//" becomes "/home/a", while "/" stays
    // "/".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const std::optional<ToolCommandLine> line = BuildToolCommandLine(m_opts.Str(AppOpts::QFPath), m_opts.Str(AppOpts::QFArgs), {folder});
    QString why;
    if (line && LaunchTool(*line, folder, &why))
        return true;
    // A command line that cannot be built and a launch that fails both end in the same error
    // message.
    m_ask(&panel, ResStr(IDS_QF_EXTERNAL_FAILED), MB_OK | MB_ICONERROR);
    return false;
}

bool QuickFind::openWindow(ViewFrame &panel)
{
    // The search starts from what is selected; the focus shows where that begins.
    if (panel.View().selectedCount() > 1)
        panel.View().focusFirstSelected();
    if (m_window) {
        // An open window keeps its scope.
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return true;
    }
    FIF_DATA data;
    QString others;
    panel.FillSelectedData(&data, &others);
    const int usable = data.fileCount() + data.folderCount();
    const QString verb = ResStr(IDS_QF_VERB_SEARCH);
    // Some unusable items beside usable ones asks whether to go on with the usable count. Only
    // unusable items is an error. Nothing usable and no folder path asks for a selection.
    if (!others.isEmpty() && usable > 0) {
        if (m_ask(&panel, fillArgs(ResStr(IDS_QF_CANNOT_CONTINUE), {verb, others, QString::number(usable)}),
                  MB_YESNO | MB_ICONWARNING) != IDYES)
            return false;
    } else if (!others.isEmpty()) {
        m_ask(&panel, fillArgs(ResStr(IDS_QF_CANNOT_CHANGE), {verb, others}), MB_OK | MB_ICONERROR);
        return false;
    } else if (usable == 0 && data.folderPath.isEmpty()) {
        m_ask(&panel, fillArgs(ResStr(IDS_QF_SELECT_ITEMS), {verb}), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    data.matchCase = m_opts.opts4().IsOn(AppOpts4::QFMatchCase);
    data.findText = m_opts.Str(AppOpts::QFFindText);
    data.inclMask = m_opts.Str(AppOpts::QFInclMask);
    data.exclMask = m_opts.Str(AppOpts::QFExclMask);
    data.inclSubfolders = m_opts.Str(AppOpts::QFInclSubfolders);
    data.exclSubfolders = m_opts.Str(AppOpts::QFExclSubfolders);
    data.limit = qBound(FIF_DATA::kMinLimit, m_opts.Num(AppOpts::QFLimitResults), FIF_DATA::kMaxLimit);
    m_window = new DlgQuickFind(*this, std::move(data));
    if (m_frame)
        m_frame->AddToolWindow(m_window);
    m_window->show();
    m_window->activateWindow();
    return true;
}

FrameOpts *QuickFind::Frame()
{
    return m_frame ? &m_frame->Opts() : nullptr;
}

// Without a main window the operation runs on a list created on first use and parented to the
// finder, so it is deleted with the finder.
void QuickFind::StartOperation(std::unique_ptr<RunningOperation> op)
{
    if (m_frame) {
        m_frame->Operations().Start(std::move(op));
        return;
    }
    if (!m_ownOperations)
        m_ownOperations = new RunningOperations(this);
    m_ownOperations->Start(std::move(op));
}

void QuickFind::Navigate(const QByteArray &path, std::optional<AutoFind> find)
{
    if (!m_frame)
        return;
    m_frame->BringToFront();
    auto *panel = dynamic_cast<ViewFrame *>(m_frame->ActivePanel());
    if (!panel)
        return;
    // The search is handed to the tools before the object is shown, and the panel is told whether
    // a find follows.
    if (find && m_tools)
        m_tools->HandOver(QFile::decodeName(path), *find);
    panel->ShowObject(path, find.has_value());
}

void QuickFind::Closed()
{
    m_window = nullptr;
}

} // namespace korv
