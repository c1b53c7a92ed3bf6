#include "mainframe/keydispatch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace korv {

KeyDispatcher::KeyDispatcher(QWidget *mainWindow, ActivatedWindows &windows, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_main(mainWindow)
    , m_windows(windows)
    , m_cycler(windows)
    , m_hooks(std::move(hooks))
{
}

bool KeyDispatcher::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    // Key events pass the native window first and then the focused widget; act once, on the widget.
    auto *receiver = qobject_cast<QWidget *>(watched);
    if (!receiver || !m_main)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const keys::KeyStroke stroke = keys::FromEvent(*key);

    if (cycleWindows(receiver, key, stroke))
        return true;
    // An open menu handles its own keys; other windows have tables of their own.
    if (QApplication::activePopupWidget() || receiver->window() != m_main)
        return false;
    if (translate(key, stroke))
        return true;
    return shellKeyPolicy(receiver, key, stroke);
}

bool KeyDispatcher::cycleWindows(QWidget *receiver, QKeyEvent *key, const keys::KeyStroke &stroke)
{
    if (m_cycler.InCycle()) {
        const bool ctrlReleased = key->type() == QEvent::KeyRelease && key->key() == Qt::Key_Control;
        const bool otherKey = key->type() == QEvent::KeyPress && stroke.key != Qt::Key_Tab
                              && key->key() != Qt::Key_Shift;
        if (ctrlReleased || otherKey)
            m_cycler.End();
    }
    const bool ctrlTab = stroke.key == Qt::Key_Tab && (stroke.mods & keys::Ctrl) && !(stroke.mods & keys::Alt);
    if (!ctrlTab || !m_windows.Windows().contains(receiver->window()))
        return false;
    if (key->type() == QEvent::ShortcutOverride) {
        key->accept();
        return true;
    }
    if (key->type() != QEvent::KeyPress)
        return m_cycler.InCycle();
    QWidget *to = m_cycler.Step(receiver->window(), stroke.mods & keys::Shift);
    if (!to)
        return false;
    to->show();
    to->raise();
    to->activateWindow();
    return true;
}

bool KeyDispatcher::translate(QKeyEvent *key, const keys::KeyStroke &stroke)
{
    const std::optional<int> id = keys::Translate(stroke, m_hooks.context(), m_hooks.altLayout());
    if (!id)
        return false;
    if (key->type() == QEvent::ShortcutOverride) {
        // Claim the key before any shortcut (a menu mnemonic) can; the press then comes to us.
        key->accept();
        return true;
    }
    if (key->type() != QEvent::KeyPress)
        return false;
    // A key whose command nobody takes is left to the focused widget.
    return m_hooks.runCommand(*id);
}

bool KeyDispatcher::shellKeyPolicy(QWidget *receiver, QKeyEvent *key, const keys::KeyStroke &stroke)
{
    const char *policy = keys::ShellKeyPolicy(stroke);
    if (!policy)
        return false;
    QWidget *view = m_hooks.shellKeyTarget();
    if (!view || (receiver != view && !view->isAncestorOf(receiver)))
        return false;
    // The user is told once, when the key goes down; the rest of the key's events go silently.
    const int notify = key->type() == QEvent::KeyPress ? 1 : 0;
    if (!m_hooks.policyOn(QString::fromLatin1(policy), notify))
        return false;
    if (key->type() == QEvent::ShortcutOverride)
        key->accept();
    return true;
}

} // namespace korv
