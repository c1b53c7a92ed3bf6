/*
 * Builds and drives one top-level window of the internal quick editor: a toolbar made from
 * kButtons, a CQEditBox, a three-pane status bar and a QEFinder for searching. Toolbar actions and
 * the keys caught by the event filter both go through UpdateCommand, which sets whether a command
 * is enabled or checked, and RunCommand, which carries it out. The window registers with its
 * QuickEdit host on construction, takes fonts and options from the host's AppOpts2, keeps its
 * placement in the host's frame options and owns at most one find dialog. Start follows
 * construction: it restores placement and font, loads the file, shows the window and runs any
 * pending auto-find.
 */
#include "quickedit/dlgquickedit.h"
#include "companion/htmlhelp.h"

#include "companion/msgbox.h"
#include "companion/strings.h"
#include "mainframe/commands.h"
#include "mainframe/keytables.h"
#include "mainframe/placement.h"
#include "mainframe/resizingdialog.h"
#include "quickedit/dlgqe_find.h"
#include "quickedit/dlgqe_intopts.h"
#include "quickedit/qeditbox.h"
#include "quickedit/qefinder.h"
#include "quickedit/strids.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace korv {

namespace {

// One toolbar entry: a command id and a theme icon name. Id 0 with no icon marks a separator.
struct ToolButton
{
    int id;
    const char *icon;
};

// Toolbar 114; 0 is a separator.
constexpr ToolButton kButtons[] = {
    {cmd::QENew, "document-new"},      {cmd::QEOpen, "document-open"},
    {cmd::QESave, "document-save"},    {cmd::QESaveAs, "document-save-as"},
    {cmd::QESaveAll, "document-save-all"}, {0, nullptr},
    {cmd::QEFind, "edit-find"},        {cmd::QECut, "edit-cut"},
    {cmd::QECopy, "edit-copy"},        {cmd::QEPaste, "edit-paste"},
    {cmd::QEUndo, "edit-undo"},        {0, nullptr},
    {cmd::QEFontVar, "format-text-italic"}, {cmd::QEFontFixed, "format-text-bold"},
    {0, nullptr},
    {cmd::QEOptions, "preferences-other"}, {cmd::QEHelp, "help-contents"},
};

// A resource text may hold a first line before a line break, and the tooltip is what follows it.
// "A\nB" gives "B", and a text without a break is used whole.
QString toolTipOf(int id)
{
    const QString text = ResStr(id);
    const qsizetype nl = text.indexOf(u'\n');
    return nl < 0 ? text : text.mid(nl + 1);
}

} // namespace

DlgQuickEdit::DlgQuickEdit(QuickEdit &host)
    : QWidget(nullptr, Qt::Window)
    , m_host(host)
{
    // The window deletes itself once a close is accepted, which also runs the destructor that
    // unregisters it from the host.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon::fromTheme(QStringLiteral("accessories-text-editor"),
                                   style()->standardIcon(QStyle::SP_FileIcon)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    layout->addWidget(m_toolbar);
    m_box = new CQEditBox(this);
    m_box->setObjectName(QStringLiteral("1241"));
    SetHelpId(this, 924);
    // Lets eventFilter see the box's keys before the box does.
    m_box->installEventFilter(this);
    layout->addWidget(m_box, 1);
    buildStatusBar();
    m_finder = new QEFinder(*this);

    connect(m_box, &CQEditBox::caretMoved, this, [this] {
        updateStatus();
        updateActions();
    });
    connect(m_box, &CQEditBox::modificationChanged, this, &DlgQuickEdit::updateActions);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &DlgQuickEdit::updateActions);
    // The stored default type is a 0-based combo index, while formats count from 1. A stored 3,
    // UTF-8 in the options dialog, gives format 4, which the format pane shows as IDS_QE_FMT_ANSI
    // + 3.
    m_format = {CSFileTextFmt(m_host.Opts().opts2().Num(AppOpts2::DefQE_Type) + 1), false};
    m_box->SetLineEnd(LineEndOf({}, m_format.fmt));
    // Registered before the first title and status update; the destructor unregisters.
    m_host.Register(this);
    updateTitle();
    updateStatus();
}

