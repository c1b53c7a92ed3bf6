// The Options command: the dialog over copies of the settings, and what OK brings up to date.
#include "app/korvapp.h"
#include "app/log.h"
#include "companion/hotkeyopts.h"
#include "companion/instance.h"
#include "companion/msgbox.h"
#include "companion/shell/mimeapps.h"
#include "fileops/fileops.h"
#include "mainframe/maintbar.h"
#include "options/dlgopts.h"
#include "options/optscommit.h"

namespace korv {

namespace {

// Gives the options commit and cancel code the app-side actions it calls back into; it is created
// for each dialog run and holds a reference to the app and a FileOps pointer that may be null.
class AppOptsHost : public OptsHost
{
public:
    AppOptsHost(KorvApp &app, FileOps *ops)
        : m_app(app)
        , m_ops(ops)
    {
    }

    bool RegisterFolders(const FolderRegistration &wanted) override
    {
        QString why;
        // The context menu commands are registered against this executable's path; on failure the
        // reason is shown and false is returned.
        if (RegisterFolderCtxMenuCommands(wanted, QCoreApplication::applicationFilePath(), &why))
            return true;
        Msg(m_app.MainFrame(), QObject::tr("The folder settings of the desktop could not be changed:\n\n%1").arg(why),
            MB_OK | MB_ICONERROR);
        return false;
    }

    void ProcessHotKey(bool create) override
    {
        QString why;
        // Only a failed creation is reported; a failed removal stays silent.
        if (!korv::ProcessHotKey(create, &why) && create) {
            Msg(m_app.MainFrame(), QObject::tr("The hot key could not be created.\n\n%1").arg(why),
                MB_OK | MB_ICONWARNING);
        }
    }

    void Announce() override { m_app.BroadcastSettingsChanged(); }

    void ApplySettings() override
    {
        if (m_app.MainFrame())
            m_app.MainFrame()->ApplySettings();
    }

    // Only a Yes answer allows the restart.
    bool AskRestart() override { return Msg(m_app.MainFrame(), 2063, MB_YESNO | MB_ICONQUESTION) == IDYES; }
    void Restart() override { m_app.RequestRestart(QStringLiteral("Restart"), false); }

    void RebuildBars() override
    {
        if (CMainFrame *frame = m_app.MainFrame()) {
            korv::RebuildBars(*frame);
            frame->update();
        }
    }

    void FileOpRefresh() override
    {
        if (m_ops)
            m_ops->FileOpRefresh();
    }

private:
    KorvApp &m_app;
    FileOps *m_ops;
};

} // namespace

void KorvApp::OnOptions(int firstPage)
{
    if (!m_mainFrame)
        return;
    // The dialog edits copies: the settings are copied from m_opts and the hot key is read from
    // storage, so m_opts changes only through CommitOptions.
    OptsData data;
    data.opts.CopyFrom(m_opts);
    data.hotKey.MyLoad(0);
    data.reg = IsRegisteredFolderCtxMenuCommands();
    // A negative firstPage opens the page remembered in OptsPage.
    const int page = firstPage >= 0 ? firstPage : int(m_opts.Num(AppOpts::OptsPage));
    DlgOpts dlg(data, m_mainFrame->Opts(), page, m_mainFrame);
    if (m_help)
        dlg.SetHelp(m_help);
    AppOptsHost host(*this, m_fileOps);
    if (dlg.exec() == QDialog::Accepted) {
        // The hot key is read again after the dialog closes, so the commit gets the stored state
        // separately from the dialog's copy.
        MyHotKeyOpts liveHotKey;
        liveHotKey.MyLoad(0);
        CommitOptions(dlg.Original(), dlg.Edited(), dlg.CurrentPage(), m_opts, liveHotKey, host);
    } else {
        CancelOptions(dlg.CurrentPage(), m_opts, host);
    }
}

void KorvApp::BroadcastSettingsChanged()
{
    // An id of 0 is sent when there is no instance object.
    broadcastSettingsChanged(m_instance ? m_instance->id() : 0);
}

} // namespace korv
