/*
 * Completes paths in the command prompt's line edit. Each edit takes the word before the caret,
 * resolves a relative word against the folder the callback names, and asks a PathCompleter for
 * that folder's entries. When a listing arrives, or is already there, the popup shows the entries
 * that extend the word. Choosing one, by click, Enter or Tab, replaces the word with the
 * shell-quoted path, kept relative when the word was.
 */
#include "mainframe/promptcompletion.h"

#include "companion/shell/shellquote.h"
#include "mainframe/cmdprompt.h"
#include "mainframe/pathcompleter.h"

#include <QAbstractItemView>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

namespace korv {

PromptCompletion::PromptCompletion(PromptBox &box, std::function<QString()> folder)
    : QObject(&box)
    , m_box(box)
    , m_folder(std::move(folder))
    , m_completer(new PathCompleter(PathCompleter::Offer::Everything, this))
{
    // The popup's key filter lets Tab accept a completion instead of moving the focus.
    m_completer->setWidget(box.lineEdit());
    m_completer->popup()->installEventFilter(this);
    connect(box.lineEdit(), &QLineEdit::textEdited, this, &PromptCompletion::textEdited);
    connect(m_completer, &PathCompleter::listed, this, &PromptCompletion::listed);
    // The string overload of activated is chosen explicitly; the signal is overloaded.
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, &PromptCompletion::choose);
}

bool PromptCompletion::currentWord(int *start, QString *word, QString *full) const
{
    const QLineEdit *edit = m_box.lineEdit();
    const QString before = edit->text().left(edit->cursorPosition());
    qsizetype s = before.size();
    // The word runs back from the caret to the last whitespace; e.g. "ls /usr/li" with the caret
    // at its end gives start 3 and word "/usr/li". Text after the caret is ignored.
    while (s > 0 && !before.at(s - 1).isSpace())
        --s;
    *start = int(s);
    *word = before.mid(s);
    if (word->isEmpty())
        return false;
    // Words the shell reads in its own way are left to it.
    for (const QChar c : *word) {
        if (c == u'\'' || c == u'"' || c == u'$' || c == u'\\' || c == u'`' || c == u'~' || c == u'*' || c == u'?')
            return false;
    }
    if (word->startsWith(u'/')) {
        *full = *word;
    } else {
        // A relative word without a folder to resolve it in cannot be completed.
        const QString folder = m_folder ? m_folder() : QString();
        if (folder.isEmpty())
            return false;
        *full = (folder.endsWith(u'/') ? folder : folder + u'/') + *word;
    }
    return true;
}

void PromptCompletion::textEdited()
{
    int start = 0;
    QString word;
    QString full;
    // Nothing to complete: any popup still open from an earlier word is closed.
    if (!currentWord(&start, &word, &full)) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->Update(full);
    // The folder may already be listed, when no listed signal will follow, so the popup is updated
    // now.
    if (full.startsWith(m_completer->ListedFolder()) && !m_completer->ListedFolder().isEmpty())
        listed(m_completer->ListedFolder());
}

void PromptCompletion::listed(const QString &folder)
{
    int start = 0;
    QString word;
    QString full;
    // A listing may come back after focus left or the word changed; it is shown only if it still
    // covers the current word.
    if (!m_box.lineEdit()->hasFocus() || !currentWord(&start, &word, &full) || !full.startsWith(folder))
        return;
    m_completer->setCompletionPrefix(full);
    // The popup is hidden when nothing matches or when the current completion is exactly what is
    // typed.
    if (m_completer->completionCount() > 0 && m_completer->currentCompletion() != full)
        m_completer->complete();
    else
        m_completer->popup()->hide();
}

bool PromptCompletion::IsVisible() const
{
    return m_completer->popup()->isVisible();
}

bool PromptCompletion::AcceptVisible()
{
    QAbstractItemView *popup = m_completer->popup();
    if (!popup->isVisible())
        return false;
    const QModelIndex current = popup->currentIndex();
    // With no row chosen, the first match is taken.
    const QString path = (current.isValid() ? current : m_completer->completionModel()->index(0, 0)).data().toString();
    popup->hide();
    if (!path.isEmpty())
        choose(path);
    // True whenever the popup was open, even if no path came of it, so the key is still consumed.
    return true;
}

void PromptCompletion::choose(const QString &fullPath)
{
    int start = 0;
    QString word;
    QString full;
    if (!currentWord(&start, &word, &full))
        return;
    const bool relative = !word.startsWith(u'/');
    // The part of the entry the word stands for: relative words stay relative.
    const QString base = full.left(full.size() - word.size());
    const QString wordFor = relative && fullPath.startsWith(base) ? fullPath.mid(base.size()) : fullPath;
    const std::optional<QString> quoted = ShellQuote(QFile::encodeName(wordFor), m_box.Family(), relative);
    // A path the shell family cannot quote leaves the text unchanged.
    if (!quoted)
        return;
    QLineEdit *edit = m_box.lineEdit();
    const int caret = edit->cursorPosition();
    QString text = edit->text();
    // Only the word before the caret is replaced; the caret ends after the inserted text and what
    // followed it is kept.
    text.replace(start, caret - start, *quoted);
    edit->setText(text);
    edit->setCursorPosition(start + int(quoted->size()));
}

bool PromptCompletion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_completer->popup() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain Tab while the popup is open is consumed; any other key goes on to the
        // popup.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && AcceptVisible())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korv