DlgQuickEdit::~DlgQuickEdit()
{
    // A find dialog that still exists is deleted together with its editor.
    if (m_findDialog)
        delete m_findDialog;
    m_host.Unregister(this);
    delete m_finder;
}

bool DlgQuickEdit::IsModified() const
{
    return m_box->IsModified();
}

QString DlgQuickEdit::DisplayName() const
{
    // The title and the find dialog's caption use only the file name; the path pane shows the full
    // path.
    return m_path.isEmpty() ? ResStr(IDS_QE_UNTITLED) : QFileInfo(m_path).fileName();
}

// ---- Building ----

void DlgQuickEdit::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setObjectName(QStringLiteral("114"));
    for (const ToolButton &b : kButtons) {
        if (b.id == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        // The button text is the tooltip without its last blank-separated word: "Open file (X)"
        // becomes "Open file".
        QAction *a = m_toolbar->addAction(QIcon::fromTheme(QLatin1String(b.icon)), toolTipOf(b.id).section(u' ', 0, -2));
        a->setToolTip(toolTipOf(b.id));
        a->setData(b.id);
        // Only the two font buttons are checkable; updateActions sets their check marks from the
        // fixed-font option.
        a->setCheckable(b.id == cmd::QEFontVar || b.id == cmd::QEFontFixed);
        // All actions are refreshed after each command, since a command may change the selection,
        // the modified state or the font.
        connect(a, &QAction::triggered, this, [this, id = b.id] {
            RunCommand(id);
            updateActions();
        });
        m_actions.insert(b.id, a);
    }
}

void DlgQuickEdit::buildStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setSizeGripEnabled(true);
    m_panePath = new QLabel(bar);
    m_panePath->setObjectName(QStringLiteral("37190"));
    m_panePath->setMinimumWidth(100);
    m_paneFormat = new QLabel(bar);
    m_paneFormat->setObjectName(QStringLiteral("37192"));
    m_paneFormat->setMinimumWidth(20);
    m_panePos = new QLabel(bar);
    m_panePos->setObjectName(QStringLiteral("37191"));
    m_panePos->setMinimumWidth(20);
    bar->addWidget(m_panePath, 1);
    bar->addPermanentWidget(m_paneFormat);
    bar->addPermanentWidget(m_panePos);
    layout()->addWidget(bar);
}

// A pane widens to fit its text and never narrows again, so the bar does not jitter while the
// caret moves.
void DlgQuickEdit::setPaneText(QLabel *pane, const QString &text)
{
    pane->setText(text);
    // Adds 8 pixels of slack beyond the text and both margins. Text 60 pixels wide with no margin
    // needs 68, which a pane already 100 wide ignores.
    const int needed = pane->fontMetrics().horizontalAdvance(text) + 2 * pane->margin() + 8;
    if (needed > pane->minimumWidth())
        pane->setMinimumWidth(needed);
}

// ---- Status ----

QString DlgQuickEdit::PathPaneText() const
{
    return m_path.isEmpty() ? ResStr(IDS_QE_UNTITLED) : m_path;
}

QString DlgQuickEdit::FormatPaneText() const
{
    const int f = int(m_format.fmt);
    // Formats 1 to 5 map onto five consecutive strings starting at IDS_QE_FMT_ANSI; any other
    // value shows IDS_QE_FMT_UNKNOWN.
    return ResStr(f >= 1 && f <= 5 ? IDS_QE_FMT_ANSI + f - 1 : IDS_QE_FMT_UNKNOWN);
}

