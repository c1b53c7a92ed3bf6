#include "mainframe/drivebarcmds.h"

#include "mainframe/appservices.h"
#include "mainframe/cmdstatbar.h"
#include "mainframe/commands.h"
#include "mainframe/drivebar.h"
#include "mainframe/dynranges.h"
#include "mainframe/freespace.h"
#include "mainframe/mainframe.h"
#include "mainframe/panehost.h"
#include "settings/appopts.h"

#include <QFile>

namespace korv {

// A volume mounted inside the one being ejected counts too: it would keep the outer one busy
// all the same.
bool IsOnVolume(const QString &path, const QByteArray &mountPoint)
{
    // The path is compared as encoded file-system bytes, the same form as the mount point; an
    // empty path or mount point never matches.
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || mountPoint.isEmpty())
        return false;
    // The root volume holds every absolute path.
    if (mountPoint == "/")
        return native.startsWith('/');
    // The added slash keeps a sibling with a longer name out: for mount point /media/usb,
    // /media/usb/x matches but /media/usb2/x does not.
    return native == mountPoint || native.startsWith(QByteArray(mountPoint + '/'));
}

void SendPanelsOffVolume(CMainFrame &frame, const QByteArray &mountPoint)
{
    // Either panel may be null and is then skipped.
    for (PaneHost *pane : {frame.ActivePanel(), frame.PassivePanel()}) {
        if (pane && IsOnVolume(pane->CurrentPath(), mountPoint))
            pane->SetStartupFolder(QStringLiteral("computer:///"), {});
    }
}

DriveBarCommands::DriveBarCommands(CMainFrame &frame, DriveBar &bar)
    : m_frame(frame)
    , m_bar(bar)
{
    // Button enabling comes from the window's router, the same source the window's menus are
    // updated from.
    m_bar.SetCommandState([this](int id) { return m_frame.Router().Update(id); });
    m_bar.SetCommandPoster([this](int id) {
        // The command is queued, so it runs after the bar's own event handling has returned rather
        // than inside it.
        QMetaObject::invokeMethod(&m_frame, [this, id] { m_frame.RunCommand(id); }, Qt::QueuedConnection);
    });
    connect(&m_bar, &DriveBar::buttonCommand, this, [this](int id, bool passive, bool root) {
        // The flags are stored before the command runs so that goToButton can take them; here the
        // command runs at once, not queued.
        m_bar.SetCommandFlags(passive, root);
        m_frame.RunCommand(id);
    });
    connect(&m_bar, &DriveBar::aboutToEject, this, [this](const QByteArray &mountPoint) {
        SendPanelsOffVolume(m_frame, mountPoint);
    });
    connect(&m_frame, &CMainFrame::activePanelChanged, this, &DriveBarCommands::ShowActiveDrive);
    connect(&m_bar, &DriveBar::filled, this, &DriveBarCommands::ShowActiveDrive);
}

void DriveBarCommands::ShowActiveDrive()
{
    const PaneHost *active = m_frame.ActivePanel();
    // With no active panel, or a path that gives no PIDL, the drive is -1.
    const std::optional<PIDL> folder = active ? PIDL::fromPath(active->CurrentPath()) : std::nullopt;
    const int drive = folder ? m_bar.DriveOf(*folder) : -1;
    // The bar is set only when the drive actually changed.
    if (drive != m_bar.CurrentDrive())
        m_bar.SetCurrentDrive(drive);
}

void DriveBarCommands::RefillAll()
{
    m_bar.Fill();
    // findChildren also returns the main bar, which is skipped so that it is filled only once.
    for (DriveBar *bar : m_frame.findChildren<DriveBar *>()) {
        if (bar != &m_bar)
            bar->Fill();
    }
}

void DriveBarCommands::goToButton(int id)
{
    // The flags belong to this one command, whatever happens to it.
    const auto [passive, root] = m_bar.TakeCommandFlags();
    const std::optional<PIDL> target = m_bar.Target(id, root);
    PaneHost *active = m_frame.ActivePanel();
    if (!target || !active)
        return;
    const QString path = target->toPath();
    // Without the passive flag, the active panel opens the target itself.
    if (!passive) {
        active->SetStartupFolder(path, {});
        return;
    }
    // The passive panel is made active so that it opens the folder, and then the previous panel is
    // made active again; if that activation fails, nothing is opened.
    PaneHost *other = m_frame.PassivePanel();
    if (!other || !m_frame.SetActivePanel(other, true))
        return;
    other->SetStartupFolder(path, {});
    m_frame.SetActivePanel(active, true);
}

void DriveBarCommands::refresh()
{
    // The free space the status bar keeps for removable and network volumes is read again too.
    if (CmdStatBar *status = m_frame.StatBar())
        status->FreeSpace().ClearCache();
    // Rebuilt twice round the panels' bars, as the window's layout may change in between.
    m_bar.Fill();
    for (DriveBar *bar : m_frame.findChildren<DriveBar *>()) {
        if (bar != &m_bar)
            bar->Fill();
    }
    m_bar.Fill();
    m_frame.update();
}

bool DriveBarCommands::OnCommand(int id)
{
    // Any number in the drive-button range is handled here and reported as handled.
    if (dyn::kDriveButtons.Contains(id)) {
        goToButton(id);
        return true;
    }
    switch (id) {
    case cmd::DrivebarShow:
        // The bar's visibility flips unless the policy forbids it; the command counts as handled
        // either way.
        if (!m_frame.PolicyOn("DisableMenuViewDrivebarShow", true))
            m_bar.setVisible(m_bar.isHidden());
        return true;
    case cmd::DrivebarRefresh:
        // A refresh happens only once the window is ready.
        if (m_frame.IsReady() && !m_frame.PolicyOn("DisableMenuViewDrivebarReset", true))
            refresh();
        return true;
    case cmd::DrivebarLabelsToggle: {
        AppOpts2 &opts2 = m_frame.App().Opts().opts2();
        // The labels option bit is flipped, and every bar is refilled so that each one shows the
        // change.
        opts2.Set(BoolOpts::Mask(AppOpts2::DriveBarDisplayToggle), !opts2.IsOn(AppOpts2::DriveBarDisplayToggle));
        RefillAll();
        return true;
    }
    default:
        return false;
    }
}

bool DriveBarCommands::OnUpdateCommand(int id, CmdState &state)
{
    if (dyn::kDriveButtons.Contains(id)) {
        // A drive number is enabled only while the bar has a button for it.
        state.enabled = m_bar.ButtonOf(id) != nullptr;
        return true;
    }
    switch (id) {
    case cmd::DrivebarShow:
        state.checked = !m_bar.isHidden();
        return true;
    case cmd::DrivebarRefresh:
        // The command is handled, with the state left as the caller gave it.
        return true;
    case cmd::DrivebarLabelsToggle:
        state.checked = m_frame.App().Opts().opts2().IsOn(AppOpts2::DriveBarDisplayToggle);
        return true;
    default:
        return false;
    }
}

} // namespace korv
