/*
 * Runs the application's start-up, its messages with other running instances, the
 * application-level commands, restart and the end of the process. InitInstance performs ordered
 * steps: locale, setting aside a damaged store, the administrator's preload, crash recovery,
 * opening the instance channel, settings, the another-instance decision, root-path policies,
 * start-up state, and building the main window with its command parts. m_startup is filled first
 * from settings and then from the command line, and applyStartupToMainFrame applies it. A folder
 * received by copy-data waits in m_pendingFolder until an ApplyPendingFolder message takes it.
 * ExitInstance stores options only when m_optsLoaded is set, releases the instance objects, and
 * only then runs a stored restart keyword.
 */
#include "app/korvapp.h"

#include "app/anotherinstance.h"
#include "app/dlganotherinstance.h"
#include "app/log.h"
#include "app/restart.h"
#include "app/sysinfo.h"
#include "welcome/dlgwelcome.h"

#include "compare/comparecmds.h"
#include "companion/cmdline.h"
#include "companion/crashguard.h"
#include "companion/hotkeyopts.h"
#include "companion/instance.h"
#include "companion/instanceevent.h"
#include "companion/msgbox.h"
#include "companion/optfile.h"
#include "companion/regkey.h"
#include "companion/strings.h"
#include "companion/sysprogress.h"
#include "fileops/fileops.h"
#include "imageview/imageview.h"
#include "quickedit/quicktools.h"
#include "quickfind/quickfind.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "panel/favorites.h"
#include "panel/viewframe.h"
#include "korvane_build.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <clocale>

