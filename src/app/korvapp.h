#pragma once

#include "app/helpwnd.h"
#include "app/startupargs.h"
#include "welcome/dlgtip.h"
#include "welcome/splash.h"
#include "companion/policies.h"
#include "mainframe/appservices.h"
#include "mainframe/mainframe.h"
#include "settings/appopts.h"

#include <QApplication>
#include <QPointer>
#include <functional>
#include <memory>

namespace korv {

class AppInstance;
class FavoritesPart;
class FileOps;
class CTipDlg;
class CSplashWndEx;
class CHelpWnd;
struct InstanceMessage;
class SingleInstanceEvent;
class SysProgress;

// The application object: start-up, the single-instance decision, the application's records,
// the messages between instances, restart and the end of the process.
// The option file imported at the very first start: Default.opt beside the program (a build tree),
// else the installed one in the data folder; empty when there is neither.
QString DefaultOptionsFile(const QString &programDir);

class KorvApp : public QApplication, public AppServices
{
    Q_OBJECT

public:
    // `policiesFile` is the administrator's file; only tests name another one.
    KorvApp(int &argc, char **argv, const QString &policiesFile = QString::fromLatin1(Policies::kDefaultFile));
    ~KorvApp() override;

    // Runs the start-up steps. Returns false when the process is to end without a main window.
    bool InitInstance();
    // The end of the process, after the main window is gone. Returns the exit code.
    int ExitInstance();

    CMainFrame *MainFrame() const { return m_mainFrame; }
    const StartupArgs &Startup() const { return m_startup; }

    // AppServices
    AppOpts &Opts() override { return m_opts; }
    const Policies &GetPolicies() const override { return m_policies; }
    bool OnAppCommand(int id) override;
    bool IsAppCommand(int id) const override;
    bool IsRestarting() const override { return m_restarting; }
    void CancelRestart() override;
    bool RestartWithElevation(bool elevated) override;
    void OpenPleaseWait(bool closing) override;
    void ClosePleaseWait() override;

    // Asks for a restart: optionally closes the other instances first, stores the keyword and
    // closes the main window. Returns false when the restart was abandoned.
    bool RequestRestart(const QString &keyword, bool closeOthers);
    QString RestartKeyword() const { return m_restartKeyword; }

    // A forwarded command line (from a second process) replaces the start-up request and is
    // applied to the running main window.
    void ExecuteForwardedCommandLine(const QString &commandLine);

    // The Options dialog, at `firstPage` (-1: the page shown last).
    void OnOptions(int firstPage = -1);
    // A help request with a help id: the page, in the help window. False (after message 2001) when
    // the page cannot be shown.
    bool ShowHelp(int helpId, QWidget *from = nullptr);
    bool ShowHelpPage(const QString &page, QWidget *from = nullptr);
    // Replaces the help id of the next request.
    void SetHelpContextOverride(int id) { m_helpOverride = id; }
    CHelpWnd *HelpWindow() const { return m_helpWnd; }

    // The tip window: activated when open, else created; at start-up shown only while its
    // "Show Tips on StartUp" is on.
    void OnTipOfTheDay(bool atStartup);
    CTipDlg *TipWindow() const { return m_tipWnd; }
    // Shows the splash window again, or closes it when it is showing.
    void ToggleSplash();
    CSplashWndEx *Splash() const { return m_splash; }

    // Tells the other running instances that this one stored new settings.
    void BroadcastSettingsChanged();

    void OnImportSettings();
    void OnExportSettings();
    void OnUnhideMessages();

private:
    bool preloadSettings();
    bool offerCrashRecovery(int &resetType);
    void loadSettings(int resetType);
    bool handleAnotherInstance();
    bool checkRootPaths();
    void takeStartupStateFromSettings();
    void broadcastSettingsChanged(qint64 sender);
    qint64 onInstanceMessage(const InstanceMessage &msg);
    void reloadSettingsFromStore();
    void applyStartupToMainFrame();
    QString optionFileFolder() const;
    bool policyOn(const char *name) const;
    void installHelp();
    void helpForCurrentContext();
    void ctrlSuperKey();
    bool eventFilter(QObject *watched, QEvent *event) override;

    AppOpts m_opts;
    Policies m_policies;
    bool m_optsLoaded = false;
    std::unique_ptr<SingleInstanceEvent> m_singleInstance;
    bool m_anotherInstance = false;
    std::unique_ptr<AppInstance> m_instance;
    StartupArgs m_startup;
    QString m_pendingFolder; // received by copy-data, taken by KorvaneMsg 12
    QString m_restartKeyword;
    bool m_restarting = false;
    QString m_damagedStoreCopy;
    std::unique_ptr<SysProgress> m_pleaseWait;
    QPointer<CMainFrame> m_mainFrame;
    // Owned by the main window; valid while it exists.
    FavoritesPart *m_favorites = nullptr;
    FileOps *m_fileOps = nullptr;
    // Shows a help page by help id; empty while help is not available.
    std::function<void(int)> m_help;
    QPointer<CHelpWnd> m_helpWnd;
    int m_helpOverride = 0;
    int m_helpMemory = 0;
    bool m_inHelpCheck = false;
    QPointer<CTipDlg> m_tipWnd;
    QPointer<CSplashWndEx> m_splash;
};

} // namespace korv
