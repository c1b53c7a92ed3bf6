#pragma once

#include "companion/fileop/textcodec.h"
#include "mainframe/toolwindow.h"
#include "quickedit/dlgqe_find.h"
#include "quickedit/quickedit.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QToolBar;

namespace korv {

class CQEditBox;
class QEFinder;

// One editor window: one document, its own toolbar, status bar and keys, independent of the main
// window. Documents are file-system paths.
class DlgQuickEdit : public QWidget, public ToolWindow
{
    Q_OBJECT

public:
    explicit DlgQuickEdit(QuickEdit &host);
    ~DlgQuickEdit() override;

    QuickEdit &Host() const { return m_host; }
    CQEditBox *Box() const { return m_box; }
    QEFinder &Finder() const { return *m_finder; }

    QString Path() const { return m_path; }
    CSFileTextFmt Format() const { return m_format.fmt; }
    TextFormat FullFormat() const { return m_format; }
    bool IsWriteProtected() const { return m_writeProtected; }
    bool IsModified() const;
    void SetNewDocumentFolder(const QString &folder) { m_newDocFolder = folder; }
    QString NewDocumentFolder() const { return m_newDocFolder; }
    // The display name: the file name, or "Untitled".
    QString DisplayName() const;

    // Shows the window the first time (placement, font, load). False when the load failed; the
    // window then shows an empty unnamed document.
    bool Start(const QString &path);
    // Loads `path` into this window.
    bool Load(const QString &path);
    // Saves (Save As first without a path); true when the save was done.
    bool Save();
    bool SaveAs();
    // Asks about unsaved changes; false when the calling command must stop.
    bool SavePrompt();
    // Runs the search handed over with the file, once.
    void SetAutoFind(std::optional<AutoFind> find) { m_autoFind = std::move(find); }

    // The texts of the three status panes, as shown.
    QString PathPaneText() const;
    QString FormatPaneText() const;
    QString PositionPaneText() const;

    // Runs command `id` as its key or button would.
    bool RunCommand(int id);
    bool UpdateCommand(int id, CmdState &state);

    // The main window's commands are its own: the editor's numbers come from its own keys and
    // toolbar only, so nothing of the main window's reaches the editor by a shared number.
    bool OnCommand(int) override { return false; }
    bool OnUpdateCommand(int, CmdState &) override { return false; }

    // ToolWindow
    Kind ToolKind() const override { return Kind::Editor; }
    // The exit's question; once agreed, the close that follows at once does not ask again.
    bool MayClose() override;
    void ApplySettings() override;
    void ApplyFont();

    // Closes without asking (after the exit prompt already ran).
    void CloseWithoutPrompt();
    void ShowFindDialog();
    DlgQE_Find *FindDialog() const { return m_findDialog; }

Q_SIGNALS:
    void statusChanged();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void buildStatusBar();
    void updateTitle();
    void updateStatus();
    void updateActions();
    void setPaneText(QLabel *pane, const QString &text);
    void restorePlacement();
    void storePlacement();
    bool write();
    bool writeDone();
    void newDocument();
    void openDocument();
    void takeDiskStamp();
    bool changedOnDisk() const;
    void onActivated();
    void runAutoFind();

    QuickEdit &m_host;
    CQEditBox *m_box = nullptr;
    QEFinder *m_finder = nullptr;
    QToolBar *m_toolbar = nullptr;
    QHash<int, QAction *> m_actions;
    QLabel *m_panePath = nullptr;
    QLabel *m_paneFormat = nullptr;
    QLabel *m_panePos = nullptr;
    QPointer<DlgQE_Find> m_findDialog;

    QString m_path;
    QString m_newDocFolder;
    TextFormat m_format;
    // Line ends the next write converts to (after the user picked another format), else empty.
    QString m_convertLineEnds;
    bool m_writeProtected = false;
    bool m_placed = false;
    bool m_closing = false;
    bool m_noPrompt = false;
    std::optional<AutoFind> m_autoFind;
    // What the file was when it was read or written here: changed on disk when it differs.
    struct DiskStamp
    {
        qint64 mtimeNs = -1;
        qint64 size = -1;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const DiskStamp &) const = default;
    };
    std::optional<DiskStamp> stampOf(const QString &path) const;
    std::optional<DiskStamp> m_stamp;
};

} // namespace korv
