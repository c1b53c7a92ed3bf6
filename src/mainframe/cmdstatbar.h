#pragma once

#include "mainframe/cmdtarget.h"
#include "mainframe/keylocks.h"
#include "mainframe/panehost.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStatusBar>

#include <ctime>
#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QTimer;

namespace korv {

class AppOpts;
class CmdPrompt;
class FreeSpaceProbe;
class PaneHost;

// The main window's status bar: a first, stretching pane that holds the command prompt and gives
// way to the menu items' help while a menu is open, and to its right the indicators the user chose
// (`Settings` bits 8 to 15; bit 0 shortens their texts).
class CmdStatBar : public QStatusBar
{
    Q_OBJECT

public:
    static constexpr int kControlId = 59393;
    enum PaneId : int {
        PanePrompt = 0,
        PaneCaps = 59137,
        PaneNum = 59138,
        PaneScroll = 59139,
        PaneMemory = 4131,
        PaneFree = 4132,
        PaneDate = 4133,
        PaneTime = 4134,
        PaneSizeAdaptive = 4135,
        PaneObjects = 4136,
        PaneSizeExact = 4137,
    };

    // What the bar needs of the window around it: the active panel, the state of a command (for
    // its context menu) and a way to post one.
    struct Hooks
    {
        std::function<PaneHost *()> activePane;
        std::function<CmdState(int id)> commandState;
        std::function<void(int id)> postCommand;
    };

    CmdStatBar(AppOpts &opts, Hooks hooks, QWidget *parent = nullptr);
    ~CmdStatBar() override;

    // Pane 0: it stretches, and is hidden while a menu item's help is shown.
    QWidget *PromptPane() const { return m_promptPane; }
    // The command prompt in pane 0, and its text (for Enter in a panel and the clipboard commands).
    CmdPrompt *Prompt() const { return m_prompt; }
    QString PromptText() const;

    // Forgets the cached free space, builds the panes from the bits and fills them.
    void RebuildIndicators();
    // Sets every indicator's text; run every second and whenever something shown may have changed.
    void UpdateIndicators();

    // Pane ids in use, pane 0 first; a pane's text and width.
    QList<int> PaneIds() const;
    QString PaneText(int id) const;
    int PaneWidth(int id) const;

    // Whether the user wants the bar shown (remembered across sessions).
    bool IsUserVisible() const { return m_userVisible; }
    void SetUserVisible(bool visible);
    // Shown for prompt mode only, or hidden again afterwards; the user's choice stays as it was.
    void ShowForPrompt(bool show);
    bool IsShownForPrompt() const { return m_shownForPrompt; }

    // The context menu (Indicators and the show/hide items of the bars); the caller owns it.
    QMenu *BuildContextMenu(QWidget *parent);

    // Seams for tests.
    FreeSpaceProbe &FreeSpace() { return *m_freeSpace; }
    void SetKeyLockReader(std::function<KeyLocks()> reader) { m_keyLocks = std::move(reader); }
    void SetMemoryReader(std::function<std::optional<int>()> reader) { m_memory = std::move(reader); }
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Pane
    {
        int id = 0;
        QLabel *label = nullptr;
    };

    QString indicatorText(int id, PaneHost *active, const PaneHost::StatusFacts &facts) const;
    QString freeSpaceText(PaneHost *active) const;
    void setPaneText(Pane &pane, const QString &text);
    void applyPendingWidths();
    void scheduleUpdate();
    void watchPanes();
    Pane *pane(int id);
    const Pane *pane(int id) const;

    AppOpts &m_opts;
    Hooks m_hooks;
    QWidget *m_promptPane = nullptr;
    CmdPrompt *m_prompt = nullptr;
    bool m_shownForPrompt = false;
    QList<Pane> m_panes;
    // Widths a text needed beyond its pane, applied at the end of an update pass.
    QHash<int, int> m_pendingWidths;
    FreeSpaceProbe *m_freeSpace = nullptr;
    QTimer *m_ticker = nullptr;
    bool m_updateDue = false;
    bool m_userVisible = true;
    QList<QPointer<PaneHost>> m_watched;
    std::function<KeyLocks()> m_keyLocks;
    std::function<std::optional<int>()> m_memory;
    std::function<std::time_t()> m_clock;
};

} // namespace korv