QString DlgQuickEdit::PositionPaneText() const
{
    const QETextBuffer &buf = m_box->Buffer();
    // A line end counts as one character, whichever the file uses.
    if (m_box->HasSelection()) {
        const qsizetype start = buf.CharsBefore(m_box->SelectionStart());
        const qsizetype end = buf.CharsBefore(m_box->SelectionEnd());
        // Shown as first position, last position and length, counted from 1. CharsBefore values 4
        // and 9 show 5, 9 and 5.
        return formatMsg(ResStr(IDS_QE_STATUS_SEL), {MsgArg(qint64(start + 1)), MsgArg(qint64(end)), MsgArg(qint64(end - start))});
    }
    const qsizetype caret = m_box->Caret();
    const qsizetype line = buf.LineOf(caret);
    const qsizetype column = caret - buf.LineStart(line);
    QString code;
    // Past the last character the pane shows the end-of-file text. Inside a line it shows the
    // character's code, and on the line end itself the end-of-line text.
    if (caret >= buf.Size()) {
        code = ResStr(IDS_QE_STATUS_EOF);
    } else if (caret < buf.LineEnd(line)) {
        const uint unit = buf.Text()[caret].unicode();
        // The code is given in decimal and in upper-case hex: the letter A shows 65 and 41.
        code = ResStr(IDS_QE_STATUS_CODE)
                   .replace(QLatin1String("%u"), QString::number(unit))
                   .replace(QLatin1String("%X"), QString::number(unit, 16).toUpper());
    } else {
        code = ResStr(IDS_QE_STATUS_EOL);
    }
    return formatMsg(ResStr(IDS_QE_STATUS_LINE), {MsgArg(qint64(line + 1)), MsgArg(qint64(column + 1)), MsgArg(code)});
}

void DlgQuickEdit::updateStatus()
{
    setPaneText(m_panePath, PathPaneText());
    setPaneText(m_paneFormat, FormatPaneText());
    setPaneText(m_panePos, PositionPaneText());
    // The find dialog listens to this signal to refresh its caption.
    Q_EMIT statusChanged();
}

void DlgQuickEdit::updateTitle()
{
    QString title = m_path.isEmpty() ? ResStr(IDS_QE_TITLE) : QFileInfo(m_path).fileName();
    if (m_writeProtected)
        title += ResStr(IDS_QE_WRITE_PROTECTED);
    setWindowTitle(title);
    if (m_findDialog)
        m_findDialog->UpdateCaption();
}

void DlgQuickEdit::updateActions()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        CmdState state;
        UpdateCommand(it.key(), state);
        it.value()->setEnabled(state.enabled);
        // Only checkable actions take the checked state, so a command's checked value never
        // affects a plain button.
        if (it.value()->isCheckable())
            it.value()->setChecked(state.checked);
    }
}

// ---- Fonts ----

void DlgQuickEdit::ApplyFont()
{
    const bool fixed = m_host.Opts().opts2().IsOn(AppOpts2::EditorFixedFontInUse);
    m_box->setFont(fixed ? m_host.FixedFont() : m_host.VariableFont());
    // Refreshes the check marks of the two font buttons.
    updateActions();
}

void DlgQuickEdit::ApplySettings()
{
    ApplyFont();
}

// ---- Placement ----

void DlgQuickEdit::restorePlacement()
{
    // Never narrower than the toolbar up to Help, nor smaller than the first size.
    const int toolbarWidth = m_toolbar->sizeHint().width() + 8;
    // For example, a toolbar hint of 700 gives 708, so the first size is 708 by 480 and the
    // minimum 708 by 200.
    QSize size(qMax(toolbarWidth, 640), 480);
    setMinimumSize(QSize(toolbarWidth, 200));
    const QRect saved = CResizingDialog::DecodePlacement(m_host.Frame().Bin(FrameOpts::DlgQuickEdit));
    if (saved.isValid()) {
        // A saved size smaller than the current minimum is enlarged to it before the rectangle is
        // fitted to the screen work areas.
        const QRect placed = PlaceOnScreen(QRect(saved.topLeft(), saved.size().expandedTo(minimumSize())), ScreenWorkAreas());
        resize(placed.size());
        move(placed.topLeft());
    } else {
        resize(size);
        const QList<QRect> areas = ScreenWorkAreas();
        // With no work area known, the window keeps the position the system gives it.
        if (!areas.isEmpty()) {
            QRect r(QPoint(), size);
            r.moveCenter(areas.first().center());
            move(r.topLeft());
        }
    }
}

