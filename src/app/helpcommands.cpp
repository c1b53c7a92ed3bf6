// Help requests: the page for an id, the help window, F1 in every window, and the Ctrl+Super key.
#include "app/helppages.h"
#include "app/helpwnd.h"
#include "app/korvapp.h"
#include "companion/htmlhelp.h"
#include "companion/msgbox.h"
#include "mainframe/commands.h"

#include <QKeyEvent>

namespace korv {

void KorvApp::installHelp()
{
    SetHelpHandler([this](QWidget *from, int helpId) { ShowHelp(helpId, from); });
    m_help = [this](int helpId) { ShowHelp(helpId, QApplication::activeWindow()); };
    if (m_mainFrame)
        SetHelpId(m_mainFrame, kHelpMainWindow);
    installEventFilter(this);
}

bool KorvApp::ShowHelp(int helpId, QWidget *from)
{
    return ShowHelpPage(HelpPageFor(helpId, m_helpOverride, m_helpMemory), from);
}

bool KorvApp::ShowHelpPage(const QString &page, QWidget *from)
{
    if (!CHelpWnd::PageExists(page)) {
        MsgFmt(from ? from : m_mainFrame.data(), 2001, MB_OK | MB_ICONERROR, page);
        return false;
    }
    if (!m_helpWnd)
        m_helpWnd = new CHelpWnd;
    m_helpWnd->ShowPage(page);
    m_helpWnd->show();
    m_helpWnd->raise();
    m_helpWnd->activateWindow();
    return true;
}

void KorvApp::helpForCurrentContext()
{
    // The policy reader may show its own box; F1 in that box must not ask again.
    if (m_inHelpCheck)
        return;
    m_inHelpCheck = true;
    const bool off = policyOn("DisableMenuHelpF1");
    m_inHelpCheck = false;
    if (off)
        return;
    int id = HelpIdOf(focusWidget());
    if (!id)
        id = kHelpMainWindow;
    ShowHelp(id, m_mainFrame);
}

void KorvApp::ctrlSuperKey()
{
    if (!m_mainFrame || !m_opts.opts3().IsOn(AppOpts3::CtrlWinKeysAction))
        return;
    switch (m_opts.opts2().Num(AppOpts2::EscKeyAction)) {
    case 0:
        QMetaObject::invokeMethod(m_mainFrame, &QWidget::close, Qt::QueuedConnection);
        break;
    case 1:
        m_mainFrame->showMinimized();
        break;
    case 2:
        m_mainFrame->Iconize();
        break;
    default:
        break;
    }
}

bool KorvApp::eventFilter(QObject *watched, QEvent *event)
{
    // F1 in a window other than the main window (whose key tables carry F1 as a command): the page
    // of the window the key was typed in.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (key->key() == Qt::Key_F1 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier) && widget
            && widget->window() != m_mainFrame && widget->window() != m_helpWnd) {
            if (const int id = HelpIdOf(widget)) {
                if (!m_inHelpCheck) {
                    m_inHelpCheck = true;
                    const bool off = policyOn("DisableMenuHelpF1");
                    m_inHelpCheck = false;
                    if (!off)
                        ShowHelp(id, widget->window());
                }
                return true;
            }
        }
    }
    return QApplication::eventFilter(watched, event);
}

} // namespace korv
