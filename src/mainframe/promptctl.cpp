/*
 * Drives the command prompt: it enters and leaves prompt mode as the focus moves, answers the
 * prompt's commands, and runs lines with the configured shell in the active panel's folder. A
 * plain line goes to ShellLineRun and is watched by m_settle. Whichever comes first, the settle
 * timeout or the run's finished signal, clears m_run, restores the wait cursor and reports the
 * outcome; the compare against m_run in runFinished keeps the later one from reporting again. A
 * line that is only a cd goes to a QProcess that prints the resulting folder, and the active panel
 * then opens that folder. m_run and m_cd together make IsBusy, so Enter starts nothing while
 * either is pending.
 */
#include "mainframe/promptctl.h"

#include "companion/msgbox.h"
#include "companion/shell/shellline.h"
#include "companion/shell/terminal.h"
#include "mainframe/cmdprompt.h"
#include "mainframe/cmdstatbar.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "mainframe/panehost.h"
#include "mainframe/promptcompletion.h"
#include "mainframe/promptline.h"
#include "mainframe/strids.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

#include <sys/stat.h>

namespace korv {

namespace {

// A cd that has not answered in this time (a dead network mount) is given up.
constexpr int kCdTimeoutMs = 15000;
// As much of a failing line's own error text as a message box shows.
constexpr int kShownErrorChars = 600;

// Uses lstat, so a symbolic link whose target is gone still counts as present.
bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Decodes a process's error output as UTF-8 and trims it; longer text is cut to kShownErrorChars
// and marked, e.g. 900 characters become the first 600 followed by "...".
QString bounded(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes).trimmed();
    if (text.size() > kShownErrorChars)
        text = text.left(kShownErrorChars) + QStringLiteral("...");
    return text;
}

} // namespace

PromptController::PromptController(CMainFrame &frame, CmdStatBar &bar)
    : m_frame(frame)
    , m_bar(bar)
    , m_shell(UserPromptShell())
    , m_modifiers([] { return QGuiApplication::queryKeyboardModifiers(); })
{
    // The box quotes inserted names for this shell family; SetShell repeats the call so quoting
    // follows a changed shell.
    prompt().Box()->SetShellFamily(m_shell.family);
    // The completion gets a callback rather than a path, so it reads whichever panel is active at
    // the moment it completes; a panel without an absolute path falls back to home.
    m_completion = new PromptCompletion(*prompt().Box(), [this] {
        // The panel's folder as it stands; nothing is asked of the volume before the user types.
        const QString path = active() ? active()->CurrentPath() : QString();
        return QDir::isAbsolutePath(path) ? path : QDir::homePath();
    });
    // Single-shot and restarted by execute for each line; its timeout is one of the two ways a
    // started line is resolved.
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &PromptController::settled);
    // Watching focus across the whole application lets every route into the prompt or back to a
    // panel switch prompt mode.
    connect(qApp, &QApplication::focusChanged, this, &PromptController::focusChanged);
    connect(prompt().Box(), &PromptBox::namesSkipped, this, [this](const QStringList &names) {
        MsgFmt(&m_frame, IDS_PROMPT_NOT_INSERTED, MB_OK | MB_ICONWARNING, {names.join(u'\n')});
    });
}

// At most one of m_run and m_cd is pending, because execute returns early while IsBusy, so one
// restore balances the single setOverrideCursor made for it.
PromptController::~PromptController()
{
    // A line still being watched would leave the wait cursor behind.
    if (m_run || m_cd)
        QGuiApplication::restoreOverrideCursor();
}

CmdPrompt &PromptController::prompt() const
{
    return *m_bar.Prompt();
}

PaneHost *PromptController::active() const
{
    return m_frame.ActivePanel();
}

void PromptController::SetShell(const PromptShell &shell)
{
    m_shell = shell;
    prompt().Box()->SetShellFamily(shell.family);
}

bool PromptController::HasFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    // isAncestorOf also counts the box's child widgets, such as its line edit, where the focus
    // actually sits.
    return focus && (focus == prompt().Box() || prompt().Box()->isAncestorOf(focus));
}

// ---- Prompt mode ----

bool PromptController::EnterMode()
{
    // The policy is checked first, so a forbidden mode neither dims the panel nor shows the bar.
    if (m_frame.PolicyOn("DisableMenuPromptSwitchTo", true))
        return false;
    // Only the first call dims and shows; a repeated call just brings the focus back into the
    // field.
    if (!m_mode) {
        m_mode = true;
        // m_dimmed remembers which panel was dimmed, so LeaveMode restores that one even if
        // another became active; being a QPointer, it reads null if the panel was destroyed.
        m_dimmed = active();
        if (m_dimmed)
            m_dimmed->SetWorkFocus(false);
        m_bar.ShowForPrompt(true);
    }
    // Not a shortcut focus, which would select the whole line under the caret.
    if (!HasFocus())
        prompt().Box()->lineEdit()->setFocus(Qt::OtherFocusReason);
    return true;
}

