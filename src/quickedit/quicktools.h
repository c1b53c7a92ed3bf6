#pragma once

#include "companion/msgbox.h"
#include "panel/panelpart.h"
#include "quickedit/quickedit.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace korv {

class AppOpts;
class CMainFrame;
class ViewFrame;

// What a Quick Edit or Quick View run needs of the world: questions, opening an editor, starting
// the external program. Tests give their own.
class QuickToolEnv
{
public:
    virtual ~QuickToolEnv() = default;
    // A message box; returns the answer.
    virtual int Ask(int textId, quint32 flags, const QList<MsgArg> &args) = 0;
    // Opens the internal editor for `path` (empty: a new document); `find` travels with it.
    virtual void OpenEditor(const QString &path, std::optional<AutoFind> find) = 0;
    virtual bool IsOpenInEditor(const QString &path) const = 0;
    // Starts the external program with `path` as its argument, or with no arguments at all when
    // `path` is empty. On failure `error` says why.
    virtual bool StartExternal(const QString &path, QString *error) = 0;
    // Opens the internal image viewer on the panel for `path`; false when there is none.
    virtual bool OpenViewer(const QString &path)
    {
        Q_UNUSED(path)
        return false;
    }
    // Shows `path` in the internal image viewer without a panel (its path mode); false when there
    // is no viewer.
    virtual bool ShowInViewer(const QString &path)
    {
        Q_UNUSED(path)
        return false;
    }
};

// The size text of the large-file question: "300 KB", "2 MB", "1 GB".
QString QuickSizeText(quint64 bytes);

// Quick Edit on the panel's selection (`paths`: the items' paths, empty for an item without one).
// `handOver` is a search for one file of the run (from Quick Find); it goes with that file only.
void RunQuickEdit(const QStringList &paths, bool external, const AppOpts &opts, QuickToolEnv &env,
                  std::optional<QPair<QString, AutoFind>> handOver = {});
// Quick View with the external viewer.
void RunQuickViewExternal(const QStringList &paths, const AppOpts &opts, QuickToolEnv &env);
// Quick View with the internal viewer: one selected file at most.
void RunQuickViewInternal(const QStringList &paths, const AppOpts &opts, QuickToolEnv &env);
// Quick View of one path that no panel shows (the synchronization preview's files): the same
// checks as for a selected file, then the external viewer, or the internal one in its path mode.
void RunQuickViewPath(const QString &path, bool external, const AppOpts &opts, QuickToolEnv &env);

// The quick tools of the program: Quick Edit and Quick View on the active panel's selection,
// the editors' host, and the handover from Quick Find.
class QuickTools : public QObject
{
    Q_OBJECT

public:
    explicit QuickTools(AppOpts &opts, QObject *parent = nullptr);
    ~QuickTools() override;

    // Made once the main window exists (the editors keep their placement in its record).
    void SetMainFrame(CMainFrame *frame);
    QuickEdit *Editors() const { return m_editors.get(); }
    AppOpts &Opts() const { return m_opts; }
    CMainFrame *MainFrame() const { return m_frame; }

    // Gives a panel the quick tool commands.
    void AttachPanel(ViewFrame &panel);
    // The next Quick Edit run opens `path` with this search (Quick Find's "open and go to"); the
    // request is dropped when that run ends without opening it in the internal editor.
    void HandOver(const QString &path, const AutoFind &find) { m_handOver = qMakePair(path, find); }

    // Quick View of one path over `parent`: the preferred viewer, the other one with Ctrl or
    // Shift held.
    void ViewPath(QWidget *parent, const QString &path, Qt::KeyboardModifiers modifiers);

    bool Command(ViewFrame &panel, int id);
    bool Update(ViewFrame &panel, int id, CmdState &state) const;

private:
    AppOpts &m_opts;
    QPointer<CMainFrame> m_frame;
    std::unique_ptr<QuickEdit> m_editors;
    std::optional<QPair<QString, AutoFind>> m_handOver;
};

} // namespace korv