void DlgQuickEdit::storePlacement()
{
    // While the window is maximized or minimized, its normal geometry is stored, so the next start
    // opens at the restored size.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    if (normal.isValid())
        m_host.Frame().SetBin(FrameOpts::DlgQuickEdit, CResizingDialog::EncodePlacement(normal));
}

// ---- Commands ----

bool DlgQuickEdit::RunCommand(int id)
{
    switch (id) {
    case cmd::QENew:
        // New and Open run only when SavePrompt lets the current text go.
        if (SavePrompt())
            newDocument();
        return true;
    case cmd::QEOpen:
        if (SavePrompt())
            openDocument();
        return true;
    case cmd::QESave:
        // Save does nothing for a write-protected or unchanged text. After a successful save of a
        // named file, the file is loaded again from disk.
        if (!m_writeProtected && IsModified() && Save() && !m_path.isEmpty())
            Load(m_path);
        return true;
    case cmd::QESaveAs:
        if (SaveAs() && !m_path.isEmpty())
            Load(m_path);
        return true;
    case cmd::QESaveAll:
        m_host.SaveAll();
        return true;
    case cmd::QEFind:
        ShowFindDialog();
        return true;
    case cmd::QEFindNext:
    case cmd::QEReplace:
    case cmd::QEReplaceAll:
        // The finder handles these commands without the dialog.
        m_finder->KeyCommand(id);
        return true;
    case cmd::QECut:
        m_box->Cut();
        return true;
    case cmd::QECopy:
        m_box->Copy();
        return true;
    case cmd::QEPaste:
        m_box->Paste();
        return true;
    case cmd::QEUndo:
        m_box->Undo();
        return true;
    case cmd::QESelectAll:
        m_box->SelectAll();
        return true;
    case cmd::QEFontVar:
    case cmd::QEFontFixed:
    // All three commands flip the shared fixed-font switch that every editor reads, but only this
    // window's font is applied here.
    case cmd::QEFontToggle: {
        AppOpts2 &o2 = m_host.Opts().opts2();
        o2.Set(BoolOpts::Mask(AppOpts2::EditorFixedFontInUse), !o2.IsOn(AppOpts2::EditorFixedFontInUse));
        ApplyFont();
        return true;
    }
    case cmd::QEOptions: {
        DlgQE_IntOpts dlg(m_host, this);
        // Modal; the font switches it changes reach all editors through the host while it is open.
        dlg.exec();
        return true;
    }
    case cmd::QEHelp:
        if (!HasHelp())
            return false;
        CSHtmlHelp(this, 924);
        return true;
    case cmd::QEEscape:
        if (m_host.Opts().opts2().IsOn(AppOpts2::EditorEscCloses))
            close();
        return true;
    case cmd::QEMaximize:
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        return true;
    case cmd::QESelectFound:
        m_finder->SelectPending();
        return true;
    default:
        // false means the id is not one of this window's commands.
        return false;
    }
}

bool DlgQuickEdit::UpdateCommand(int id, CmdState &state)
{
    switch (id) {
    case cmd::QESave:
        state.enabled = IsModified() && !m_writeProtected;
        return true;
    case cmd::QECut:
    case cmd::QECopy:
        state.enabled = m_box->HasSelection();
        return true;
    case cmd::QEPaste:
        state.enabled = m_box->CanPaste();
        return true;
    case cmd::QEUndo:
        state.enabled = m_box->CanUndo();
        return true;
    case cmd::QEFontVar:
        state.checked = !m_host.Opts().opts2().IsOn(AppOpts2::EditorFixedFontInUse);
        return true;
    case cmd::QEFontFixed:
        state.checked = m_host.Opts().opts2().IsOn(AppOpts2::EditorFixedFontInUse);
        return true;
    case cmd::QEHelp:
        state.enabled = HasHelp();
        return true;
    case cmd::QENew:
    case cmd::QEOpen:
    case cmd::QESaveAs:
    case cmd::QESaveAll:
    case cmd::QEFind:
    case cmd::QEFindNext:
    case cmd::QEReplace:
    case cmd::QEReplaceAll:
    case cmd::QESelectAll:
    case cmd::QEFontToggle:
    case cmd::QEOptions:
    case cmd::QEEscape:
    case cmd::QEMaximize:
    case cmd::QESelectFound:
        // The state is left as the caller passed it in.
        return true;
    default:
        // Accepts the same 22 commands as RunCommand and returns false for any other id.
        return false;
    }
}