void PromptController::LeaveMode(bool focusPanel)
{
    if (!m_mode)
        return;
    m_mode = false;
    if (m_dimmed)
        m_dimmed->SetWorkFocus(true);
    m_dimmed = nullptr;
    // The panel first: hiding the bar with the focus in it would hand the focus to any widget.
    if (focusPanel && active())
        active()->SetActive(true, true);
    m_bar.ShowForPrompt(false);
}

void PromptController::PanelSwitched(PaneHost *from, PaneHost *to)
{
    // Outside prompt mode a panel switch dims nothing.
    if (!m_mode)
        return;
    // The old panel gets its normal selection back, the new one is dimmed, and the field takes the
    // focus again because the switch may have moved it.
    if (from)
        from->SetWorkFocus(true);
    m_dimmed = to;
    if (to)
        to->SetWorkFocus(false);
    prompt().Box()->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void PromptController::focusChanged(QWidget *, QWidget *now)
{
    if (!now)
        return;
    PromptBox *box = prompt().Box();
    if (now == box || box->isAncestorOf(now)) {
        if (m_mode)
            return;
        // Every way into the prompt (a click, Shift+Esc, Enter on a waiting line) is prompt mode.
        if (!EnterMode() && active())
            active()->SetActive(true, true);
        return;
    }
    if (!m_mode)
        return;
    // Only focus reaching one of the two panels ends the mode; a dialog, menu or other widget
    // taking the focus leaves it in force.
    for (int i = 0; i < 2; ++i) {
        PaneHost *pane = m_frame.PanelAt(i);
        if (pane && (pane == now || pane->isAncestorOf(now))) {
            LeaveMode(false);
            return;
        }
    }
}

// ---- Commands ----

bool PromptController::OnCommand(int id)
{
    switch (id) {
    case cmd::PromptSwitchTo:
        if (m_mode)
            LeaveMode(true);
        else
            EnterMode();
        return true;
    case cmd::PromptExecute:
        execute();
        return true;
    case cmd::PromptClear:
        clear();
        return true;
    case cmd::PromptUndoInsert:
        undo();
        return true;
    case cmd::PromptInsertName:
    case cmd::PromptInsertPath:
    case cmd::PromptInsertNameAlias:
    case cmd::PromptInsertPathAlias:
        insert(id);
        return true;
    case cmd::PromptDeleteWord:
        deleteWord();
        return true;
    case cmd::PromptSelectPrevious:
    case cmd::PromptSelectNext:
        if (active())
            active()->StepSelection(id == cmd::PromptSelectNext);
        return true;
    case cmd::PanelNext:
        // Tab in the prompt takes a completion that shows; otherwise it switches panels.
        return HasFocus() && m_completion->AcceptVisible();
    default:
        return false;
    }
}

bool PromptController::OnUpdateCommand(int id, CmdState &state)
{
    switch (id) {
    case cmd::PromptSwitchTo:
        state.checked = m_mode;
        return true;
    case cmd::PromptExecute:
    case cmd::PromptClear:
    case cmd::PromptUndoInsert:
    case cmd::PromptDeleteWord:
    case cmd::PromptSelectPrevious:
    case cmd::PromptSelectNext:
        // The state is returned as it came in; the handlers themselves return early when the bar
        // is hidden or there is nothing to do.
        return true;
    case cmd::PromptInsertName:
    case cmd::PromptInsertPath:
    case cmd::PromptInsertNameAlias:
    case cmd::PromptInsertPathAlias:
        // Inserting names needs a panel that lists real files, whose selection gives paths.
        state.enabled = active() && active()->ShowsFileSystem();
        return true;
    default:
        return false;
    }
}

// ---- Execute ----

void PromptController::execute()
{
    if (m_frame.PolicyOn("DisableMenuPromptExecute", true) || m_bar.isHidden())
        return;
    PromptBox *box = prompt().Box();
    // With the history list open, Enter only takes the highlighted entry and closes the list, even
    // while a line is busy; only starting a line is refused below.
    if (box->IsDroppedDown()) {
        // The highlighted entry comes into the edit field; a second Enter runs it.
        const QModelIndex current = box->view()->currentIndex();
        if (current.isValid())
            prompt().SetText(box->itemText(current.row()));
        box->hidePopup();
        return;
    }
    if (IsBusy())
        return;
    const QString line = prompt().Text();
    if (line.trimmed().isEmpty())
        return;
    const QString folder = promptline::WorkFolder(active() ? active()->CurrentPath() : QString());
    // A cd run by a child shell would change only that shell's folder, so such a line is worked
    // out by runCd and the panel moves instead.
    if (promptline::IsOnlyCd(line)) {
        runCd(line, folder);
        return;
    }
    QString program = m_shell.program;
    QStringList args = ShellLineRun::ShellArgs(m_shell, line);
    QString error;
    const Qt::KeyboardModifiers keys = m_modifiers();
    // Ctrl+Shift held at Enter runs the line elevated: ElevatedCommand wraps program and
    // arguments, and the run is then watched and reported like any other.
    if ((keys & Qt::ControlModifier) && (keys & Qt::ShiftModifier)) {
        const std::optional<ProcessCommand> elevated = ElevatedCommand(program, args, folder, &error);
        if (!elevated) {
            failed(line, error, IDS_PROMPT_RUN_FAILED);
            return;
        }
        program = elevated->program;
        args = elevated->args;
    }
    // The run is parented to this controller; runFinished deletes it later.
    ShellLineRun *run = ShellLineRun::Start(program, args, folder, &error, this);
    if (!run) {
        failed(line, error, IDS_PROMPT_RUN_FAILED);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_run = run;
    m_runLine = line;
    // The run is captured so runFinished can tell whether it is still the pending one or was
    // already reported by settled.
    connect(run, &ShellLineRun::finished, this, [this, run] { runFinished(run); });
    m_settle.start();
}

void PromptController::settled()
{
    // Still running after the settling time: the line has started.
    if (!m_run)
        return;
    // Clearing m_run marks the line as reported, so runFinished speaks up later only when the
    // shell could not run it. E.g. a line exiting after 100 ms is reported by runFinished; one
    // lasting 10 s is reported here at 400 ms, and its exit only deletes the run.
    m_run = nullptr;
    QGuiApplication::restoreOverrideCursor();
    succeeded(m_runLine);
}

void PromptController::runFinished(ShellLineRun *run)
{
    const int code = run->ExitCode();
    // kNotFound and kCannotExecute mean the command could not be found or started; any other exit
    // code, nonzero included, counts as having run.
    const bool cannotRun = code == ShellLineRun::kNotFound || code == ShellLineRun::kCannotExecute;
    // The line is known only while this run is the pending one; once settled has reported it,
    // m_runLine may already belong to the next line.
    const QString line = m_run == run ? m_runLine : QString();
    if (m_run == run) {
        m_settle.stop();
        m_run = nullptr;
        QGuiApplication::restoreOverrideCursor();
        if (cannotRun)
            failed(line, run->FailureText(), IDS_PROMPT_RUN_FAILED);
        else
            succeeded(line);
    } else if (cannotRun) {
        // It failed after it had been taken for started: the user is told all the same.
        MsgFmt(&m_frame, IDS_PROMPT_RUN_FAILED, MB_OK | MB_ICONERROR, {run->FailureText()});
    }
    // deleteLater, since this runs inside the run's own finished signal.
    run->deleteLater();
}

void PromptController::runCd(const QString &line, const QString &folder)
{
    // The shell works out the folder (quotes, ~, $VAR, cd -) in the panel's folder and names it;
    // the panel then goes there.
    auto *p = new QProcess(this);
    p->setWorkingDirectory(folder);
    // With standard input empty, a shell that reads input meets end of file instead of waiting.
    p->setStandardInputFile(QProcess::nullDevice());
    p->setProgram(m_shell.program);
    // pwd runs only if cd succeeded and prints the folder the shell ended in, e.g. "cd .." run in
    // /a/b prints /a.
    p->setArguments(ShellLineRun::ShellArgs(m_shell, line + QStringLiteral(" && pwd")));
    m_cd = p;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto done = [this, p, line] {
        // done can be reached through finished or errorOccurred; the compare lets it act once for
        // this process.
        if (m_cd != p)
            return;
        m_cd = nullptr;
        QGuiApplication::restoreOverrideCursor();
        const QList<QByteArray> out = p->readAllStandardOutput().split('\n');
        QByteArray target;
        // cd may print output of its own (cd - prints the folder), so the last non-empty line,
        // which is pwd's, is taken.
        for (const QByteArray &l : out) {
            if (!l.isEmpty())
                target = l;
        }
        const QString dir = QFile::decodeName(target);
        // The panel moves only when the shell exited normally with code 0 and named an existing
        // absolute folder while a panel is active; anything else is reported as a failed cd.
        if (p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0 && QDir::isAbsolutePath(dir)
            && QFileInfo(dir).isDir() && active()) {
            m_frame.SetPaneFolder(active()->PanelIndex(), dir);
            succeeded(line);
        } else {
            QString reason = bounded(p->readAllStandardError());
            // A process killed by the timeout or unable to start leaves no error output, so Qt's
            // own error text is shown instead.
            if (reason.isEmpty())
                reason = p->errorString();
            failed(line, reason, IDS_PROMPT_CD_FAILED);
        }
        p->deleteLater();
    };
    connect(p, &QProcess::finished, this, done);
    // A process that fails to start emits no finished signal, so done is called here; other errors
    // are left to finished.
    connect(p, &QProcess::errorOccurred, this, [done](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            done();
    });
    // The timer is tied to the process, so once the process is deleted a pending kill no longer
    // fires; a killed process ends with a crash exit, which done reports as failure.
    QTimer::singleShot(kCdTimeoutMs, p, [p] { p->kill(); });
    p->start();
}

void PromptController::succeeded(const QString &line)
{
    PromptBox *box = prompt().Box();
    // The line is set as the edit text and committed to the box before the field is emptied, and
    // the undo text is dropped so undo cannot bring back a line already run.
    box->setEditText(line);
    box->Commit();
    prompt().SetText(QString());
    box->SetUndoText(QString());
    // Only a bar shown just for the prompt is hidden again, with the panel refocused; a bar the
    // user keeps visible stays in prompt mode.
    if (m_mode && !m_bar.IsUserVisible())
        LeaveMode(true);
    Q_EMIT lineRun(line);
}

void PromptController::failed(const QString &line, const QString &reason, int textId)
{
    // The text stays in the prompt, so the user can mend it.
    Q_EMIT lineFailed(line, reason);
    MsgFmt(&m_frame, textId, MB_OK | MB_ICONERROR, {reason});
}

// ---- Editing ----

void PromptController::clear()
{
    if (m_bar.isHidden())
        return;
    // The cleared text becomes the undo text, so PromptUndoInsert brings it back.
    prompt().Box()->SetUndoText(prompt().Text());
    prompt().SetText(QString());
    // The mode is left only when the bar was shown for the prompt.
    if (m_bar.IsShownForPrompt())
        LeaveMode(true);
}

void PromptController::undo()
{
    if (m_bar.isHidden())
        return;
    PromptBox *box = prompt().Box();
    const QString now = prompt().Text();
    // Current and undo text swap, so a second undo redoes: with "ls a" showing and "ls" saved,
    // undo shows "ls", and undo again shows "ls a".
    prompt().SetText(box->UndoText());
    box->SetUndoText(now);
}

void PromptController::insert(int id)
{
    PaneHost *pane = active();
    if (!pane || !pane->ShowsFileSystem())
        return;
    const QList<QByteArray> selected = pane->SelectedPaths();
    QList<QByteArray> names;
    const bool nameForm = id == cmd::PromptInsertName || id == cmd::PromptInsertNameAlias;
    for (const QByteArray &path : selected) {
        // Objects that are gone since the panel listed them are left out silently.
        if (exists(path))
            names.append(nameForm ? promptline::LastComponent(path) : path);
    }
    if (names.isEmpty())
        return;
    // A hidden bar is shown first so the inserted text can be seen.
    if (m_bar.isHidden())
        m_bar.SetUserVisible(true);
    QStringList skipped;
    const QStringList words = promptline::QuotedWords(names, m_shell.family, nameForm, &skipped);
    if (!words.isEmpty()) {
        // One command, one undo step: the text is built whole and set once.
        const QString before = prompt().Text();
        QString after = before;
        // A separating space is added only when the field has text that does not already end in
        // whitespace.
        if (!after.isEmpty() && !after.back().isSpace())
            after += QLatin1Char(' ');
        after += words.join(QLatin1Char(' '));
        prompt().Box()->SetUndoText(before);
        prompt().SetText(after);
    }
    if (!skipped.isEmpty())
        MsgFmt(&m_frame, IDS_PROMPT_NOT_INSERTED, MB_OK | MB_ICONWARNING, {skipped.join(u'\n')});
    // With exactly one object selected, the selection steps on to the next, so repeated presses
    // insert successive names.
    if (selected.size() == 1)
        pane->StepSelection(true);
}

void PromptController::deleteWord()
{
    QLineEdit *edit = prompt().Box()->lineEdit();
    if (edit->hasSelectedText()) {
        edit->del();
        return;
    }
    const int caret = edit->cursorPosition();
    const int start = promptline::PreviousWordStart(edit->text(), caret);
    // Caret at 0 or preceded only by text the scan cannot step over: nothing to delete.
    if (start >= caret)
        return;
    // One change of the field (its own undo takes it back in one step), drawn once.
    edit->setUpdatesEnabled(false);
    edit->setSelection(start, caret - start);
    edit->del();
    edit->setUpdatesEnabled(true);
}

} // namespace korv
