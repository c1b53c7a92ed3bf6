/*
 * Gives a panel its own drive bar on top of the panel and routes the bar's commands. Inside a main
 * window, command state and commands go through the frame; a panel on its own answers them itself.
 * On each folder change the bar marks the drive holding the folder, and only the active panel or a
 * panel without a frame records it, along with the main window's drive bar. Whether the bar is
 * hidden is stored per panel under the app key.
 */
#include "panel/drivebarpart.h"

#include "companion/regkey.h"
#include "mainframe/appservices.h"
#include "mainframe/commands.h"
#include "mainframe/drivebar.h"
#include "mainframe/drivebarcmds.h"
#include "mainframe/mainframe.h"
#include "panel/viewframe.h"

namespace korv {

namespace {

// Whether a panel hides its drive bar is kept per panel, as the user left it.
constexpr char kStoreKey[] = "PanelDriveBar";

// Panel index 0 gives "Hidden1".
QString hiddenValueName(int panelIndex)
{
    return QStringLiteral("Hidden%1").arg(panelIndex + 1);
}

} // namespace

DriveBarPart::DriveBarPart(ViewFrame &panel)
    : PanelPart(panel)
    , m_bar(new DriveBar(panel.App().Opts(), true))
{
    m_bar->setObjectName(QStringLiteral("PanelDriveBar"));
    // With a frame the router gives the state; without one the panel's own OnUpdateCommand fills
    // it in.
    m_bar->SetCommandState([this](int id) {
        if (CMainFrame *frame = Panel().MainFrame())
            return frame->Router().Update(id);
        CmdState state;
        state.enabled = Panel().OnUpdateCommand(id, state);
        return state;
    });
    m_bar->SetCommandPoster([this](int id) {
        // Posted to run after the bar's click handling; the QPointer drops the command if the
        // panel was destroyed in between.
        QPointer<ViewFrame> panel(&Panel());
        QMetaObject::invokeMethod(&Panel(), [panel, id] {
            if (!panel)
                return;
            if (CMainFrame *frame = panel->MainFrame())
                frame->RunCommand(id);
            else
                panel->OnCommand(id);
        }, Qt::QueuedConnection);
    });
    connect(m_bar, &DriveBar::buttonCommand, this, &DriveBarPart::buttonCommand);
    connect(m_bar, &DriveBar::aboutToEject, this, &DriveBarPart::leaveVolume);
    // Once the bar is filled, the drive holding the current folder is marked.
    connect(m_bar, &DriveBar::filled, this, [this] {
        m_bar->SetCurrentDrive(m_bar->DriveOf(Panel().CurrentFolder()));
    });
    connect(&panel, &ViewFrame::folderChanged, this, &DriveBarPart::folderChanged);
    panel.AddTopBar(m_bar, 1);
    RegKey key;
    // A missing key or a value of 0 leaves the bar shown.
    if (key.OpenApp(QLatin1String(kStoreKey), false) && key.GetDWORD(hiddenValueName(panel.PanelIndex()), 0))
        m_bar->hide();
    m_bar->Fill();
}

DriveBar *DriveBarPart::mainBar() const
{
    CMainFrame *frame = Panel().MainFrame();
    return frame ? frame->findChild<DriveBar *>(QStringLiteral("DriveBar"), Qt::FindDirectChildrenOnly) : nullptr;
}

void DriveBarPart::folderChanged()
{
    const PIDL &folder = Panel().CurrentFolder();
    const int drive = m_bar->DriveOf(folder);
    m_bar->SetCurrentDrive(drive);
    CMainFrame *frame = Panel().MainFrame();
    // An inactive panel only marks its drive; remembering is left to the active one.
    if (frame && frame->ActivePanel() != &Panel())
        return;
    m_bar->Remember(folder, drive);
    if (DriveBar *main = mainBar()) {
        m_bar->SetTargetSource(main);
        const int mainDrive = main->DriveOf(folder);
        main->Remember(folder, mainDrive);
        main->SetCurrentDrive(mainDrive);
    }
}

void DriveBarPart::buttonCommand(int id, bool passive, bool root)
{
    CMainFrame *frame = Panel().MainFrame();
    DriveBar *main = mainBar();
    // Only a drive the main window's bar also has goes through the main window's command.
    if (frame && main && main->ButtonOf(id)) {
        // A click into a panel's bar is a click into the panel: it becomes the active one, and the
        // main window's command takes it (or, with Shift, the other panel) to the drive.
        m_bar->SetTargetSource(main);
        frame->SetActivePanel(&Panel(), true, true);
        main->SetCommandFlags(passive, root);
        frame->RunCommand(id);
        return;
    }
    // A panel on its own has no other panel to send.
    if (const std::optional<PIDL> target = m_bar->Target(id, root); target && !passive)
        Panel().BrowseTo(*target, Sbsp::Absolute, 1, true);
}

// Called before an eject: with a frame every panel on the volume is sent off it; alone, only this
// panel leaves, and only if its path is on that volume.
void DriveBarPart::leaveVolume(const QByteArray &mountPoint)
{
    if (CMainFrame *frame = Panel().MainFrame()) {
        SendPanelsOffVolume(*frame, mountPoint);
        return;
    }
    if (IsOnVolume(Panel().CurrentPath(), mountPoint))
        Panel().SetStartupFolder(QStringLiteral("computer:///"), {});
}

void DriveBarPart::storeHidden() const
{
    RegKey key;
    if (key.OpenApp(QLatin1String(kStoreKey), true))
        key.SetDWORD(hiddenValueName(Panel().PanelIndex()), m_bar->isHidden() ? 1 : 0);
}

bool DriveBarPart::OnCommand(int id)
{
    switch (id) {
    case cmd::PanelDrivebar:
        // When the policy is on, nothing toggles but the command still counts as handled.
        if (!Panel().PolicyOn("DisableMenuViewDrivebarShow")) {
            // Toggles visibility; the new state is stored at once.
            m_bar->setVisible(m_bar->isHidden());
            storeHidden();
        }
        return true;
    case cmd::PanelResetDrivebar:
        if (!Panel().PolicyOn("DisableMenuViewDrivebarReset"))
            m_bar->Fill();
        return true;
    default:
        return false;
    }
}

bool DriveBarPart::OnUpdateCommand(int id, CmdState &state)
{
    switch (id) {
    case cmd::PanelDrivebar:
        state.checked = !m_bar->isHidden();
        return true;
    case cmd::PanelResetDrivebar:
        // Handled with the state left as given.
        return true;
    default:
        return false;
    }
}

} // namespace korv
