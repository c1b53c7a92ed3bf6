/*
 * Implements the panel's jump box, an editable history combo box laid over the title bar's path,
 * where typed text moves the panel to a folder and may set a filter. JumpPart::Open creates a
 * CJumpCB, fills it with the current path and the title's marker, and connects its enterPressed,
 * closeRequested and clearRequested signals to Enter, Close and askClear. Enter resolves the text
 * with SplitJumpText, which expands it and splits off a trailing '*' or '#' filter. On success it
 * commits the history and closes; otherwise it beeps.
 */
#include "panel/jump.h"

#include "companion/msgbox.h"
#include "companion/shell/namespace.h"
#include "mainframe/strids.h"
#include "panel/gotoinput.h"
#include "panel/viewframe.h"
#include "panel/viewtitlebar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace korv {

namespace {

bool isFolder(const QString &path)
{
    // An empty path is never a folder.
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString jumpAbsolute(const QString &path, const QString &base)
{
    // An empty text stays empty instead of becoming the base folder.
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QString(base + u'/' + path));
}

} // namespace

JumpText SplitJumpText(const QString &text, const QString &baseFolder)
{
    const QString expanded = ExpandGoToText(text.trimmed());
    JumpText r;
    r.folder = jumpAbsolute(expanded, baseFolder);
    if (isFolder(r.folder))
        return r;
    const qsizetype slash = expanded.lastIndexOf(u'/');
    if (slash < 0)
        return r;
    const QString last = expanded.mid(slash + 1);
    // A last part without '*' or '#' is no filter; the folder is returned as joined, even though
    // it does not exist.
    if (!last.contains(u'*') && !last.contains(u'#'))
        return r;
    r.filter = last;
    // "/*.txt" keeps the root; "dir/*.txt" the folder before the filter.
    const QString folder = slash == 0 ? QStringLiteral("/") : expanded.left(slash);
    r.folder = jumpAbsolute(folder, baseFolder);
    return r;
}

// ---- CJumpCB ----

CJumpCB::CJumpCB(QWidget *parent)
    : CHistComboBox(parent)
{
    setObjectName(QStringLiteral("JumpCB"));
    setProperty("controlId", JumpPart::kControlId);
    // Keys and focus reach the line edit, not the combo box, so they are watched there.
    lineEdit()->installEventFilter(this);
}

bool CJumpCB::handleKey(QKeyEvent *key)
{
    // The keypad flag is ignored so the keypad Enter counts; with any other modifier the key
    // passes on.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return false;
    // Escape first closes an open list; only an Escape with no list open asks to close the box.
    if (key->key() == Qt::Key_Escape) {
        if (IsDroppedDown())
            hidePopup();
        else
            Q_EMIT closeRequested();
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        Q_EMIT enterPressed();
        return true;
    }
    return false;
}

bool CJumpCB::eventFilter(QObject *watched, QEvent *event)
{
    // The base class's filtering comes first; what it consumes is not seen here.
    if (CHistComboBox::eventFilter(watched, event))
        return true;
    if (watched == lineEdit()) {
        if (event->type() == QEvent::KeyPress)
            return handleKey(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::FocusOut)
            focusLost(static_cast<QFocusEvent *>(event)->reason());
    }
    return false;
}

void CJumpCB::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        CHistComboBox::keyPressEvent(event);
}

void CJumpCB::focusOutEvent(QFocusEvent *event)
{
    CHistComboBox::focusOutEvent(event);
    focusLost(event->reason());
}

void CJumpCB::focusLost(Qt::FocusReason reason)
{
    // The box's own list and its completion list take the focus for a moment; that is no leaving.
    if (m_asking || reason == Qt::PopupFocusReason || IsDroppedDown())
        return;
    QWidget *now = QApplication::focusWidget();
    // Focus moving to the box or one of its children is not leaving.
    if (now && (now == this || isAncestorOf(now)))
        return;
    // Queued, so the box is closed after the current focus event has finished.
    QMetaObject::invokeMethod(this, &CJumpCB::closeRequested, Qt::QueuedConnection);
}

// ---- JumpPart ----

JumpPart::JumpPart(ViewFrame &panel)
    : PanelPart(panel)
{
}

JumpPart::~JumpPart()
{
    // m_box clears itself when the box is deleted, so only a live box is deleted here.
    if (m_box)
        delete m_box.data();
}

bool JumpPart::OnCommand(int id)
{
    if (id != kCommand)
        return false;
    // The command is consumed even when the policy blocks it.
    if (!Panel().PolicyOn("DisableMenuFolderJump"))
        Open();
    return true;
}

