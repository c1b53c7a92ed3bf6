#pragma once

#include "companion/pidl.h"
#include "companion/shell/volumetable.h"
#include "mainframe/cmdtarget.h"

#include <QFont>
#include <QPointer>
#include <QToolBar>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QToolButton;

namespace korv {

class AppOpts;

// Texts of the drive bars (string table 9470 and up).
enum DriveBarStrId : int {
    IDS_DRIVE_PROPERTIES = 9470,
    IDS_DRIVE_EJECT = 9471,
    IDS_DRIVE_EJECT_DISC = 9472,
    IDS_DRIVE_PASSIVE_PANEL = 9473,
    IDS_DRIVE_MAP_NETWORK = 9474,
    IDS_DRIVE_DISCONNECT_NETWORK = 9475,
    IDS_DRIVE_REFRESH = 9476,
    IDS_DRIVE_BOLD = 9477,
    IDS_DRIVE_IN_USE_RETRY = 9478,
    IDS_DRIVE_EJECT_FAILED = 9479,
    IDS_DRIVE_SHOW_TOOLBAR = 9480,
    IDS_DRIVE_SHOW_DRIVEBAR = 9481,
    IDS_DRIVE_SHOW_STATUSBAR = 9482,
    IDS_DRIVE_SHOW_FOLDERBAR = 9483,
    IDS_DRIVE_SHOW_PANEL_TOOLBAR = 9484,
    IDS_DRIVE_SHOW_PANEL_DRIVEBAR = 9485,
};

// Command numbers of the drive bars' menus.
namespace drivecmd {
constexpr int DriveProperties = 38418;
constexpr int Eject = 38421;
constexpr int Root = 39061;
constexpr int PassiveRemembered = 39062;
constexpr int PassiveRoot = 39063;
} // namespace drivecmd

// Image of a drive kind in the bar's strip (0 floppy, 1 fixed, 2 remote, 3 optical, 4 RAM disk,
// 5 other removable); -1 for kinds the bar leaves out.
int DriveImageIndex(DriveType type, const MountEntry &mount);
// The freedesktop icon name of an image index.
QString DriveIconName(int image);
// The label under a button: the last component of the mount point, "/" for the root.
QString DriveShortName(const QByteArray &mountPoint);
// The value name a remembered folder is kept under: the mount point, percent-encoded because
// value names cannot hold '/'. A volume's number means nothing after a reboot; its mount point does.
QString DriveValueName(const QByteArray &mountPoint);

// One button per mounted volume, taking a panel to the folder it last showed on that volume. The
// main window has one and each panel has one ("panel" bar); they differ only in which settings size
// them and which bar-visibility items their menu offers.
class DriveBar : public QToolBar
{
    Q_OBJECT

public:
    struct Button
    {
        Volume volume;
        int image = 1;
        PIDL root;
        PIDL remembered;
        QToolButton *widget = nullptr;
        // The bar's action holding the widget; deleting it deletes the widget.
        QAction *action = nullptr;
    };

    DriveBar(AppOpts &opts, bool panel, QWidget *parent = nullptr);
    ~DriveBar() override;

    bool IsPanelBar() const { return m_panel; }

    // Where the mount table comes from (by default the process's own, followed by the shared
    // MountWatcher, which refills the bar on every mount change); a seam for tests.
    void SetMountSource(std::function<QList<MountEntry>()> source);
    // How a menu item's state is asked and how a command is posted (by the bar's owner: the main
    // window's router, or the panel).
    void SetCommandState(std::function<CmdState(int)> stateOf) { m_stateOf = std::move(stateOf); }
    void SetCommandPoster(std::function<void(int)> post) { m_post = std::move(post); }
    // How a context menu is shown (by default modally at the point); a seam for tests.
    void SetMenuRunner(std::function<QAction *(QMenu *, const QPoint &)> run) { m_runMenu = std::move(run); }
    // How an eject step runs a program (argv[0] is the program); returns its error text, empty on
    // success. A seam for tests; by default the program is started directly, never through a shell.
    using ProgramRunner = std::function<QString(const QStringList &argv)>;
    void SetProgramRunner(ProgramRunner run) { m_runProgram = std::move(run); }

