#pragma once

#include "mainframe/activatedwindows.h"
#include "mainframe/keytables.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;

namespace korv {

// The keyboard layer of the main window, installed as an application event filter so that it sees
// a key before the focused widget does. In order:
//   1. Ctrl+Tab cycles over the program's top-level windows (any of them);
//   2. in the main window, the key tables in their precedence turn a key into a command;
//   3. a key on its way to the active panel's view is swallowed when its shell-key policy is on.
// Menus keep their own keys while they are open, and other windows their own tables.
class KeyDispatcher : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<keys::KeyContext()> context;
        std::function<bool()> altLayout;
        // Runs a command through the router; false when no target took it.
        std::function<bool(int)> runCommand;
        // The active panel's view, while shell-key policies apply (no prompt mode, no Jump box,
        // an active panel); null otherwise.
        std::function<QWidget *()> shellKeyTarget;
        std::function<bool(const QString &policy, int notify)> policyOn;
    };

    KeyDispatcher(QWidget *mainWindow, ActivatedWindows &windows, Hooks hooks, QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool cycleWindows(QWidget *receiver, QKeyEvent *key, const keys::KeyStroke &stroke);
    bool translate(QKeyEvent *key, const keys::KeyStroke &stroke);
    bool shellKeyPolicy(QWidget *receiver, QKeyEvent *key, const keys::KeyStroke &stroke);

    QPointer<QWidget> m_main;
    ActivatedWindows &m_windows;
    WindowCycler m_cycler;
    Hooks m_hooks;
};

} // namespace korv