namespace korv {

// Tries the program's own folder first, then the data folder relative to the binary. The first
// candidate that exists as a regular file wins; when neither does, the result is an empty string.
QString DefaultOptionsFile(const QString &programDir)
{
    const QString candidates[] = {
        programDir + QStringLiteral("/Default.opt"),
        QDir::cleanPath(programDir + QStringLiteral("/" KORVANE_DATA_FROM_BIN "/Default.opt")),
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

KorvApp::KorvApp(int &argc, char **argv, const QString &policiesFile)
    : QApplication(argc, argv)
    , m_policies(policiesFile)
{
    setApplicationName(QStringLiteral("Korvane"));
    setOrganizationName(QStringLiteral("Pellamor"));
    // Closing the last window does not end the program. The loop ends only when the main window is
    // destroyed (see the destroyed-to-quit connection in InitInstance), so closing help or dialog
    // windows never quits.
    setQuitOnLastWindowClosed(false);
    // Its existence is the whole signal; it is held, never waited on, for the life of the process.
    m_singleInstance = std::make_unique<SingleInstanceEvent>();
    // Whether another instance was already running is read once, at construction, and used later
    // in step 12.
    m_anotherInstance = m_singleInstance->anotherInstance();
}

KorvApp::~KorvApp() = default;

bool KorvApp::InitInstance()
{
    // 1. The user's locale for every category.
    std::setlocale(LC_ALL, "");
    // 2. The desktop groups our windows under our desktop entry.
    setDesktopFileName(QStringLiteral("korvane"));
    // 3. Updates come from the package manager: no command line ever carries an update request.

    // A store file damaged on disk must not take start-up down, nor block the preload below: it is
    // put aside before anything reads or writes the store.
    if (const std::optional<QString> kept = RegStore::quarantineIfDamaged())
        m_damagedStoreCopy = *kept;

    // 4. The administrator's option file goes into the store before anything reads it.
    if (!preloadSettings()) {
        // m_optsLoaded is still false here, so ExitInstance will not write options for this
        // aborted start.
        QMessageBox::critical(nullptr, QStringLiteral("Korvane"), ResStr(IDS_PRELOAD_FAILED));
        return false;
    }
    // 5. Messages between instances are typed; there is nothing to register.

    // 6. Crash recovery.
    int resetType = 0;
    // False only when the user chose to exit in the recovery dialog.
    if (!offerCrashRecovery(resetType))
        return false;

    // 7. This instance becomes reachable for the others.
    m_instance = std::make_unique<AppInstance>();
    // Must exist before handleAnotherInstance, which activates the peer through it. Messages that
    // arrive before the main window exists find m_mainFrame null, and the handlers check for that.
    m_instance->setHandler([this](const InstanceMessage &msg) { return onInstanceMessage(msg); });

    // 9. The zip-folder switches are recognised only as the whole command line.
    const QStringList args = arguments().mid(1);
    // A zip-folder switch ends start-up after an information message; no main window is built.
    if (MyCSCmdLine::ZipFolderSwitch(args) != MyCSCmdLine::ZipSwitch::None) {
        Msg(nullptr, QStringLiteral("Korvane has no zip-folder integration to switch on this system."),
            MB_OK | MB_ICONINFORMATION);
        return false;
    }

    // 10. From here on an abnormal end is noticed at the next start.
    SetupUnhandledExceptions();

    // 11. The settings.
    loadSettings(resetType);
    // Shown after loadSettings, when defaults are already in place; it tells the user where the
    // quarantined copy was kept.
    if (!m_damagedStoreCopy.isEmpty()) {
        Msg(nullptr,
            QStringLiteral("The settings file of Korvane was damaged and could not be read. Korvane starts with "
                           "the default settings; the damaged file was kept as:\n\n%1")
                .arg(m_damagedStoreCopy),
            MB_OK | MB_ICONWARNING);
    }

    // 12. Another instance.
    if (m_anotherInstance && !handleAnotherInstance())
        return false;

    // 13, 14: no update check; typed paths are completed by the views themselves.
    // 15. The shell-version flag describes old Windows shells; it is always off here.
    m_opts.Set(BoolOpts::Mask(AppOpts::ShellVersionFlag), false);

    // 16. Root-path policies.
    if (!checkRootPaths())
        return false;

    // 17, 18. Start-up state from the settings, then from the command line.
    takeStartupStateFromSettings();
    // Parsed after the settings, so command-line folders and show state override the stored
    // start-up values. Relative paths resolve against the current folder.
    MyCSCmdLine(m_startup, QDir::currentPath()).Parse(args);

    // 19. The splash window.
    if (m_opts.IsOn(AppOpts::ShowSplash) && m_startup.splash)
        ToggleSplash();

    // 20. The please-wait window while the main window comes up.
    if (!m_opts.IsOn(AppOpts::NoConnectionMessages))
        OpenPleaseWait(false);

    // 21. The main window.
    // The file commands equip each panel as it is built, then belong to the window.
    auto fileOps = std::make_unique<FileOps>();
    FileOps *ops = fileOps.get();
    // A raw pointer kept after ownership moves to the main frame through AddCommandPart; it is
    // valid only while the frame lives.
    m_fileOps = ops;
    // Created without a parent, because the frame does not exist yet; it is parented to the frame
    // once the frame is built.
    auto *quickTools = new QuickTools(m_opts);
    auto *quickFind = new QuickFind(m_opts, quickTools);
    // The factory runs once per panel while CMainFrame is being built. That is why ops, quickTools
    // and quickFind must exist before the constructor, and why their SetMainFrame calls can only
    // follow it.
    m_mainFrame = new CMainFrame(*this, [this, ops, quickTools, quickFind](int index, QWidget *parent) -> PaneHost * {
        auto *panel = new ViewFrame(index, *this, parent);
        ops->AttachPanel(*panel);
        quickTools->AttachPanel(*panel);
        quickFind->AttachPanel(*panel);
        return panel;
    });
    ops->SetMainFrame(m_mainFrame);
    // The editors keep their placements in the main window's record, and go with it.
    quickTools->setParent(m_mainFrame);
    quickTools->SetMainFrame(m_mainFrame);
    // The image preview belongs to the window as well; Quick View and the panels reach it there.
    m_mainFrame->SetInternalViewer(new ImageView(*m_mainFrame));

    quickFind->setParent(m_mainFrame);
    quickFind->SetMainFrame(m_mainFrame);
    m_mainFrame->AddCommandPart(std::move(fileOps));
    auto compareCmds = std::make_unique<CompareCmds>(*m_mainFrame, ops, CanElevate, IsElevated);
    // The synchronization preview's view link is Quick View's entry by path.
    compareCmds->SetViewFile([tools = QPointer<QuickTools>(quickTools)](QWidget *parent, const QString &path,
                                                                         Qt::KeyboardModifiers modifiers) {
        if (tools)
            tools->ViewPath(parent, path, modifiers);
    });
    m_mainFrame->AddCommandPart(std::move(compareCmds));
    auto favorites = std::make_unique<FavoritesPart>(*m_mainFrame);
    m_favorites = favorites.get();
    // The broadcast carries this instance's id, so onInstanceMessage here skips the reload while
    // the other instances perform it.
    favorites->SetBroadcaster([this] {
        if (m_instance)
            m_instance->broadcast(InstanceMessage::korvane(KorvaneMsgCode::ReloadFavorites, m_instance->id()), kBroadcastTimeoutMs);
    });
    m_mainFrame->AddCommandPart(std::move(favorites));
    m_mainFrame->setAttribute(Qt::WA_DeleteOnClose);
    // With quit-on-last-window off, destroying the main window is what ends the event loop.
    connect(m_mainFrame, &QObject::destroyed, this, &QCoreApplication::quit);
    m_policies.SetHwnd(m_mainFrame);
    // Start-up folders and show state are applied before SetReady.
    applyStartupToMainFrame();
    m_mainFrame->SetReady();

    // 22. Help pages, for every window.
    installHelp();

    // 23. The hot-key service, unless it already holds the key.
    {
        // Hot-key options are loaded into a separate object. The service is started only when it
        // is enabled and not already running; a failure is only logged.
        MyHotKeyOpts hotKey;
        hotKey.MyLoad(0);
        if (hotKey.IsOn(MyHotKeyOpts::Enabled) && !IsHotKeyRunning()) {
            QString why;
            if (!ProcessHotKey(true, &why))
                qCWarning(lcApp) << "hot key:" << why;
        }
    }

    // 24. To the front, and the please-wait window goes once the window is there.
    if (m_startup.show == ShowState::Normal || m_startup.show == ShowState::Maximized)
        m_mainFrame->BringToFront();
    // Lets the main window appear before the splash and please-wait windows are closed.
    processEvents();
    // 24. The splash gives way once the connections are back, when they were waited for.
    if (m_pleaseWait && m_pleaseWait->isOpen() && m_splash)
        m_splash->close();
    ClosePleaseWait();

    // 25. The tip of the day.
    OnTipOfTheDay(true);
    return true;
}

bool KorvApp::preloadSettings()
{
    QString file;
    // When there is no PreloadSettings policy, nothing is imported and start-up continues.
    if (!m_policies.GetStr(QStringLiteral("PreloadSettings"), &file))
        return true;
    QString why;
    // The file format is validated first, and only a valid file is merged into the store. Either
    // failure is logged with its reason and ends start-up.
    if (!CheckImportFileFmtValid(nullptr, file, true, &why) || !DoImportOpts(nullptr, file, true, ImportMode::Merge, &why)) {
        qCWarning(lcApp) << "PreloadSettings" << file << why;
        return false;
    }
    return true;
}

bool KorvApp::offerCrashRecovery(int &resetType)
{
    resetType = 0;
    // When this check reports nothing, no dialog is shown and resetType stays 0, so settings are
    // kept.
    if (!UnhandledExceptionEvent(0))
        return true;
    const int answer = DoErrorDlg(nullptr);
    UnhandledExceptionEvent(1);
    if (answer == ErrorDlgExit)
        return false;
    // Any answer other than exit becomes the reset type for loadSettings: 1 deletes the Korvane
    // subkey, 2 deletes the whole application key.
    resetType = answer;
    return true;
}

void KorvApp::loadSettings(int resetType)
{
    const QString appKey = QString::fromLatin1(kAppKeyPath);
    if (resetType == 1)
        RegKey::DeleteKey(appKey + QStringLiteral("\\Korvane"));
    else if (resetType == 2)
        RegKey::DeleteKey(appKey);
    // Reset first, so options absent from the store keep their defaults after Load.
    m_opts.Reset();
    // The key is missing on a first start or after reset type 2; only then is Default.opt merged
    // in.
    if (!RegKey::Exists(appKey)) {
        const QString defaults = DefaultOptionsFile(applicationDirPath());
        if (!defaults.isEmpty() && !DoImportOpts(nullptr, defaults, true, ImportMode::Merge)) {
            // A failed import changes nothing, but make sure no half-written key can remain.
            RegKey::DeleteKey(appKey);
        }
    }
    m_opts.Load();
    // From here on ExitInstance writes the options back.
    m_optsLoaded = true;
}

bool KorvApp::handleAnotherInstance()
{
    // The callback is used only when the user is to be asked. Cancelling the dialog returns
    // nullopt and leaves the decision to DecideAnotherInstance.
    const AnotherInstanceDecision d = DecideAnotherInstance(
        m_opts.IsOn(AppOpts::UseExistingWindow), m_opts.IsOn(AppOpts::DontAskAnotherInstance),
        [](bool preselectExisting) -> std::optional<AnotherInstanceAnswer> {
            DlgAnotherInstance dlg(preselectExisting);
            if (dlg.exec() != QDialog::Accepted)
                return std::nullopt;
            return AnotherInstanceAnswer{dlg.useExisting(), dlg.dontAskAgain()};
        });
    if (d.storeSettings) {
        m_opts.Set(BoolOpts::Mask(AppOpts::UseExistingWindow), d.useExisting);
        m_opts.Set(BoolOpts::Mask(AppOpts::DontAskAnotherInstance), d.dontAsk);
        m_opts.Store();
        RegStore::sync();
        // Sender 0 matches no running instance's id, so every instance reloads, this one included.
        broadcastSettingsChanged(0);
    }
    if (d.activateExisting) {
        // The arguments are forwarded only when a peer was activated. They are made absolute
        // first, because the peer cannot know this process's current folder.
        if (const std::optional<qint64> peer = m_instance->ActivatePreviousInstance(kActivatePreviousCode)) {
            const QStringList args = arguments().mid(1);
            if (!args.isEmpty()) {
                const QString line = CSCmdLine::Join(MyCSCmdLine::Absolutized(args, QDir::currentPath()));
                m_instance->sendCopyData(*peer, CopyDataForm::CommandLine, copyDataFromCommandLine(line));
            }
        }
    }
    if (d.endStartup) {
        // Nothing of this process is to be written at its end.
        m_optsLoaded = false;
        return false;
    }
    return true;
}

bool KorvApp::checkRootPaths()
{
    // Root path 0 fails when invalid. Root path 1 fails only when it is both restricted and
    // invalid. Each failure shows its own error and ends start-up.
    if (m_policies.IsInvalidRootPath(0)) {
        Msg(nullptr, 2034, MB_OK | MB_ICONERROR);
        return false;
    }
    if (m_policies.IsRestrictedRootPath(1) && m_policies.IsInvalidRootPath(1)) {
        Msg(nullptr, 2039, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void KorvApp::takeStartupStateFromSettings()
{
    if (m_opts.IsOn(AppOpts::StartInStartupWnd)) {
        const quint32 wnd = m_opts.Num(AppOpts::StartupWnd);
        // Only values 1 to 3 become a ShowState; any other stored value keeps the current show
        // state.
        if (wnd >= 1 && wnd <= 3)
            m_startup.show = ShowState(wnd);
    }
    if (m_opts.IsOn(AppOpts::OpenStartupFolders)) {
        const int values[2] = {AppOpts::StartupFolder1, AppOpts::StartupFolder2};
        for (int i = 0; i < 2; ++i) {
            const QString folder = m_opts.Str(values[i]);
            // A stored folder is taken only if it is a folder now, and its path is cleaned. A
            // missing one leaves that pane's start-up folder unset.
            if (!folder.isEmpty() && QFileInfo(folder).isDir())
                m_startup.folders[size_t(i)] = QDir::cleanPath(folder);
        }
    }
}

void KorvApp::applyStartupToMainFrame()
{
    if (!m_mainFrame)
        return;
    // Panes with no start-up folder are left where they are; select is passed along with the
    // folder.
    for (int i = 0; i < 2; ++i) {
        if (!m_startup.folders[size_t(i)].isEmpty())
            m_mainFrame->SetPaneFolder(i, m_startup.folders[size_t(i)], m_startup.select[size_t(i)]);
    }
    m_mainFrame->ApplyShowState(CMainFrame::Show(int(m_startup.show)));
}

void KorvApp::ExecuteForwardedCommandLine(const QString &commandLine)
{
    // Cleared first, so folders from the original start-up or an earlier forwarded line are not
    // applied again.
    m_startup = StartupArgs{};
    // The sender made its paths absolute; a relative one left over means its own folder is unknown.
    MyCSCmdLine(m_startup, QDir::homePath()).Parse(commandLine);
    applyStartupToMainFrame();
}

void KorvApp::broadcastSettingsChanged(qint64 sender)
{
    if (m_instance)
        m_instance->broadcast(InstanceMessage::korvane(KorvaneMsgCode::ReloadSettings, sender), kBroadcastTimeoutMs);
}

void KorvApp::reloadSettingsFromStore()
{
    // Synced before Load, so changes that another process wrote to the store are seen.
    RegStore::sync();
    m_opts.Load();
    if (m_mainFrame)
        m_mainFrame->ApplySettings();
}

qint64 KorvApp::onInstanceMessage(const InstanceMessage &msg)
{
    // 0 when there is no instance channel.
    const qint64 self = m_instance ? m_instance->id() : 0;
    switch (msg.kind) {
    case InstanceMessage::Kind::KorvaneMsg:
        switch (msg.code) {
        case KorvaneMsgCode::ReloadSettings:
            // lParam carries the sender's id. If instance 42 broadcasts with 42, instance 42 skips
            // the reload and the others reload. A sender of 0 makes every instance reload.
            if (msg.lParam != self || self == 0)
                reloadSettingsFromStore();
            return 0;
        case KorvaneMsgCode::ReloadFavorites:
            // Favorites reload only once the main frame and the favorites part exist.
            if ((msg.lParam != self || self == 0) && m_mainFrame && m_favorites) {
                RegStore::sync();
                m_favorites->Load();
            }
            return 0;
        case KorvaneMsgCode::Identify:
            return kKorvaneIdentification;
        case KorvaneMsgCode::ApplyPendingFolder: {
            // Returns 1 only when a pending folder was applied. The folder goes to the active pane
            // and is cleared, so it is applied once.
            if (m_pendingFolder.isEmpty() || !m_mainFrame)
                return 0;
            m_mainFrame->SetPaneFolder(m_mainFrame->ActivePane(), m_pendingFolder);
            m_pendingFolder.clear();
            m_mainFrame->BringToFront();
            return 1;
        }
        default:
            // Favorites (2) arrive with the favorites; file-operation records (5) never cross processes.
            return 0;
        }
    case InstanceMessage::Kind::PellamorMessage:
        switch (msg.code) {
        case PellamorMsgCode::Close:
            // Closes only when the product number matches. The close is queued, so it runs after
            // this reply has gone back to the sender.
            if (msg.lParam == kProductNumber && m_mainFrame)
                QMetaObject::invokeMethod(m_mainFrame, &QWidget::close, Qt::QueuedConnection);
            return 0;
        case PellamorMsgCode::Activate:
            if (!m_mainFrame)
                return 0;
            // A window hidden in the tray is restored before the activation is answered.
            if (m_mainFrame->IsIconized())
                m_mainFrame->RestoreFromTray();
            return AppInstance::OnActivatePreviousInstance(kActivatePreviousCode, m_mainFrame, msg);
        case PellamorMsgCode::MayClose:
            // 1 only when the product number matches and the main frame agrees it can close.
            return (msg.lParam == kProductNumber && m_mainFrame && m_mainFrame->CanClose()) ? 1 : 0;
        case PellamorMsgCode::Identify:
            return msg.lParam == kProductNumber ? 1 : 0;
        case PellamorMsgCode::BringToFront:
            if (m_mainFrame)
                m_mainFrame->BringToFront();
            return 0;
        default:
            return 0;
        }
    case InstanceMessage::Kind::CopyData: {
        const std::optional<CopyDataContent> content = decodeCopyData(msg.code, msg.data);
        // Any copy-data message drops an earlier pending folder, even one that cannot be decoded.
        // Every copy-data message is answered with 1.
        m_pendingFolder.clear();
        if (!content)
            return 1;
        switch (content->kind) {
        case CopyDataContent::Kind::CommandLine:
            ExecuteForwardedCommandLine(content->text);
            break;
        case CopyDataContent::Kind::PendingFolder:
            m_pendingFolder = content->text;
            break;
        case CopyDataContent::Kind::PendingIdList:
            // An id list becomes a path only when it can be restored; otherwise nothing is
            // pending.
            if (const std::optional<PIDL> pidl = PIDL::FromPersisted(content->idList))
                m_pendingFolder = pidl->toPath();
            break;
        }
        return 1;
    }
    }
    return 0;
}

// Must list exactly the ids that OnAppCommand handles, or a command would be claimed but not run,
// or run but never offered.
bool KorvApp::IsAppCommand(int id) const
{
    switch (id) {
    case cmd::ImportSettings:
    case cmd::ExportSettings:
    case cmd::UnhideMessages:
    case cmd::Options:
    case cmd::FolderOptions:
    case cmd::HelpSystemInfo:
    case cmd::HelpAbout:
    case cmd::HelpTipOfTheDay:
    case cmd::HelpWelcome:
    case cmd::HelpUsersGuide:
    case cmd::HelpIndex:
    case cmd::HelpContext:
    case cmd::HelpCheckForUpdates:
    case cmd::CtrlWindowsKey:
        return true;
    default:
        return false;
    }
}

// Every listed id returns true even when a policy blocks its action, so a blocked command still
// counts as handled and goes nowhere else.
bool KorvApp::OnAppCommand(int id)
{
    switch (id) {
    case cmd::ImportSettings:
        OnImportSettings();
        return true;
    case cmd::ExportSettings:
        OnExportSettings();
        return true;
    case cmd::UnhideMessages:
        OnUnhideMessages();
        return true;
    case cmd::Options:
        if (!policyOn("DisableMenuViewOptions"))
            OnOptions();
        return true;
    case cmd::FolderOptions:
        // The panels' list options are the folder options here.
        if (!policyOn("DisableMenuToolsFolderOptions") && !policyOn("DisableMenuViewOptions"))
            OnOptions(2);
        return true;
    case cmd::HelpSystemInfo:
        if (!policyOn("DisableMenuHelpSystemInfo")) {
            DlgSysInfo dlg(m_mainFrame);
            dlg.exec();
        }
        return true;
    case cmd::HelpAbout:
        if (policyOn("DisableMenuHelpAbout"))
            return true;
        // With Ctrl held, About shows or hides the splash window instead of the dialog.
        if (queryKeyboardModifiers() & Qt::ControlModifier) {
            ToggleSplash();
        } else {
            DlgAbout dlg(m_mainFrame);
            dlg.exec();
        }
        return true;
    case cmd::HelpTipOfTheDay:
        OnTipOfTheDay(false);
        return true;
    case cmd::HelpWelcome:
        if (!policyOn("DisableMenuHelpWelcome") && m_mainFrame) {
            DlgWelcome dlg(m_opts, m_mainFrame->Opts(), m_mainFrame);
            dlg.exec();
        }
        return true;
    case cmd::HelpUsersGuide:
    case cmd::HelpIndex:
    case cmd::HelpContext:
        helpForCurrentContext();
        return true;
    case cmd::HelpCheckForUpdates:
        if (!policyOn("DisableMenuHelpCheckForUpdates"))
            Msg(m_mainFrame, tr("Korvane is updated by the package manager of your system, together with the rest of "
                                "your software."),
                MB_OK | MB_ICONINFORMATION);
        return true;
    case cmd::CtrlWindowsKey:
        ctrlSuperKey();
        return true;
    default:
        return false;
    }
}

bool KorvApp::policyOn(const char *name) const
{
    // Asks the main frame once it exists; before that, the policies are read directly.
    return m_mainFrame ? m_mainFrame->PolicyOn(name, false) : m_policies.IsOn(QString::fromLatin1(name), 1) != 0;
}

void KorvApp::OpenPleaseWait(bool closing)
{
    // An open window is left as it is; its lines are not updated.
    if (m_pleaseWait && m_pleaseWait->isOpen())
        return;
    if (!m_pleaseWait)
        m_pleaseWait = std::make_unique<SysProgress>();
    QStringList lines{ResStr(closing ? IDS_CLOSING_CONNECTIONS : IDS_REESTABLISHING_CONNECTIONS)};
    // When closing, the non-empty pane folders are listed under the message.
    if (closing && m_mainFrame) {
        for (int i = 0; i < 2; ++i)
            if (!m_mainFrame->PaneFolder(i).isEmpty())
                lines << m_mainFrame->PaneFolder(i);
    }
    m_pleaseWait->open(lines);
}

void KorvApp::ClosePleaseWait()
{
    if (m_pleaseWait)
        m_pleaseWait->close();
}

void KorvApp::CancelRestart()
{
    m_restartKeyword.clear();
    m_restarting = false;
}

bool KorvApp::RestartWithElevation(bool elevated)
{
    return RequestRestart(QString::fromLatin1(elevated ? kRestartElevated : kRestartNonElevated), false);
}

bool KorvApp::RequestRestart(const QString &keyword, bool closeOthers)
{
    // Any keyword that begins with the elevated keyword needs CanElevate.
    if (keyword.startsWith(QLatin1String(kRestartElevated)) && !CanElevate()) {
        Msg(m_mainFrame, QStringLiteral("Starting Korvane with administrator rights is not available on this system "
                                        "(pkexec is not installed)."),
            MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (closeOthers && m_instance) {
        // Each round checks every running instance. One that does not answer Identify, or answers
        // 0, is skipped as not this product. One that agrees it may close is told to close; one
        // that refuses fails the round. After a failed round the user may retry the whole round or
        // cancel, which abandons the restart.
        for (;;) {
            bool failed = false;
            for (const qint64 peer : m_instance->runningInstances()) {
                const std::optional<qint64> same = m_instance->send(
                    peer, InstanceMessage::pellamor(PellamorMsgCode::Identify, kProductNumber), kRestartProbeTimeoutMs);
                if (!same || *same == 0)
                    continue;
                const std::optional<qint64> may = m_instance->send(
                    peer, InstanceMessage::pellamor(PellamorMsgCode::MayClose, kProductNumber), kRestartProbeTimeoutMs);
                if (may && *may != 0)
                    m_instance->send(peer, InstanceMessage::pellamor(PellamorMsgCode::Close, kProductNumber),
                                     kRestartProbeTimeoutMs);
                else
                    failed = true;
            }
            if (!failed)
                break;
            if (Msg(m_mainFrame, 2035, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY)
                return false;
        }
    }
    // Only records the request and queues the main window's close. The keyword is run later by
    // ExitInstance, once the window is gone.
    m_restarting = true;
    m_restartKeyword = keyword;
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);
    if (m_mainFrame)
        QMetaObject::invokeMethod(m_mainFrame, &QWidget::close, Qt::QueuedConnection);
    return true;
}

int KorvApp::ExitInstance()
{
    if (m_splash)
        m_splash->close();
    if (m_tipWnd)
        m_tipWnd->close();
    // Options are written only if loadSettings ran and no another-instance decision ended
    // start-up.
    if (m_optsLoaded) {
        m_opts.Store();
        RegStore::sync();
    }
    ClosePleaseWait();
    m_pleaseWait.reset();
    // The next process must not find this one still holding the single-instance signal.
    m_instance.reset();
    m_singleInstance.reset();
    // Marked only after the instance objects are released.
    CrashGuard().markCleanExit();
    // The restart runs last, after the single-instance signal is gone, so the new process starts
    // as the only instance. A failure is logged and shown, but the exit code stays 0.
    if (!m_restartKeyword.isEmpty()) {
        QString why;
        if (!RunRestartKeyword(m_restartKeyword, &why)) {
            qCWarning(lcApp) << "restart failed:" << why;
            QMessageBox::warning(nullptr, QStringLiteral("Korvane"), why);
        }
    }
    return 0;
}

} // namespace korv