bool JumpPart::OnUpdateCommand(int id, CmdState &state)
{
    if (id != kCommand)
        return false;
    state.enabled = Panel().HasView();
    return true;
}

void JumpPart::Open()
{
    // An open box is closed first, so at most one exists.
    Close();
    ViewTitleBar *title = Panel().TitleBar();
    auto *box = new CJumpCB(title);
    m_box = box;
    // The panels' font, so the path keeps its size when it becomes editable.
    if (QWidget *view = Panel().View().currentView())
        box->setFont(view->font());
    box->Init(QStringLiteral("JumpMRU"), CHistComboBox::OfferClear | CHistComboBox::OwnerClears
                                             | CHistComboBox::EnterOnChoice | CHistComboBox::DeleteRemoves);
    box->view()->setMinimumWidth(300);
    box->EnablePathCompletion(PathCompleter::Offer::Folders);
    const QRect pane = title->TextPaneRect();
    box->setGeometry(pane.adjusted(0, 0, 1, 0));
    QString text = Panel().CurrentPath();
    // The marker is added only to a non-empty path.
    if (!text.isEmpty() && !title->Marker().isEmpty())
        text += u'/' + title->Marker();
    box->setEditText(text);
    box->lineEdit()->selectAll();
    // The box is the context of each connection, so they end when the box is deleted.
    QObject::connect(box, &CJumpCB::enterPressed, box, [this] { Enter(); });
    QObject::connect(box, &CJumpCB::closeRequested, box, [this] { Close(); });
    QObject::connect(box, &CHistComboBox::clearRequested, box, [this] { askClear(); });
    title->SetEditing(true);
    box->show();
    box->raise();
    box->setFocus(Qt::OtherFocusReason);
    // The list's own keys are off while the path is edited.
    Panel().TitleBar()->SetListFocus(false);
}

void JumpPart::Close()
{
    // m_closing guards against re-entry while the box hides and the focus moves.
    if (!m_box || m_closing)
        return;
    m_closing = true;
    CJumpCB *box = m_box;
    // m_box is cleared before hiding, so anything reached from here already sees no box.
    m_box = nullptr;
    // Marked before hiding so that the focus it loses does not ask to close again.
    box->SetAsking(true);
    box->hide();
    box->deleteLater();
    Panel().TitleBar()->SetEditing(false);
    // The list gets the focus back only in the active panel.
    if (Panel().IsActive()) {
        if (QWidget *view = Panel().View().currentView())
            view->setFocus(Qt::OtherFocusReason);
    }
    m_closing = false;
}

bool JumpPart::Resolve(const QString &text)
{
    ViewFrame &panel = Panel();
    const JumpText jump = SplitJumpText(text, panel.CurrentPath());
    // The filters are set before the folder is checked: a mistyped folder still leaves the filter
    // the user asked for.
    const bool panelFilter = jump.filter.startsWith(u'#');
    // A filter starting with '#' turns the panel filter on and clears the quick filter. A wildcard
    // becomes the quick filter. No filter clears both.
    panel.SetQuickFilter(jump.filter.isEmpty() || panelFilter ? QString() : jump.filter);
    panel.SetFilterOn(panelFilter);
    if (!isFolder(jump.folder))
        return false;
    const std::optional<PIDL> pidl = GetPidlOf(jump.folder);
    if (!pidl)
        return false;
    return panel.BrowseTo(*pidl, Sbsp::Absolute, 1, true);
}

void JumpPart::Enter()
{
    if (!m_box)
        return;
    CJumpCB *box = m_box;
    const QString text = box->currentText();
    box->SetAsking(true);
    // The clear entry never resolves as a path.
    const bool ok = text != CHistComboBox::ClearEntryText() && Resolve(text);
    // Checked again because the box may have been closed while Resolve ran.
    if (m_box)
        box->SetAsking(false);
    if (ok) {
        if (m_box)
            m_box->Commit();
        Close();
        return;
    }
    if (text == CHistComboBox::ClearEntryText()) {
        askClear();
        return;
    }
    // m_beep, when set, replaces the system beep.
    if (m_beep)
        m_beep();
    else
        QApplication::beep();
}

void JumpPart::askClear()
{
    if (!m_box)
        return;
    m_box->SetAsking(true);
    // m_box is checked again after the modal question. The saved history is cleared only on Yes,
    // and the box is closed either way.
    if (Msg(m_box, IDS_HIST_CLEAR_QUESTION, MB_YESNO | MB_ICONQUESTION) == IDYES && m_box) {
        CSHistList history;
        history.Load(QStringLiteral("JumpMRU"));
        history.Clear();
        history.Store();
    }
    Close();
}

} // namespace korv
