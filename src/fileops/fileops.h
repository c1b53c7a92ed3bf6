#pragma once

#include "companion/fileop/fileop.h"
#include "fileops/renamejournal.h"
#include "mainframe/cmdtarget.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace korv {

class AppOpts;
class CMainFrame;
class FrameOpts;
class Policies;
class SelectFilterCmds;
class SplitMergeQuestions;
class ViewFrame;
struct SyncRunResult;

// The file commands of the main window (Copy, Move, Rename, Delete, Undo), the rename journal, the
// completion of operations that ran on worker threads and the refresh after a file operation.
// It is made before the main window (whose panels it equips as they are built) and then handed
// to the window, which owns it from there on.
class FileOps : public QObject, public CmdTarget
{
    Q_OBJECT

public:
    FileOps();
    ~FileOps() override;

    // Gives a panel the file-operation part (its Delete and Undo keys).
    void AttachPanel(ViewFrame &panel);
    void SetMainFrame(CMainFrame *frame);
    CMainFrame *MainFrame() const;

    ViewFrame *ActivePanel() const;
    ViewFrame *PassivePanel() const;
    AppOpts &AppOptions() const;
    FrameOpts &Frame() const;
    const Policies &GetPolicies() const;
    RenameJournal &Journal() { return m_journal; }
    SelectFilterCmds &SelectFilter() { return *m_selectFilter; }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    // Copy, Move, Rename or Delete on the active panel's selection, as the menu runs them.
    void RunFileCommand(int id);
    // The panel's Undo: runs the journal undo when the journal holds a folder; false otherwise
    // (the Undo is then the view's own).
    bool RunJournalUndo(QWidget *owner);

    // Hands a request to a worker thread of the main window's running operations.
    void StartOperation(std::unique_ptr<FileOpData> request);
    // On the main thread once a worker has finished with `request`.
    // After a copy or move that went to its end with objects left out, the user is told how many.
    void Completed(FileOpData &request, const QString &shellText, const FileOpStats &stats = {});
    // Both panels list again when the option asks for it (and a panel that has an item to focus
    // after an operation, so the focus lands there); otherwise the window is redrawn.
    void FileOpRefresh();
    // The error of a request, as the table of messages says (verb, error path); `shellText` is
    // the engine's own text for code 7, shown when there is one.
    static void ReportError(QWidget *owner, const FileOpData &request, const QString &shellText);

    // Where a dialog of the command opens: under the tool-bar button that gave it, else at the
    // active panel's popup point.
    QPoint CommandOrigin(int id) const;

    // The main window's policy check for a file command.
    bool PolicyOn(const char *name) const;

    // Test seams: the engine's environment for every operation (null: the default), and how the
    // keyboard modifiers are read (Ctrl shows the Delete dialog in the silent recycle mode).
    void SetEnv(const FileOpEnv *env) { m_env = env; }
    const FileOpEnv *Env() const { return m_env; }
    void SetModifierProbe(std::function<Qt::KeyboardModifiers()> probe) { m_modifiers = std::move(probe); }
    Qt::KeyboardModifiers Modifiers() const;
    // Test seam: who answers the questions of a split or merge (null: windows).
    void SetSplitMergeAnswers(SplitMergeQuestions *answers) { m_splitAnswers = answers; }
    SplitMergeQuestions *SplitMergeAnswers() const { return m_splitAnswers; }

private:
    void runNewFolder();
    void runVirtual(int id, ViewFrame &active);
    // What a synchronization left alone, and that it is complete.
    void reportSync(const SyncRunResult &result);
    void updateStatusBar();

    QPointer<CMainFrame> m_frame;
    RenameJournal m_journal;
    std::unique_ptr<SelectFilterCmds> m_selectFilter;
    const FileOpEnv *m_env = nullptr;
    SplitMergeQuestions *m_splitAnswers = nullptr;
    std::function<Qt::KeyboardModifiers()> m_modifiers;
};

// The verb of a file command in messages ("copy", ..., "manage" for any other number).
QString FileOpVerb(int command);

} // namespace korv
