#pragma once

#include "settings/frameopts.h"

#include <QMainWindow>
#include <QPointer>
#include <array>

class QLabel;
class QSplitter;
class QSystemTrayIcon;

namespace korv {

class AppServices;

// The main window: two panes side by side, the menu bar, and the life cycle of the window
// (placement, show state, the exit checks).
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    enum class Show { Normal = 0, Minimized = 1, Maximized = 2, Iconized = 3 };

    explicit CMainFrame(AppServices &app);
    ~CMainFrame() override;

    FrameOpts &Opts() { return m_frameOpts; }

    // Set once the window's own initialisation has finished; several policies apply only then.
    bool IsReady() const { return m_ready; }
    void SetReady() { m_ready = true; }

    // Shows the window in the start-up show state.
    void ApplyShowState(Show state);
    bool IsIconized() const;
    void Iconize();
    void RestoreFromTray();
    // Restores a minimized or iconized window and brings it to the front.
    void BringToFront();

    // The folder a pane shows, and the name to select in it.
    void SetPaneFolder(int pane, const QString &folder, const QString &select = {});
    QString PaneFolder(int pane) const;
    int ActivePane() const { return m_active; }

    // The exit checks; true when the window may close. `interactive` is false for a check that
    // another instance asks for, which still may ask the user (as the design does).
    bool CanClose();

    // Settings were changed elsewhere (the Options dialog, another instance): re-apply them.
    void ApplySettings();

    void OnCommand(int id);

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void updateTitle();
    void storeLayout();

    AppServices &m_app;
    FrameOpts m_frameOpts;
    bool m_ready = false;
    int m_active = 0;
    QSplitter *m_splitter = nullptr;
    std::array<QLabel *, 2> m_paneTitles{};
    std::array<QString, 2> m_paneFolders;
    std::array<QString, 2> m_paneSelect;
    QPointer<QSystemTrayIcon> m_tray;
};

} // namespace korv