void DlgQuickEdit::ShowFindDialog()
{
    // At most one find dialog per window: a later Find shows and raises the existing one.
    if (!m_findDialog)
        m_findDialog = new DlgQE_Find(*this);
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

// ---- Events ----

bool DlgQuickEdit::eventFilter(QObject *watched, QEvent *event)
{
    // The window's keys come before the text box's own.
    if (watched == m_box && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (const std::optional<int> id = keys::Lookup(keys::QuickEdit, keys::FromEvent(*key))) {
            CmdState state;
            // Accepting ShortcutOverride makes Qt deliver the key to the box as a KeyPress instead
            // of firing a shortcut, and that KeyPress is handled below.
            if (event->type() == QEvent::ShortcutOverride) {
                key->accept();
                return true;
            }
            // A mapped key is swallowed even when its command is disabled; keys with no mapping
            // still reach the box.
            if (UpdateCommand(*id, state) && state.enabled)
                RunCommand(*id);
            updateActions();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool DlgQuickEdit::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, &DlgQuickEdit::onActivated);
    return QWidget::event(event);
}

void DlgQuickEdit::onActivated()
{
    m_host.Activated(this);
    // Another program changed the file: a window with nothing unsaved shows the new text.
    if (!m_path.isEmpty() && !IsModified() && changedOnDisk())
        Load(m_path);
}

void DlgQuickEdit::closeEvent(QCloseEvent *event)
{
    // m_noPrompt, set by MayClose or CloseWithoutPrompt, skips the save question.
    if (!m_noPrompt && !SavePrompt()) {
        event->ignore();
        return;
    }
    // The find dialog closes with its editor, and closing it runs its done, which stores its
    // options.
    if (m_findDialog)
        m_findDialog->close();
    // Placement is stored only for an accepted close.
    storePlacement();
    event->accept();
}

bool DlgQuickEdit::MayClose()
{
    if (!SavePrompt())
        return false;
    // Only for the close the caller makes now: when the exit stops at another window, this one
    // asks again the next time.
    m_noPrompt = true;
    QTimer::singleShot(0, this, [this] { m_noPrompt = false; });
    return true;
}

void DlgQuickEdit::CloseWithoutPrompt()
{
    // Never reset here: the close is then accepted, and WA_DeleteOnClose deletes the window.
    m_noPrompt = true;
    close();
}

bool DlgQuickEdit::Start(const QString &path)
{
    // Placement and font come first, so the window is sized and styled before it is shown.
    restorePlacement();
    ApplyFont();
    bool loaded = true;
    if (!path.isEmpty()) {
        // A failed load is reported, but the window is still shown and the result is returned to
        // the caller.
        loaded = Load(path);
        if (!loaded)
            Msg(this, IDS_QE_CANNOT_OPEN, MB_OK | MB_ICONERROR);
    }
    show();
    m_box->setFocus();
    updateActions();
    // The auto-find waits for the next event loop pass, after the window is shown. After a failed
    // load it is dropped.
    if (loaded && m_autoFind)
        QTimer::singleShot(0, this, &DlgQuickEdit::runAutoFind);
    else
        m_autoFind.reset();
    return loaded;
}

void DlgQuickEdit::runAutoFind()
{
    // std::exchange empties m_autoFind, so a pending search runs at most once.
    if (const std::optional<AutoFind> find = std::exchange(m_autoFind, std::nullopt))
        m_finder->Find(find->text, find->matchCase, find->index);
}

} // namespace korv
