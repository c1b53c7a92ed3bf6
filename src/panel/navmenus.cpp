/*
 * Builds and shows the panel's popup menus: the fixed navigation menu, a menu of the numbered
 * mounted volumes, and a menu of the mounted network file systems. OnCommand picks the panel a
 * command is for, builds the matching menu and hands it to showBelowTitle, which runs it below
 * that panel's title and then deletes it. A navigation item posts its command id to run after the
 * menu closes, while a drive or network item browses through goTo. The mount table comes from the
 * test seam when one is set, else from the process's mount table, and it is fetched again for each
 * menu built.
 */
#include "panel/navmenus.h"

#include "companion/visiblename.h"

#include "companion/shell/icons.h"
#include "companion/shell/volumetable.h"
#include "mainframe/cmdtable.h"
#include "mainframe/drivebar.h"
#include "mainframe/dynranges.h"
#include "mainframe/mainframe.h"
#include "mainframe/panellayout.h"
#include "panel/viewframe.h"

#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>

namespace korv {

namespace {

// Command ids handled here. The drives and network groups each have one id for the active panel
// and one each for the first and second panel.
constexpr int kNavigationMenu = 32803;
constexpr int kDrives = 38122;
constexpr int kDrivesFirst = 32807;
constexpr int kDrivesSecond = 32808;
constexpr int kNetwork = 38112;
constexpr int kNetworkFirst = 32823;
constexpr int kNetworkSecond = 32824;

bool isDrivesCommand(int id)
{
    return id == kDrives || id == kDrivesFirst || id == kDrivesSecond;
}

bool isNetworkCommand(int id)
{
    return id == kNetwork || id == kNetworkFirst || id == kNetworkSecond;
}

// Maps a volume type to a theme icon name. Any type not listed gets the hard-disk icon.
QString driveIcon(DriveType type)
{
    switch (type) {
    case DriveType::Removable:
        return QStringLiteral("drive-removable-media");
    case DriveType::Remote:
        return QStringLiteral("folder-remote");
    case DriveType::CdRom:
        return QStringLiteral("drive-optical");
    default:
        return QStringLiteral("drive-harddisk");
    }
}

} // namespace

NavMenusPart::NavMenusPart(ViewFrame &panel)
    : PanelPart(panel)
{
}

QList<MountEntry> NavMenusPart::mounts() const
{
    // Called each time a menu is built, so each menu lists the mounts as they are at that moment.
    return m_mounts ? m_mounts() : currentMounts();
}

ViewFrame &NavMenusPart::TargetPanel(int id) const
{
    CMainFrame *frame = Panel().MainFrame();
    // Without a main window, or with only one panel shown, every id goes to this panel.
    if (!frame || !frame->Layout().IsSplit())
        return Panel();
    int index = -1;
    if (id == kDrivesFirst || id == kNetworkFirst)
        index = 0;
    else if (id == kDrivesSecond || id == kNetworkSecond)
        index = 1;
    // The active-panel ids (kDrives, kNetwork) leave index at -1 and so stay on this panel. A slot
    // that holds no ViewFrame falls back to this panel as well.
    if (index < 0)
        return Panel();
    auto *target = qobject_cast<ViewFrame *>(frame->PanelAt(index));
    return target ? *target : Panel();
}

bool NavMenusPart::OnCommand(int id)
{
    if (id == kNavigationMenu) {
        showBelowTitle(Panel(), BuildNavigationMenu(&Panel()));
        return true;
    }
    if (isDrivesCommand(id)) {
        // A command switched off by policy still counts as handled: it is swallowed, not passed
        // on, and no menu opens.
        if (Panel().PolicyOn("DisableMenuFolderDrive"))
            return true;
        ViewFrame &target = TargetPanel(id);
        // The menu appears under the target's title but is parented to this panel. activateFirst
        // is true only for the first/second-panel ids; for example, 32807 makes the first panel
        // active before browsing.
        showBelowTitle(target, BuildDrivesMenu(target, id != kDrives, &Panel()));
        return true;
    }
    if (isNetworkCommand(id)) {
        if (Panel().PolicyOn("DisableMenuFolderNetwork"))
            return true;
        ViewFrame &target = TargetPanel(id);
        showBelowTitle(target, BuildNetworkMenu(target, id != kNetwork, &Panel()));
        return true;
    }
    return false;
}

bool NavMenusPart::OnUpdateCommand(int id, CmdState &)
{
    // Claims every id this part opens a menu for and leaves the state as it came.
    return id == kNavigationMenu || isDrivesCommand(id) || isNetworkCommand(id);
}

QMenu *NavMenusPart::BuildNavigationMenu(QWidget *parent)
{
    struct Item
    {
        int id;
        const char *text;
        const char *icon;
    };
    // A null text marks a separator. Each id is a command that an item runs through postCommand.
    static constexpr Item kItems[] = {
        {38102, QT_TRANSLATE_NOOP("korv::NavMenus", "&Up one level"), "go-up"},
        {38116, QT_TRANSLATE_NOOP("korv::NavMenus", "&Documents"), "folder-documents"},
        {32853, QT_TRANSLATE_NOOP("korv::NavMenus", "&Computer"), "computer"},
        {38117, QT_TRANSLATE_NOOP("korv::NavMenus", "&Network"), "network-workgroup"},
        {38104, QT_TRANSLATE_NOOP("korv::NavMenus", "&Desktop"), "user-desktop"},
        {0, nullptr, nullptr},
        {38113, QT_TRANSLATE_NOOP("korv::NavMenus", "Fav&orites..."), "bookmarks"},
        {38108, QT_TRANSLATE_NOOP("korv::NavMenus", "&History..."), "document-open-recent"},
        {38110, QT_TRANSLATE_NOOP("korv::NavMenus", "&Go to..."), "go-jump"},
    };
    auto *menu = new QMenu(parent);
    IconCache &icons = Panel().View().icons();
    CMainFrame *frame = Panel().MainFrame();
    for (const Item &item : kItems) {
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(icons.named(QString::fromLatin1(item.icon), QStringLiteral("folder")),
                                     QCoreApplication::translate("korv::NavMenus", item.text));
        a->setData(item.id);
        a->setStatusTip(CommandPrompt(item.id));
        // The items are the commands themselves: enabled as the main window's menu shows them.
        CmdState state;
        // With a main window its command router decides. A lone panel asks itself, and an id the
        // panel does not claim is shown disabled.
        if (frame)
            state = frame->Router().Update(item.id);
        else if (!Panel().OnUpdateCommand(item.id, state))
            state.enabled = false;
        a->setEnabled(state.enabled);
        // Up one level is the menu's default item.
        if (item.id == 38102)
            menu->setDefaultAction(a);
        const int id = item.id;
        // The menu is the connection's context, so the slot is disconnected when the menu is
        // deleted.
        QObject::connect(a, &QAction::triggered, menu, [this, id] { postCommand(id); });
    }
    return menu;
}

QMenu *NavMenusPart::BuildDrivesMenu(ViewFrame &target, bool activateFirst, QWidget *parent)
{
    const QList<MountEntry> table = mounts();
    VolumeTable &volumes = VolumeTable::instance();
    // Only volumes whose table index has a drive-button id get an item; the others are skipped
    // below.
    const QList<Volume> drives = volumes.Volumes(table);
    const QByteArray ownPath = QFile::encodeName(target.CurrentPath());
    // The volume holding the target's current folder becomes the default item. With an empty path,
    // own is -1 and no item is the default.
    const int own = ownPath.isEmpty() ? -1 : volumes.DriveOf(ownPath, table);

    auto *menu = new QMenu(parent);
    IconCache &icons = Panel().View().icons();
    // Guards the slots: an item chosen after the target panel has been destroyed does nothing.
    QPointer<ViewFrame> targetPanel(&target);
    for (const Volume &drive : drives) {
        const std::optional<int> id = dyn::kDriveButtons.Id(drive.index);
        if (!id)
            continue;
        // The mount point stands where another system shows a drive letter.
        const QString text = QStringLiteral("%1 (%2)").arg(drive.displayName, QFile::decodeName(drive.mount.mountPoint));
        QAction *a = menu->addAction(icons.named(driveIcon(drive.type), QStringLiteral("drive-harddisk")),
                                     dyn::MenuItemText(text));
        a->setData(*id);
        a->setStatusTip(VisibleName(QFile::decodeName(drive.mount.mountPoint)));
        if (drive.index == own)
            menu->setDefaultAction(a);
        // Copied out of the loop variable so that the slot keeps its own values after the loop
        // moves on.
        const QByteArray mountPoint = drive.mount.mountPoint;
        const int button = *id;
        QObject::connect(a, &QAction::triggered, menu, [this, targetPanel, activateFirst, button, mountPoint] {
            if (!targetPanel)
                return;
            // Where the drive bar's button leads: the folder last shown on that volume.
            // The bar's numbers are checked against the volume: a bar not yet refilled after a
            // mount change could hold another volume under the same number.
            std::optional<PIDL> folder;
            const DriveBar *bar = driveBar(*targetPanel);
            const DriveBar::Button *b = bar ? bar->ButtonOf(button) : nullptr;
            if (b && b->volume.mount.mountPoint == mountPoint)
                folder = bar->Target(button, false);
            if (!folder)
                folder = PIDL::fromNativePath(mountPoint);
            if (folder)
                goTo(*targetPanel, activateFirst, *folder);
        });
    }
    return menu;
}

const DriveBar *NavMenusPart::driveBar(const ViewFrame &target) const
{
    if (CMainFrame *frame = Panel().MainFrame()) {
        // The main window's bar, as a direct child, comes first; the target's own bar is looked up
        // only when that is not found.
        if (const auto *main = frame->findChild<DriveBar *>(QStringLiteral("DriveBar"), Qt::FindDirectChildrenOnly))
            return main;
    }
    // A panel on its own remembers the folders in its own bar.
    return target.findChild<DriveBar *>(QStringLiteral("PanelDriveBar"));
}

QMenu *NavMenusPart::BuildNetworkMenu(ViewFrame &target, bool activateFirst, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    IconCache &icons = Panel().View().icons();
    QPointer<ViewFrame> targetPanel(&target);
    int n = 0;
    for (const MountEntry &m : mounts()) {
        // Pseudo mounts and local mounts are skipped, and n counts only the network mounts listed.
        if (!m.isNetwork || m.isPseudo)
            continue;
        const std::optional<int> id = dyn::kNetworkItems.Id(n);
        // Once n runs past the range of dynamic network ids, every remaining mount is left out.
        if (!id)
            break;
        ++n;
        const QString text = QStringLiteral("%1 (%2)").arg(volumeDisplayName(m), QFile::decodeName(m.source));
        QAction *a = menu->addAction(icons.named(QStringLiteral("folder-remote"), QStringLiteral("folder")),
                                     dyn::MenuItemText(text));
        a->setData(*id);
        a->setStatusTip(CommandPrompt(*id));
        const QByteArray mountPoint = m.mountPoint;
        QObject::connect(a, &QAction::triggered, menu, [this, targetPanel, activateFirst, mountPoint] {
            // Each network item browses straight to its mount point, with no remembered folder.
            const std::optional<PIDL> folder = PIDL::fromNativePath(mountPoint);
            if (targetPanel && folder)
                goTo(*targetPanel, activateFirst, *folder);
        });
    }
    return menu;
}

void NavMenusPart::goTo(ViewFrame &target, bool activateFirst, const PIDL &folder)
{
    ViewFrame *active = &Panel();
    if (CMainFrame *frame = Panel().MainFrame()) {
        // activateFirst makes the target the active panel first. Whichever panel is active then
        // browses, so with activateFirst off that may be a panel other than the target.
        if (activateFirst && frame->ActivePanel() != &target)
            frame->SetActivePanel(&target, true);
        if (auto *now = qobject_cast<ViewFrame *>(frame->ActivePanel()))
            active = now;
    } else if (activateFirst) {
        // Without a main window, this panel browses unless activateFirst names the target.
        active = &target;
    }
    active->BrowseTo(folder, Sbsp::Absolute, 1, true);
}

void NavMenusPart::showBelowTitle(ViewFrame &target, QMenu *menu)
{
    // An empty drives or network menu is not shown at all.
    if (menu->isEmpty()) {
        menu->deleteLater();
        return;
    }
    const QPoint pos = target.GetPopupPoint();
    // exec blocks until the menu closes. A test runner must be done with the menu when it returns,
    // since the menu is scheduled for deletion right after.
    if (m_runMenu)
        m_runMenu(menu, pos);
    else
        menu->exec(pos);
    menu->deleteLater();
}

void NavMenusPart::postCommand(int id)
{
    // Posted, so the command runs once the menu is closed, as a menu item of the main window does.
    if (CMainFrame *frame = Panel().MainFrame()) {
        QMetaObject::invokeMethod(frame, [frame, id] { frame->RunCommand(id); }, Qt::QueuedConnection);
        return;
    }
    // A lone panel runs the command itself. The QPointer drops the call if the panel is destroyed
    // before the queued call runs.
    QPointer<ViewFrame> panel(&Panel());
    QMetaObject::invokeMethod(&Panel(), [panel, id] {
        if (panel)
            panel->OnCommand(id);
    }, Qt::QueuedConnection);
}

} // namespace korv
