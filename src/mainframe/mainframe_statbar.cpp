// The main window's status bar and its two commands: show or hide it, and choose its indicators.
#include "mainframe/appservices.h"
#include "mainframe/cmdstatbar.h"
#include "mainframe/commands.h"
#include "mainframe/dlgindicators.h"
#include "mainframe/mainframe.h"
#include "mainframe/promptctl.h"
#include "settings/appopts.h"

#include <QGuiApplication>
#include <QTimer>

namespace korv {

namespace {

class StatBarCommands : public CmdTarget
{
public:
    StatBarCommands(CMainFrame &frame, CmdStatBar &bar) : m_frame(frame), m_bar(bar) {}

    bool OnCommand(int id) override
    {
        switch (id) {
        case cmd::StatusbarShow:
            if (m_frame.PolicyOn("DisableMenuViewStatusbarShow", true))
                return true;
            // The prompt cannot stay worked in on a bar that goes away.
            if (m_bar.IsUserVisible() && m_frame.Prompt())
                m_frame.Prompt()->LeaveMode(true);
            m_bar.SetUserVisible(!m_bar.IsUserVisible());
            return true;
        case cmd::StatusbarIndicators:
            if (!m_frame.PolicyOn("DisableMenuViewStatusbarIndicators", true))
                chooseIndicators();
            return true;
        default:
            return false;
        }
    }

    bool OnUpdateCommand(int id, CmdState &state) override
    {
        switch (id) {
        case cmd::StatusbarShow:
            state.checked = m_bar.IsUserVisible();
            return true;
        case cmd::StatusbarIndicators:
            return true;
        default:
            return false;
        }
    }

private:
    void chooseIndicators()
    {
        DlgIndicators dlg(m_frame.App().Opts(), &m_frame);
        if (dlg.exec() != QDialog::Accepted)
            return;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_frame.App().Opts().Store();
        m_bar.RebuildIndicators();
        QGuiApplication::restoreOverrideCursor();
    }

    CMainFrame &m_frame;
    CmdStatBar &m_bar;
};

} // namespace

void CMainFrame::createStatusBar()
{
    CmdStatBar::Hooks hooks;
    hooks.activePane = [this] { return m_active; };
    hooks.commandState = [this](int id) { return m_router.Update(id); };
    // Posted, as a menu does: the bar's own menu closes before the command runs.
    hooks.postCommand = [this](int id) { QTimer::singleShot(0, this, [this, id] { RunCommand(id); }); };
    m_statBar = new CmdStatBar(m_app.Opts(), std::move(hooks), this);
    // Replaces (and deletes) the plain bar the window may have made already.
    setStatusBar(m_statBar);
    m_statBar->setVisible(m_statBar->IsUserVisible());
    AddCommandPart(std::make_unique<StatBarCommands>(*this, *m_statBar));
    auto prompt = std::make_unique<PromptController>(*this, *m_statBar);
    m_prompt = prompt.get();
    // First in line only while the prompt is worked in; its commands also reach it from the menus.
    m_router.SetPrompt([this]() -> CmdTarget * { return m_prompt && m_prompt->HasFocus() ? m_prompt : nullptr; });
    AddCommandPart(std::move(prompt));
}

} // namespace korv
