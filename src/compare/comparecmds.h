#pragma once

#include "compare/comparecommon.h"
#include "mainframe/cmdtarget.h"
#include "mainframe/toolchoice.h"
#include "mainframe/toollauncher.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace korv {

class AppOpts;
class CoreIO;
class CMainFrame;
class FileOps;
class ViewFrame;
struct CompareOutcome;

// The comparison commands of the main window: Compare Folders, Find Differences and Synchronize,
// each with the built-in tool or the external program the user configured, and Resize Images.
class CompareCmds : public CmdTarget
{
public:
    // `ops` runs synchronizations on workers; `canElevate` and `isElevated` tell whether a restart
    // with administrator rights is possible and whether this process already has them.
    CompareCmds(CMainFrame &frame, FileOps *ops, std::function<bool()> canElevate, std::function<bool()> isElevated);
    ~CompareCmds() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    // Test seams: how the keyboard is read, and how an external program is started.
    using Launcher = std::function<bool(const ToolCommandLine &line, const QString &workDir, QString *error)>;
    void SetLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    void SetModifierProbe(std::function<Qt::KeyboardModifiers()> probe) { m_modifiers = std::move(probe); }
    // Test seam: the I/O layer folders and files are read through (null: the default).
    void SetIO(CoreIO *io) { m_io = io; }
    // How the synchronization preview quick-views one file (Quick View's path entry).
    void SetViewFile(ViewFileFn view) { m_view = std::move(view); }

    // The two files Find Differences takes from the panels; false when the selections give no pair.
    static bool FilePair(const ViewFrame *active, const ViewFrame *passive, QString *file1, QString *file2);

private:
    ViewFrame *active() const;
    ViewFrame *passive() const;
    AppOpts &opts() const;
    bool runExternal(Tool tool, const QStringList &paths, const QString &workDir);
    void compareFolders(bool external);
    void compareFiles(bool external);
    void synchronize(bool external);
    void resizeImages();
    // Runs a synchronization dialog; `started` says afterwards whether it handed a run over.
    void runSyncDialog(QDialog &dlg, const std::function<bool()> &started, ViewFrame *a, ViewFrame *p);
    void reportCompareOutcome(const CompareOutcome &outcome);

    CMainFrame &m_frame;
    FileOps *m_ops;
    std::function<bool()> m_canElevate;
    std::function<bool()> m_isElevated;
    Launcher m_launcher;
    std::function<Qt::KeyboardModifiers()> m_modifiers;
    CoreIO *m_io = nullptr;
    ViewFileFn m_view;
};

// A folder path as external programs are given it: without a trailing slash (the root stays "/").
QString WithoutTrailingSlash(const QString &path);

} // namespace korv
