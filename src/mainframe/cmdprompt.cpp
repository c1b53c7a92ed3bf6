/*
 * Builds the command prompt bar: a history combo box whose edit field accepts dropped files,
 * beside a small toolbar of execute and clear buttons that post their commands through a callback.
 * PromptBox's event filter handles focus and drag events for both the box and its edit field.
 * During a drag it shows a thin caret line where the drop would go, and the drop inserts the
 * files' names or paths, quoted by promptline, at that position. A right-button drag first offers
 * a menu of forms. The box has the active look only while it or its field has focus or a drag is
 * over it; otherwise its background takes the parent's window colour.
 */
#include "mainframe/cmdprompt.h"

#include "companion/shell/dataobject.h"
#include "companion/strings.h"
#include "mainframe/commands.h"
#include "mainframe/promptline.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCursor>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include <sys/stat.h>

namespace korv {

namespace {

// Menu item ids, passed to ResStr for their text and stored as each action's data; drop maps them
// back to a DropForm.
constexpr int kDropName = 2101;
constexpr int kDropPath = 2102;
constexpr int kDropNameAlias = 2103;
constexpr int kDropPathAlias = 2104;
constexpr int kDropCancel = 2105;
constexpr int kDropTargetName = 2106;
constexpr int kDropTargetPath = 2107;

// lstat does not follow links, so a dangling link still counts as existing.
bool existsNoFollow(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

bool isLink(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The icon size of the prompt's buttons by the screen's resolution.
int buttonIconSize(const QWidget *w)
{
    // With no screen yet, 96 dpi is assumed. Example: 96 dpi gives 16, 144 gives 24, and 192 or
    // more gives 32.
    const qreal dpi = w->screen() ? w->screen()->logicalDotsPerInch() : 96.0;
    if (dpi < 120)
        return 16;
    return dpi < 192 ? 24 : 32;
}

} // namespace

// ---- PromptBox ----

PromptBox::PromptBox(QWidget *parent)
    : CHistComboBox(parent)
{
    setObjectName(QStringLiteral("PromptBox"));
    setProperty("controlId", kControlId);
    lineEdit()->setAcceptDrops(true);
    setAcceptDrops(true);
    installEventFilter(this);
    // A list of commands wider than the narrow edit field.
    view()->setMinimumWidth(300);
    // A one-pixel vertical line in the edit field that marks the drop position; it ignores the
    // mouse so it never takes the drag from the field.
    m_dropCaret = new QFrame(lineEdit());
    m_dropCaret->setFrameShape(QFrame::VLine);
    m_dropCaret->setLineWidth(1);
    m_dropCaret->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropCaret->hide();
}

void PromptBox::SetActiveLook(bool active)
{
    m_activeLook = active;
    // Starts from the parent's palette, so the active look uses the parent's colours and the
    // inactive one sets the field's Base to Window, blending it into the bar.
    QPalette pal = parentWidget() ? parentWidget()->palette() : QPalette();
    if (!active)
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    setPalette(pal);
    lineEdit()->setPalette(pal);
}

PromptBox::DropForm PromptBox::FormForKeys(Qt::KeyboardModifiers keys)
{
    // Example: Ctrl+Shift gives TargetPath, Shift alone gives Path, and no modifier gives Name.
    const bool shift = keys & Qt::ShiftModifier;
    if (keys & Qt::ControlModifier)
        return shift ? DropForm::TargetPath : DropForm::TargetName;
    // Alt asks for the short form, which is the long name here.
    return shift ? DropForm::Path : DropForm::Name;
}

bool PromptBox::InsertDropped(const QList<QByteArray> &paths, DropForm form, int position, QStringList *skipped)
{
    QList<QByteArray> names;
    for (const QByteArray &path : paths) {
        // Paths that do not exist are dropped silently rather than reported as skipped.
        if (!existsNoFollow(path))
            continue;
        QByteArray object = path;
        // Only the target forms resolve links, and a link whose target cannot be read is left out.
        if ((form == DropForm::TargetName || form == DropForm::TargetPath) && isLink(path)) {
            const QString target = QFileInfo(QFile::decodeName(path)).symLinkTarget();
            if (target.isEmpty())
                continue;
            object = QFile::encodeName(target);
        }
        const bool name = form == DropForm::Name || form == DropForm::TargetName;
        // The name forms keep only the last component of the path or the link target.
        names.append(name ? promptline::LastComponent(object) : object);
    }
    const bool nameForm = form == DropForm::Name || form == DropForm::TargetName;
    const QStringList words = promptline::QuotedWords(names, m_family, nameForm, skipped);
    // When nothing remains, the text is left untouched and m_undo keeps its old value.
    if (words.isEmpty())
        return false;
    const QString before = lineEdit()->text();
    int pos = position;
    // pos goes in as the drop position and comes back as the place for the caret.
    const QString after = promptline::InsertAt(before, &pos, words);
    m_undo = before;
    lineEdit()->setText(after);
    lineEdit()->setCursorPosition(pos);
    return true;
}

int PromptBox::chooseFromMenu(bool singleLink, const QPoint &globalPos)
{
    // Target items are offered only for a single dropped link; 0 stands for a separator.
    QList<int> items{kDropName, kDropPath, kDropNameAlias, kDropPathAlias};
    if (singleLink)
        items << kDropTargetName << kDropTargetPath;
    items << 0 << kDropCancel;
    // A chooser set from outside replaces the menu and returns an id directly.
    if (m_chooser)
        return m_chooser(items);
    QMenu menu(this);
    for (int id : std::as_const(items)) {
        if (id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction *a = menu.addAction(ResStr(id));
        a->setData(id);
        if (id == kDropName)
            menu.setDefaultAction(a);
    }
    const QAction *chosen = menu.exec(globalPos);
    // Dismissing the menu gives 0, which drop treats like cancel.
    return chosen ? chosen->data().toInt() : 0;
}

void PromptBox::dragOver(const QPoint &pos)
{
    QLineEdit *edit = lineEdit();
    const int index = edit->cursorPositionAt(pos);
    // The caret line sits before the character nearest the pointer, after the last one beyond
    // the end of the text.
    const int oldPos = edit->cursorPosition();
    edit->setCursorPosition(index);
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    edit->setCursorPosition(oldPos);
    const int x = caret.center().x();
    // The line starts two pixels from the top, is three pixels shorter than the field, and is at
    // least one pixel high.
    m_dropCaret->setGeometry(x, 2, 1, qMax(1, edit->height() - 3));
    m_dropCaret->show();
    m_dropCaret->raise();
}

void PromptBox::endDrag()
{
    m_dragging = false;
    m_dropCaret->hide();
    // The look follows the field's focus again, since focus-out during the drag was ignored.
    SetActiveLook(lineEdit()->hasFocus());
}

bool PromptBox::drop(QDropEvent *event)
{
    const ClipboardFiles files = readFilesMimeData(event->mimeData());
    if (files.paths.isEmpty())
        return false;
    // The target choices need exactly one dropped path, and that path must itself be a link.
    const bool singleLink = files.paths.size() == 1 && isLink(files.paths.first());
    // The event position is in the box's coordinates; it is mapped into the edit field to get a
    // character index.
    const int position = lineEdit()->cursorPositionAt(lineEdit()->mapFrom(this, event->position().toPoint()));
    DropForm form = FormForKeys(event->modifiers());
    if (m_rightDrag) {
        switch (chooseFromMenu(singleLink, QCursor::pos())) {
        case kDropName:
        case kDropNameAlias:
            form = DropForm::Name;
            break;
        case kDropPath:
        case kDropPathAlias:
            form = DropForm::Path;
            break;
        case kDropTargetName:
            form = DropForm::TargetName;
            break;
        case kDropTargetPath:
            form = DropForm::TargetPath;
            break;
        default:
            // Cancel or a dismissed menu still counts as handled, with nothing inserted.
            return true;
        }
    }
    QStringList skipped;
    // QuotedWords fills skipped, and a non-empty list is passed on through namesSkipped.
    InsertDropped(files.paths, form, position, &skipped);
    if (!skipped.isEmpty())
        Q_EMIT namesSkipped(skipped);
    return true;
}

bool PromptBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() || watched == this) {
        switch (event->type()) {
        // The box passes its focus on to the edit field by calling it directly, so either may be
        // the one told.
        case QEvent::FocusIn:
            // Focus entering the box itself always applies the look; focus entering the field
            // applies it only if the look is not active already.
            if (!m_activeLook || watched == this)
                SetActiveLook(true);
            Q_EMIT focusEntered();
            break;
        case QEvent::FocusOut:
            // Focus moving between box and field, or lost during a drag, keeps the active look.
            if (!m_dragging && !hasFocus() && !lineEdit()->hasFocus()) {
                SetActiveLook(false);
                Q_EMIT focusLeft();
            }
            break;
        case QEvent::DragEnter: {
            auto *e = static_cast<QDragEnterEvent *>(event);
            // Data without file paths is refused, so it gets no caret line and no active look.
            if (readFilesMimeData(e->mimeData()).paths.isEmpty()) {
                e->ignore();
                return true;
            }
            m_dragging = true;
            // The button is recorded when the drag enters; drop reads it to decide whether to show
            // the menu.
            m_rightDrag = e->buttons() & Qt::RightButton;
            SetActiveLook(true);
            dragOver(lineEdit()->mapFrom(static_cast<QWidget *>(watched), e->position().toPoint()));
            e->acceptProposedAction();
            return true;
        }
        case QEvent::DragMove: {
            auto *e = static_cast<QDragMoveEvent *>(event);
            dragOver(lineEdit()->mapFrom(static_cast<QWidget *>(watched), e->position().toPoint()));
            e->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            endDrag();
            return true;
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            if (watched == lineEdit()) {
                // Positions are the edit field's; drop() maps from the box.
                QDropEvent mapped(lineEdit()->mapTo(this, e->position().toPoint()), e->possibleActions(),
                                  e->mimeData(), e->buttons(), e->modifiers());
                drop(&mapped);
            } else {
                drop(e);
            }
            // The event is accepted even when drop inserted nothing.
            e->acceptProposedAction();
            endDrag();
            return true;
        }
        default:
            break;
        }
    }
    return CHistComboBox::eventFilter(watched, event);
}

// ---- CmdPrompt ----

CmdPrompt::CmdPrompt(std::function<void(int)> postCommand, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CmdPrompt"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_box = new PromptBox(this);
    // The list only: the edit field starts empty every session.
    m_box->Init(QStringLiteral("RunMRU"), CHistComboBox::DeleteRemoves);
    m_box->setEditText(QString());
    m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_box, 1);

