// The drive bar's context menu and ejecting a volume.
#include "companion/folderview/propertiesdialog.h"
#include "companion/msgbox.h"
#include "companion/shell/shellfolder.h"
#include "companion/strings.h"
#include "mainframe/commands.h"
#include "mainframe/drivebar.h"
#include "mainframe/dynranges.h"
#include "settings/appopts.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QFile>
#include <QMenu>
#include <QMetaMethod>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>

#include <thread>

namespace korv {

namespace {

// Unmounting and powering off wait for buffers to be written; beyond this the device is stuck.
constexpr int kEjectTimeoutMs = 60000;

// Each item carries its command number in the action's data. contextMenuEvent reads it back with
// toInt and treats 0 as no choice, so no item may use 0.
QAction *addItem(QMenu *menu, const QString &text, int item)
{
    QAction *a = menu->addAction(text);
    a->setData(item);
    return a;
}

QString pathText(const PIDL &pidl)
{
    return dyn::MenuItemText(pidl.toPath());
}

// Fills the resource text's placeholder with the drive's short name, passed through MenuItemText.
QString driveText(int strId, const QString &shortName)
{
    return ResStr(strId).arg(dyn::MenuItemText(shortName));
}

} // namespace

// A known button gets its own items first. An id with no button, such as -1 outside every button,
// gets only the bar-wide items. The default item's data is the button id itself, which RunMenuItem
// takes as a plain click.
QMenu *DriveBar::BuildContextMenu(int id, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (const Button *b = ButtonOf(id)) {
        // RememberedFolder already gives the root while nothing is remembered; value_or covers the
        // case where it returns nothing.
        const PIDL target = RememberedFolder(id).value_or(b->root);
        // The root items appear only when they lead somewhere other than the first item. For
        // example, with nothing remembered the target equals the root, and each place is listed
        // once.
        const bool rootDiffers = PIDL::CompareAbs(target, b->root) != 0;
        const QString name = DriveShortName(b->volume.mount.mountPoint);
        menu->setDefaultAction(addItem(menu, pathText(target), id));
        if (rootDiffers)
            addItem(menu, pathText(b->root), drivecmd::Root);
        addItem(menu, driveText(IDS_DRIVE_PROPERTIES, name), drivecmd::DriveProperties);
        // Only removable media and discs get an eject item, which matches the two types Eject
        // accepts.
        if (b->volume.type == DriveType::Removable)
            addItem(menu, driveText(IDS_DRIVE_EJECT, name), drivecmd::Eject);
        else if (b->volume.type == DriveType::CdRom)
            addItem(menu, driveText(IDS_DRIVE_EJECT_DISC, name), drivecmd::Eject);
        menu->addSeparator();
        // The submenu repeats the same places under the passive command numbers, so RunMenuItem
        // emits them with passive set.
        QMenu *passive = menu->addMenu(ResStr(IDS_DRIVE_PASSIVE_PANEL));
        addItem(passive, pathText(target), drivecmd::PassiveRemembered);
        if (rootDiffers)
            addItem(passive, pathText(b->root), drivecmd::PassiveRoot);
    }
    // The separator is added only after drive items, so the menu for the bare bar does not start
    // with one.
    if (!menu->isEmpty())
        menu->addSeparator();

    // Items carried out elsewhere: their owners say whether they are available now.
    auto posted = [&](int strId, int item, bool checkable) {
        QAction *a = addItem(menu, ResStr(strId), item);
        // Without a state callback, the enabled and checked flags come from a default-constructed
        // CmdState.
        const CmdState state = m_stateOf ? m_stateOf(item) : CmdState{};
        a->setEnabled(state.enabled);
        if (checkable) {
            a->setCheckable(true);
            a->setChecked(state.checked);
        }
    };
    posted(IDS_DRIVE_MAP_NETWORK, cmd::MapNetworkDrive, false);
    posted(IDS_DRIVE_DISCONNECT_NETWORK, cmd::DisconnectNetworkDrive, false);
    menu->addSeparator();
    posted(IDS_DRIVE_REFRESH, cmd::DrivebarRefresh, false);
    // The bold item is read from the options bit that buildFont uses for the labels, not asked of
    // the owner.
    QAction *bold = addItem(menu, ResStr(IDS_DRIVE_BOLD), cmd::DrivebarLabelsToggle);
    bold->setCheckable(true);
    bold->setChecked(m_opts.opts2().IsOn(AppOpts2::DriveBarDisplayToggle));
    if (m_panel) {
        posted(IDS_DRIVE_SHOW_FOLDERBAR, cmd::PanelFolderBar, true);
        posted(IDS_DRIVE_SHOW_PANEL_TOOLBAR, cmd::PanelToolbar, true);
        posted(IDS_DRIVE_SHOW_PANEL_DRIVEBAR, cmd::PanelDrivebar, true);
    } else {
        posted(IDS_DRIVE_SHOW_TOOLBAR, cmd::ToolbarShow, true);
        posted(IDS_DRIVE_SHOW_DRIVEBAR, cmd::DrivebarShow, true);
        posted(IDS_DRIVE_SHOW_STATUSBAR, cmd::StatusbarShow, true);
    }
    return menu;
}

void DriveBar::RunMenuItem(int id, int item)
{
    // Checking ButtonOf restricts the plain-click case to a real button. Otherwise the item falls
    // through to the switch.
    if (item == id && ButtonOf(id)) {
        Q_EMIT buttonCommand(id, false, false);
        return;
    }
    // The root and passive items reuse buttonCommand with the flags that Alt and Shift give a
    // click.
    switch (item) {
    case drivecmd::Root:
        Q_EMIT buttonCommand(id, false, true);
        return;
    case drivecmd::PassiveRemembered:
        Q_EMIT buttonCommand(id, true, false);
        return;
    case drivecmd::PassiveRoot:
        Q_EMIT buttonCommand(id, true, true);
        return;
    case drivecmd::DriveProperties:
        if (const Button *b = ButtonOf(id)) {
            // A connected listener shows the properties. Otherwise the bar opens its own dialog,
            // which deletes itself when closed.
            if (isSignalConnected(QMetaMethod::fromSignal(&DriveBar::propertiesRequested))) {
                Q_EMIT propertiesRequested(b->root);
            } else {
                auto *dialog = new PropertiesDialog(ShellDataObject(iShellFolder::BindToAbs(b->root), {}), window());
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->show();
            }
        }
        return;
    case drivecmd::Eject:
        Eject(id);
        return;
    // Any other item is a command owned elsewhere and goes to the poster; with no poster set, it
    // is dropped.
    default:
        post(item);
    }
}

QString DriveBar::runProgramDirectly(const QStringList &argv)
{
    // The program is looked up on PATH first, so a missing tool returns "name: not installed", a
    // suffix that ejectStepsEnded recognizes.
    const QString program = QStandardPaths::findExecutable(argv.value(0));
    if (program.isEmpty())
        return QStringLiteral("%1: not installed").arg(argv.value(0));
    QProcess p;
    // Merging the output channels lets readAll below return whatever the tool printed on either
    // channel.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, argv.mid(1));
    // A process that does not start, or runs past kEjectTimeoutMs, is killed and given one second
    // to end. The returned text is then QProcess's error string.
    if (!p.waitForStarted() || !p.waitForFinished(kEjectTimeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return p.errorString();
    }
    // A crash or a non-zero exit code is a failure. The error text is the tool's output, or "exit
    // code N" when it printed nothing. An empty return means success.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString out = QString::fromLocal8Bit(p.readAll()).trimmed();
        return out.isEmpty() ? QStringLiteral("exit code %1").arg(p.exitCode()) : out;
    }
    return {};
}

// Refuses without side effects while another eject is running, for an id with no button, or for a
// drive that is neither removable nor a disc.
bool DriveBar::Eject(int id)
{
    const Button *found = ButtonOf(id);
    if (m_ejecting || !found || (found->volume.type != DriveType::Removable && found->volume.type != DriveType::CdRom))
        return false;
    // Copied by value, because the thread outlives this call and Fill may replace m_buttons in the
    // meantime.
    const Volume volume = found->volume;
    const QString name = DriveShortName(volume.mount.mountPoint);
    // The device goes to the tools as one argument of its own; only a block device path qualifies,
    // so nothing read from the mount table can pass for an option.
    const QString device = QFile::decodeName(volume.mount.source);
    // Refuses any source outside /dev/, or one such as /dev/../x, and warns with the drive name
    // and the device text.
    if (!device.startsWith(QLatin1String("/dev/")) || device.contains(QLatin1String("/../"))) {
        MsgFmt(window(), IDS_DRIVE_EJECT_FAILED, MB_OK | MB_ICONWARNING, {name, device});
        return false;
    }
    // Emitted before startEject, so listeners leave the volume before the unmount begins.
    Q_EMIT aboutToEject(volume.mount.mountPoint);
    startEject(volume);
    return true;
}

void DriveBar::startEject(const Volume &volume)
{
    // ejectStepsEnded undoes both m_ejecting and the wait cursor. If the bar is gone by then, only
    // the cursor is restored.
    m_ejecting = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString device = QFile::decodeName(volume.mount.source);
    const bool disc = volume.type == DriveType::CdRom;
    const ProgramRunner run = m_runProgram ? m_runProgram : ProgramRunner(&DriveBar::runProgramDirectly);
    // The thread only carries the guarded pointer to the main thread; the bar itself is reached
    // only there.
    QPointer<DriveBar> self(this);
    // The window keeps drawing and answering while the volume's buffers are written out.
    std::thread([self, run, device, disc, volume] {
        // The unmount runs first. The tray or power-off step runs only when the unmount returned
        // no error, so finishError stays empty otherwise.
        const QString unmountError = run({QStringLiteral("udisksctl"), QStringLiteral("unmount"), QStringLiteral("-b"), device});
        QString finishError;
        if (unmountError.isEmpty()) {
            // Off the file system now: opening the tray or powering off finishes the job.
            finishError = disc ? run({QStringLiteral("eject"), device})
                               : run({QStringLiteral("udisksctl"), QStringLiteral("power-off"), QStringLiteral("-b"), device});
        }
        QCoreApplication *app = QCoreApplication::instance();
        // With no application object left, there is nowhere to report to, and the result is
        // dropped.
        if (!app)
            return;
        // Queued onto the application object, so the result is handled on the user-interface
        // thread. If the bar was deleted meanwhile, only the cursor is restored.
        QMetaObject::invokeMethod(app, [self, volume, unmountError, finishError] {
            if (self)
                self->ejectStepsEnded(volume, unmountError, finishError);
            else
                QApplication::restoreOverrideCursor();
        }, Qt::QueuedConnection);
    }).detach();
}

void DriveBar::ejectStepsEnded(const Volume &volume, const QString &unmountError, const QString &finishError)
{
    QApplication::restoreOverrideCursor();
    m_ejecting = false;
    const QString name = DriveShortName(volume.mount.mountPoint);
    // An empty unmount error counts as ejected even if power-off failed; only a disc whose tray
    // stayed shut is warned about. With the default mount source, the bar refills at once.
    if (unmountError.isEmpty()) {
        // A stick that cannot be powered off is still safe to take out; a tray that stays shut
        // leaves the disc where the user cannot take it, so that is said.
        if (volume.type == DriveType::CdRom && !finishError.isEmpty())
            MsgFmt(window(), IDS_DRIVE_EJECT_FAILED, MB_OK | MB_ICONWARNING, {name, finishError});
        if (!m_mounts)
            Fill();
        Q_EMIT ejectFinished(true);
        return;
    }
    // A missing tool cannot be retried, so it is reported and the eject ends as not ejected.
    if (unmountError.endsWith(QLatin1String(": not installed"))) {
        MsgFmt(window(), IDS_DRIVE_EJECT_FAILED, MB_OK | MB_ICONWARNING, {name, unmountError});
        Q_EMIT ejectFinished(false);
        return;
    }
    // In use (or refused): offer to try again once whoever holds it has let go.
    QMenu retry(this);
    retry.addAction(QIcon::fromTheme(QStringLiteral("media-eject")), driveText(IDS_DRIVE_IN_USE_RETRY, name))->setData(1);
    retry.actions().constFirst()->setToolTip(unmountError);
    const Button *b = nullptr;
    // Finds the button again by mount point, because the buttons may have been rebuilt while the
    // thread ran; the last match wins.
    for (const Button &candidate : m_buttons) {
        if (candidate.volume.mount.mountPoint == volume.mount.mountPoint)
            b = &candidate;
    }
    // The retry menu opens below the drive's button, or at the cursor when that button is gone.
    const QPoint at = b && b->widget ? b->widget->mapToGlobal(QPoint(0, b->widget->height())) : QCursor::pos();
    // Any chosen action restarts the whole unmount; aboutToEject is not emitted again. Dismissing
    // the menu ends the eject as failed.
    if (runMenu(&retry, at)) {
        startEject(volume);
        return;
    }
    Q_EMIT ejectFinished(false);
}

} // namespace korv