    // Builds font, images and buttons from the current mount table, then reads the remembered
    // folders back.
    void Fill();
    const std::vector<Button> &Buttons() const { return m_buttons; }
    const Button *ButtonOf(int id) const;
    QToolButton *ButtonWidget(int id) const;
    QFont LabelFont() const { return m_font; }
    int ImageSize() const;

    // The drive number of the volume holding `folder` (-1 when none of the bar's).
    int DriveOf(const PIDL &folder) const;
    // The drive's button keeps `folder` as the place to go back to (and the store keeps it too).
    void Remember(const PIDL &folder, int drive);
    // Marks the button of the drive the active panel shows (-1: none).
    void SetCurrentDrive(int drive);
    int CurrentDrive() const { return m_currentDrive; }

    // Where button `id` leads: the drive's root with `root`, else the remembered folder while it
    // exists, else the root. Nothing for a number that has no button.
    std::optional<PIDL> Target(int id, bool root) const;
    // The remembered folder as it stands, without asking the disk whether it still exists (a
    // volume whose server is gone would hold up whoever asks); the click checks.
    std::optional<PIDL> RememberedFolder(int id) const;
    // A panel's bar in the main window leads where the main bar does: the main bar's buttons
    // remember the folders of whichever panel was active, which is where its commands go.
    void SetTargetSource(DriveBar *bar) { m_targetSource = bar; }
    // The tool tip and status prompt of a button.
    QString ButtonText(int id) const;

    // The flags of the next button command (Shift: passive, Alt: root), read once by the command.
    void SetCommandFlags(bool passive, bool root);
    std::pair<bool, bool> TakeCommandFlags();

    // The context menu of button `id` (-1: the bar outside a button). The caller owns it.
    QMenu *BuildContextMenu(int id, QWidget *parent);
    // Carries out a chosen menu item of button `id`.
    void RunMenuItem(int id, int item);

    // Ejects the drive of button `id` (removable media and discs only). The programs that do it
    // run off the user-interface thread (writing buffers out can take a minute); `ejectFinished`
    // tells how it ended. False when it was refused at once (not ejectable, no device, one eject
    // already under way).
    bool Eject(int id);
    bool IsEjecting() const { return m_ejecting; }

Q_SIGNALS:
    // A button was clicked, or a menu item asked for a button command with flags.
    void buttonCommand(int id, bool passive, bool root);
    // A volume is about to be ejected: panels showing it must leave it first.
    void aboutToEject(const QByteArray &mountPoint);
    // The drive properties were asked for; with nobody listening the bar shows them itself.
    void propertiesRequested(const PIDL &root);
    void filled();
    // An eject has ended: the volume is off the system, or it is still there (in use, refused).
    void ejectFinished(bool ejected);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QList<MountEntry> mounts() const;
    void buildFont();
    void loadRemembered();
    void storeRemembered(const Button &b) const;
    void post(int id);
    QAction *runMenu(QMenu *menu, const QPoint &pos);
    static QString runProgramDirectly(const QStringList &argv);
    void startEject(const Volume &volume);
    void ejectStepsEnded(const Volume &volume, const QString &unmountError, const QString &finishError);
    Button *buttonOf(int id);

    AppOpts &m_opts;
    bool m_panel = false;
    QFont m_font;
    std::vector<Button> m_buttons;
    int m_currentDrive = -1;
    bool m_passiveFlag = false;
    bool m_rootFlag = false;
    std::function<QList<MountEntry>()> m_mounts;
    QPointer<DriveBar> m_targetSource;
    std::function<CmdState(int)> m_stateOf;
    std::function<void(int)> m_post;
    std::function<QAction *(QMenu *, const QPoint &)> m_runMenu;
    ProgramRunner m_runProgram;
    bool m_ejecting = false;
};

} // namespace korv
