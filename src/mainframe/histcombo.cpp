#include "mainframe/histcombo.h"

#include "companion/msgbox.h"
#include "companion/strings.h"
#include "mainframe/strids.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace korv {

CComboBox2::CComboBox2(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // No inline completion from the list entries: typing is the user's, as in any text box.
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    connect(this, qOverload<int>(&QComboBox::activated), this, &CComboBox2::onActivated);
}

void CComboBox2::showPopup()
{
    m_textBeforeDrop = currentText();
    m_dropped = true;
    QComboBox::showPopup();
}

void CComboBox2::hidePopup()
{
    m_dropped = false;
    QComboBox::hidePopup();
}

void CComboBox2::EnablePathCompletion(PathCompleter::Offer offer)
{
    if (m_pathCompleter)
        return;
    m_pathCompleter = new PathCompleter(offer, this);
    lineEdit()->setCompleter(m_pathCompleter);
    m_pathCompleter->popup()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, m_pathCompleter, &PathCompleter::Update);
    // The entries arrive after the key press that asked for them: offer them then (the user may
    // have stopped typing by now).
    connect(m_pathCompleter, &PathCompleter::listed, this, [this](const QString &folder) {
        const QString text = lineEdit()->text();
        if (!lineEdit()->hasFocus() || !text.startsWith(folder))
            return;
        m_pathCompleter->setCompletionPrefix(text);
        if (m_pathCompleter->completionCount() > 0)
            m_pathCompleter->complete();
        else
            m_pathCompleter->popup()->hide();
    });
}

void CComboBox2::SetCompletionRoot(const QString &root)
{
    if (m_pathCompleter)
        m_pathCompleter->SetRoot(root);
}

bool CComboBox2::acceptCompletion()
{
    QAbstractItemView *popup = m_pathCompleter ? m_pathCompleter->popup() : nullptr;
    if (!popup || !popup->isVisible())
        return false;
    const QModelIndex current = popup->currentIndex();
    const QString text = (current.isValid() ? current : m_pathCompleter->completionModel()->index(0, 0)).data().toString();
    popup->hide();
    if (!text.isEmpty()) {
        lineEdit()->setText(text);
        lineEdit()->end(false);
    }
    return true;
}

bool CComboBox2::enterInCompletion()
{
    QAbstractItemView *popup = m_pathCompleter ? m_pathCompleter->popup() : nullptr;
    if (!popup || !popup->isVisible())
        return false;
    const QModelIndex current = popup->currentIndex();
    if (current.isValid() && popup->selectionModel()->isSelected(current))
        return acceptCompletion();
    popup->hide();
    // As if the list had not been open: the box, and through it its owner, gets the one press.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(this, &press);
    return true;
}

bool CComboBox2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool popupOfCompleter = m_pathCompleter && watched == m_pathCompleter->popup();
        if ((watched == lineEdit() || popupOfCompleter) && key->key() == Qt::Key_Tab
            && key->modifiers() == Qt::NoModifier && acceptCompletion())
            return true;
        if (popupOfCompleter && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && enterInCompletion())
            return true;
        // The extended keyboard interface: Down opens the list rather than stepping through it.
        if (watched == lineEdit() && key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier
            && count() > 0 && !(m_pathCompleter && m_pathCompleter->popup()->isVisible())) {
            showPopup();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

bool CComboBox2::entryConfirmed(int)
{
    return true;
}

void CComboBox2::onActivated(int index)
{
    m_dropped = false;
    if (!entryConfirmed(index))
        return;
    lineEdit()->setText(itemText(index));
    lineEdit()->selectAll();
    QMetaObject::invokeMethod(this, &CComboBox2::editTextChosen, Qt::QueuedConnection);
}

// ---- CHistComboBox ----

CHistComboBox::CHistComboBox(QWidget *parent)
    : CComboBox2(parent)
{
    view()->installEventFilter(this);
}

QString CHistComboBox::ClearEntryText()
{
    return ResStr(IDS_HIST_CLEAR_ENTRY);
}

void CHistComboBox::Init(const QString &valueName, quint32 options)
{
    m_options = options;
    m_history.Load(valueName);
    fill();
    setEditText(m_history.count() > 0 ? m_history.at(0) : QString());
}

void CHistComboBox::fill()
{
    const QString text = currentText();
    const QSignalBlocker block(this);
    clear();
    addItems(m_history.all());
    if ((m_options & OfferClear) && m_history.count() > 0)
        addItem(ClearEntryText());
    setCurrentIndex(-1);
    setEditText(text);
}

bool CHistComboBox::isClearEntry(int index) const
{
    return (m_options & OfferClear) && index >= 0 && index == m_history.count() && index < count();
}

void CHistComboBox::Commit()
{
    const QString text = currentText();
    // Flags 3 and 4 belong to the history list; ours keeps every list in one order (an entry
    // given again moves to the top), so it has no use for them.
    if (!text.isEmpty() && text != ClearEntryText())
        m_history.Add(text);
    m_history.Store();
    fill();
    setEditText(text == ClearEntryText() ? QString() : text);
}

bool CHistComboBox::entryConfirmed(int index)
{
    if (isClearEntry(index)) {
        // The entry is a command, never a text for the edit field.
        setEditText(TextBeforeDrop());
        if (m_options & OwnerClears)
            Q_EMIT clearRequested();
        else
            clearHistory();
        return false;
    }
    if (m_options & EnterOnChoice) {
        QTimer::singleShot(0, this, [this] {
            // To the box, which hands it to its edit field once (and on to the owner when unused).
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(this, &press);
        });
    }
    return true;
}

void CHistComboBox::clearHistory()
{
    if (Msg(this, IDS_HIST_CLEAR_QUESTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_history.Clear();
    m_history.Store();
    fill();
    setEditText(QString());
}

void CHistComboBox::removeEntry(int index)
{
    const QString text = itemText(index);
    if (!m_history.Remove(text))
        return;
    m_history.Store();
    removeItem(index);
    if (m_history.count() == 0 && (m_options & OfferClear) && count() > 0)
        removeItem(count() - 1);
    if (count() == 0)
        hidePopup();
}

bool CHistComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::KeyPress && (m_options & DeleteRemoves)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            const int row = view()->currentIndex().row();
            if (row >= 0 && row < m_history.count())
                removeEntry(row);
            return true;
        }
    }
    return CComboBox2::eventFilter(watched, event);
}

} // namespace korv
