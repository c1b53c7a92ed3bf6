#pragma once

#include "companion/shell/shellline.h"
#include "companion/shell/shellquote.h"
#include "mainframe/cmdtarget.h"

#include <QObject>
#include <QProcess>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace korv {

class CMainFrame;
class CmdPrompt;
class CmdStatBar;
class PaneHost;
class PromptCompletion;

// The command prompt's commands and prompt mode: while the prompt is worked in, the active panel
// dims its selection, a status bar the user hid shows for the time being, and the prompt's key
// table is in force. Lines run with the user's shell in the active panel's folder.
class PromptController : public QObject, public CmdTarget
{
    Q_OBJECT

public:
    // How long a started line is watched before it counts as running: a line that cannot run is
    // reported by its shell well within this.
    static constexpr int kSettleMs = 400;

    PromptController(CMainFrame &frame, CmdStatBar &bar);
    ~PromptController() override;

    bool InMode() const { return m_mode; }
    // The prompt's edit field has the keyboard focus.
    bool HasFocus() const;
    // Enters prompt mode (unless the policy forbids it); false when it did not.
    bool EnterMode();
    // Leaves it; with `focusPanel` the active panel takes the focus.
    void LeaveMode(bool focusPanel);
    // The active panel changed while in prompt mode: the mode stays, with the new panel dimmed.
    void PanelSwitched(PaneHost *from, PaneHost *to);

    // The shell lines run with (by default the user's $SHELL, see PromptShellFor).
    void SetShell(const PromptShell &shell);
    const PromptShell &Shell() const { return m_shell; }
    // Seam for tests: the keys held when Execute runs.
    void SetModifiersReader(std::function<Qt::KeyboardModifiers()> reader) { m_modifiers = std::move(reader); }
    // A line is being started or a cd is being worked out.
    bool IsBusy() const { return m_run || m_cd; }
    PromptCompletion &Completion() const { return *m_completion; }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

Q_SIGNALS:
    // A line was run (or a cd was carried out) and left the prompt.
    void lineRun(const QString &line);
    // A line could not run; the text stays in the prompt.
    void lineFailed(const QString &line, const QString &reason);

private:
    CmdPrompt &prompt() const;
    PaneHost *active() const;
    void focusChanged(QWidget *old, QWidget *now);
    void execute();
    void runCd(const QString &line, const QString &folder);
    void settled();
    void runFinished(ShellLineRun *run);
    void succeeded(const QString &line);
    void failed(const QString &line, const QString &reason, int textId);
    void clear();
    void undo();
    void insert(int id);
    void deleteWord();

    CMainFrame &m_frame;
    CmdStatBar &m_bar;
    PromptShell m_shell;
    PromptCompletion *m_completion = nullptr;
    bool m_mode = false;
    QPointer<PaneHost> m_dimmed;
    QPointer<ShellLineRun> m_run;
    QPointer<QProcess> m_cd;
    QString m_runLine;
    QTimer m_settle;
    std::function<Qt::KeyboardModifiers()> m_modifiers;
};

} // namespace korv
