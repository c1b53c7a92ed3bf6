/*
 * Runs the Go to Folder command for one panel. GoToFolder fills the dialog with the panel's path,
 * sizes and places it, runs it through the replaceable runner or modally, stores its geometry, and
 * passes accepted text to Go. Go resolves the text with ResolveGoToText, then browses the panel,
 * shows an error, or starts the request through the replaceable starter or the static Start. A
 * starter's non-empty result is shown to the user as an error.
 */
#include "panel/gotofolder.h"
#include "panel/dlgplacement.h"

#include "companion/msgbox.h"
#include "companion/shell/launch.h"
#include "companion/shell/namespace.h"
#include "mainframe/appservices.h"
#include "mainframe/mainframe.h"
#include "panel/dlgbrowsefolder.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QtEndian>

namespace korv {

namespace {

constexpr int kGoTo = 38110;

} // namespace

GoToFolderPart::GoToFolderPart(ViewFrame &panel)
    : PanelPart(panel)
{
}

bool GoToFolderPart::OnCommand(int id)
{
    // Any other id is left for other parts; this one is consumed whatever GoToFolder then returns.
    if (id != kGoTo)
        return false;
    GoToFolder();
    return true;
}

bool GoToFolderPart::OnUpdateCommand(int id, CmdState &)
{
    // The state is left as the caller gave it; only the claim to the command is reported.
    return id == kGoTo;
}

bool GoToFolderPart::GoToFolder()
{
    ViewFrame &panel = Panel();
    if (panel.PolicyOn("DisableMenuFolderGoto"))
        return false;
    // A folder without a path starts as the name that leads back to it ("trash:///").
    QString text = panel.CurrentPath();
    // With no view the dialog starts empty.
    if (text.isEmpty() && panel.HasView())
        text = GetShellNameOf(panel.CurrentFolder(), ShellName::Parsing);
    AppOpts &opts = panel.App().Opts();
    DlgBrowseFolder dialog(text, opts.HiddenGoToFolders(), &panel);
    // The base folder stays the plain path, so it is empty for a folder that only has a parsing
    // name.
    dialog.SetBaseFolder(panel.CurrentPath());
    dialog.SetRoot(QFile::decodeName(panel.RootFolder()));
    // Hidden rows are saved as soon as the dialog reports them, so cancelling does not undo them.
    QObject::connect(&dialog, &DlgBrowseFolder::hiddenChanged, &dialog,
                     [&opts](const QList<quint32> &hidden) { opts.SetHiddenGoToFolders(hidden); });
    place(dialog);
    const int result = m_runDialog ? m_runDialog(dialog) : dialog.exec();
    // Geometry is stored whether the dialog was accepted or cancelled.
    storePlacement(dialog);
    if (result != QDialog::Accepted)
        return false;
    return Go(dialog.Text());
}

bool GoToFolderPart::Go(const QString &text)
{
    ViewFrame &panel = Panel();
    const GoToRequest request = ResolveGoToText(text, panel.CurrentPath());
    switch (request.kind) {
    case GoToRequest::Kind::Nothing:
        return false;
    case GoToRequest::Kind::Browse:
        return panel.BrowseTo(request.folder, Sbsp::Absolute, 1, true);
    case GoToRequest::Kind::Error:
        Msg(&panel, request.error, MB_OK | MB_ICONERROR);
        return false;
    // These three kinds fall through to be started; the other kinds returned above.
    case GoToRequest::Kind::Open:
    case GoToRequest::Kind::Run:
    case GoToRequest::Kind::OpenUrl:
        break;
    }
    // A starter set by SetStarter replaces Start; an empty result means success.
    const QString error = m_start ? m_start(request) : Start(request);
    if (!error.isEmpty()) {
        Msg(&panel, error, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

QString GoToFolderPart::Start(const GoToRequest &request)
{
    switch (request.kind) {
    case GoToRequest::Kind::Open:
        return RunPath(QFile::encodeName(request.program), QFile::encodeName(request.workDir));
    case GoToRequest::Kind::Run:
        return RunProcess(request.program, request.args, request.workDir);
    case GoToRequest::Kind::OpenUrl:
        if (!QDesktopServices::openUrl(request.url))
            return QCoreApplication::translate("korv::GoToFolder", "No application is set to open \"%1\".")
                .arg(request.url.toDisplayString());
        return {};
    // Other kinds have nothing to start and count as success.
    default:
        return {};
    }
}

void GoToFolderPart::place(DlgBrowseFolder &dialog) const
{
    ViewFrame &panel = Panel();
    CMainFrame *frame = panel.MainFrame();
    if (frame) {
        // The stored size is used only when there is a main frame and its stored value yields a
        // size.
        if (const std::optional<QSize> size = storedSize(frame->Opts().Bin(FrameOpts::DlgGoto)))
            dialog.resize(*size);
    }
    if (panel.App().Opts().pane().IsOn(PaneOpts::CenterDialogs)) {
        // Centered on the panel: a panel at global (100,50) sized 600x400 has center (399,249), so
        // a 300x200 dialog moves to (249,149).
        const QRect over(panel.mapToGlobal(QPoint(0, 0)), panel.size());
        dialog.move(over.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    } else {
        dialog.move(panel.GetPopupPoint());
    }
}

void GoToFolderPart::storePlacement(const DlgBrowseFolder &dialog) const
{
    // Without a main frame nothing is stored.
    if (CMainFrame *frame = Panel().MainFrame())
        frame->Opts().SetBin(FrameOpts::DlgGoto, placementOf(dialog.geometry()));
}

} // namespace korv