    m_buttonBox = new QFrame(this);
    m_buttonBox->setObjectName(QStringLiteral("PromptButtons"));
    m_buttonBox->setProperty("controlId", kButtonBoxId);
    m_buttonBox->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *boxLayout = new QHBoxLayout(m_buttonBox);
    boxLayout->setContentsMargins(1, 0, 1, 0);
    m_buttons = new QToolBar(m_buttonBox);
    m_buttons->setObjectName(QStringLiteral("PromptToolBar"));
    m_buttons->setProperty("controlId", kToolBarId);
    const int icon = buttonIconSize(this);
    m_buttons->setIconSize(QSize(icon, icon));
    const std::pair<int, QIcon> buttons[] = {
        {cmd::PromptExecute, QIcon::fromTheme(QStringLiteral("system-run"), style()->standardIcon(QStyle::SP_MediaPlay))},
        {cmd::PromptClear, QIcon::fromTheme(QStringLiteral("edit-clear"), style()->standardIcon(QStyle::SP_LineEditClearButton))},
    };
    for (const auto &[id, iconImage] : buttons) {
        // The button's text is the second line of the command's string; for a string without a
        // line break, the text is empty.
        QAction *a = m_buttons->addAction(iconImage, ResStr(id).section(u'\n', 1, 1));
        a->setData(id);
        // Posted to the main window; no status-bar prompt for these controls.
        connect(a, &QAction::triggered, this, [postCommand, id = id] {
            if (postCommand)
                postCommand(id);
        });
    }
    boxLayout->addWidget(m_buttons);
    layout->addWidget(m_buttonBox);
    // The bar starts with the inactive look; a focus-in seen by the event filter switches it on.
    m_box->SetActiveLook(false);
}

QString CmdPrompt::Text() const
{
    return m_box->currentText();
}

void CmdPrompt::SetText(const QString &text, int caret)
{
    m_box->setEditText(text);
    // A negative caret puts the cursor after the last character.
    m_box->lineEdit()->setCursorPosition(caret < 0 ? int(text.size()) : caret);
}

int CmdPrompt::MinimumBarHeight() const
{
    // Five pixels of room beyond the taller of the box and the button frame.
    return qMax(m_box->sizeHint().height(), m_buttonBox->sizeHint().height()) + 5;
}

void CmdPrompt::ApplyBarLook()
{
    m_box->setFont(font());
    // Reapplied because SetActiveLook copies the parent's palette, which may differ after the
    // change.
    m_box->SetActiveLook(m_box->lineEdit()->hasFocus());
}

void CmdPrompt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        ApplyBarLook();
    QWidget::changeEvent(event);
}

} // namespace korv
