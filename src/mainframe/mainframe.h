#pragma once

#include "mainframe/activatedwindows.h"
#include "mainframe/cmdtarget.h"
#include "mainframe/router.h"
#include "settings/frameopts.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QSessionManager;
class QToolBar;

namespace korv {

class AppServices;
class CCtrlBtnWnd;
class CmdStatBar;
class InternalViewer;
class KeyDispatcher;
class MainMenu;
class NotificationIcon;
class PaneHost;
class PanelLayout;
class PromptController;
class RunningOperations;
class ToolCommands;

// The main window: the two panels and their arrangement, which panel is active, the menu, the bars,
// full screen and the notification area, the title, its own layout record, and the orderly end of
// the process. Commands reach it through the router (the main window is one target among several);
// keys through the key dispatcher.
class CMainFrame : public QMainWindow, public CmdTarget
{
    Q_OBJECT

public:
    enum class Show { Normal = 0, Minimized = 1, Maximized = 2, Iconized = 3 };

    // Makes the panel of pane `index`; without one, the panes hold placeholders.
    using PaneFactory = std::function<PaneHost *(int index, QWidget *parent)>;

    explicit CMainFrame(AppServices &app, PaneFactory paneFactory = {});
    ~CMainFrame() override;

    FrameOpts &Opts() { return m_frameOpts; }
    AppServices &App() { return m_app; }

    // Set once the window's own initialisation has finished; several policies apply only then.
    bool IsReady() const { return m_ready; }
    void SetReady();
    // A policy check as the commands make it: a policy enforced only once ready is off before that.
    bool PolicyOn(const char *name, bool onceReady, int notify = 1) const;

    // Shows the window in the start-up show state (also for a forwarded command line).
    void ApplyShowState(Show state);
    // Restores a minimized or iconized window and brings it to the front.
    void BringToFront();
    bool IsIconized() const;
    void Iconize();
    void RestoreFromTray();
    bool IsFullScreen() const { return m_frameOpts.IsOn(FrameOpts::FullScreen); }
    void SetFullScreen(bool on);
    // The notification area used for iconizing; replaced where the desktop offers another.
    void SetNotificationIcon(std::unique_ptr<NotificationIcon> icon);

    // The panels.
    PaneHost *ActivePanel() const { return m_active; }
    PaneHost *PassivePanel() const;
    PaneHost *PanelAt(int index) const;
    // Makes `panel` active (after the user clicked into it, or a command). Returns false when the
    // policy on switching panels refused.
    bool SetActivePanel(PaneHost *panel, bool takeFocus, bool byUser = false);
    PanelLayout &Layout() { return *m_layout; }

    // The folder a pane shows, and the name to select in it (by pane index).
    void SetPaneFolder(int pane, const QString &folder, const QString &select = {});
    QString PaneFolder(int pane) const;
    // The active panel's index.
    int ActivePane() const;

    CommandRouter &Router() { return m_router; }
    // The status bar with the indicators (and, later, the command prompt).
    CmdStatBar *StatBar() const { return m_statBar; }
    // The command prompt's commands and prompt mode.
    PromptController *Prompt() const { return m_prompt; }
    MainMenu &Menu() { return *m_menu; }
    // The split buttons at the right end of the menu bar.
    CCtrlBtnWnd *CaptionButtons() const { return m_captionButtons; }
    ActivatedWindows &Windows() { return m_windows; }
    RunningOperations &Operations() { return *m_operations; }
    // A top-level tool window (editor, image preview, quick find) the window should know about:
    // commands are offered to it and closing asks it first.
    void AddToolWindow(QWidget *window);
    // The built-in image viewer, once the program has one; not owned.
    void SetInternalViewer(InternalViewer *viewer) { m_viewer = viewer; }
    InternalViewer *Viewer() const { return m_viewer; }

    // Commands of a subsystem above the main window (file operations, ...) that the main window
    // answers for: asked after its own commands, in the order they were added.
    void AddCommandPart(std::unique_ptr<CmdTarget> part) { m_parts.push_back(std::move(part)); }

    // The exit checks; true when the window may close.
    bool CanClose();
    // Settings were changed elsewhere (the Options dialog, another instance): re-apply them to the
    // status bar, the drive bars, the fonts and colours, the tool windows and the title; Refresh
    // All follows, posted.
    void ApplySettings();
    void UpdateTitle();

    // Runs a command through the router, as a menu item or a key does.
    bool RunCommand(int id);

    // CmdTarget: the main window's own commands.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

Q_SIGNALS:
    void closed();
    // Another panel became the active one.
    void activePanelChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createBars();
    void createPanels();
    void restorePlacement();
    void installKeys();
    void installSessionHandling();
    void createStatusBar();

    // Panel commands.
    void switchPanels();
    void maximizeOrSplit();
    void splitInDirection(bool vertical);
    void swapPanels();
    void refreshAll();
    // Window commands.
    void maximizeRestore();
    void iconizeCommand();
    void trayExit();
    void chooseFont(bool custom);
    void chooseColor(bool text, bool custom);
    void applyFontAndColors();
    void restartElevated();

    void storeLayout(bool keepFullScreen);
    void sessionCommitData(QSessionManager &manager);
    void terminateRequested();
    bool positionLocked() const;
    bool iconizeRefused() const;
    void enforcePositionLock();

    AppServices &m_app;
    PaneFactory m_paneFactory;
    FrameOpts m_frameOpts;
    bool m_ready = false;
    bool m_closing = false;
    bool m_exitWhenIdle = false;
    bool m_startFullScreen = false;
    bool m_fullScreenHintShown = false;
    int m_storedShow = 0;
    Qt::WindowStates m_stateBeforeFullScreen;
    QRect m_rectBeforeFullScreen;
    // The last position and size the window took while it was free to move; a lock returns it there.
    QRect m_acceptedGeometry;
    Qt::WindowStates m_acceptedState;

    CommandRouter m_router;
    ActivatedWindows m_windows;
    std::array<PaneHost *, 2> m_panes{};
    PaneHost *m_active = nullptr;
    std::unique_ptr<PanelLayout> m_layout;
    std::unique_ptr<MainMenu> m_menu;
    std::unique_ptr<NotificationIcon> m_tray;
    std::unique_ptr<ToolCommands> m_tools;
    std::vector<std::unique_ptr<CmdTarget>> m_parts;
    std::unique_ptr<CmdTarget> m_appTarget;
    RunningOperations *m_operations = nullptr;
    InternalViewer *m_viewer = nullptr;
    KeyDispatcher *m_keys = nullptr;
    QToolBar *m_mainToolBar = nullptr;
    QToolBar *m_driveBar = nullptr;
    CmdStatBar *m_statBar = nullptr;
    PromptController *m_prompt = nullptr;
    CCtrlBtnWnd *m_captionButtons = nullptr;
};

} // namespace korv
