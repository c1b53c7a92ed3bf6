#pragma once

#include "mainframe/cmdtarget.h"
#include "quickfind/dlgquickfind.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace korv {

class AppOpts;
class CMainFrame;
class QuickTools;
class RunningOperations;
class ViewFrame;

// The finder commands of the panels (the preferred and the alternative finder) and the one finder
// window of the program.
class QuickFind : public QObject, public QuickFindEnv
{
    Q_OBJECT

public:
    QuickFind(AppOpts &opts, QuickTools *tools, QObject *parent = nullptr);
    ~QuickFind() override;

    void SetMainFrame(CMainFrame *frame) { m_frame = frame; }
    // Gives a panel the finder commands.
    void AttachPanel(ViewFrame &panel);
    bool Command(ViewFrame &panel, int id);
    bool Update(ViewFrame &panel, int id, CmdState &state) const;

    DlgQuickFind *Window() const { return m_window; }

    // Test seam: the questions of the command (text, flags) and the answer.
    using Asker = std::function<int(QWidget *, const QString &text, quint32 flags)>;
    void SetAsker(Asker ask) { m_ask = std::move(ask); }

    // QuickFindEnv
    AppOpts &Opts() override { return m_opts; }
    FrameOpts *Frame() override;
    void StartOperation(std::unique_ptr<RunningOperation> op) override;
    void Navigate(const QByteArray &path, std::optional<AutoFind> find) override;
    void Closed() override;

private:
    // The built-in window for the panel's selection; false when the command was abandoned.
    bool openWindow(ViewFrame &panel);
    bool runExternal(ViewFrame &panel);

    AppOpts &m_opts;
    QPointer<QuickTools> m_tools;
    QPointer<CMainFrame> m_frame;
    QPointer<DlgQuickFind> m_window;
    // Searches of a finder without a main window (tests).
    RunningOperations *m_ownOperations = nullptr;
    Asker m_ask;
};

} // namespace korv
