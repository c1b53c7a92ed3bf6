#pragma once

#include "companion/folderview/folderview.h"
#include "companion/shell/masks.h"
#include "mainframe/panehost.h"
#include "panel/panelhistory.h"
#include "panel/panelpart.h"
#include "panel/selecteddata.h"
#include "settings/viewstate.h"

#include <QFile>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;

namespace korv {

class AppServices;
class AppOpts;
class CMainFrame;
class FrameOpts;
class Policies;
class ViewTitleBar;

// Browse flags of a navigation (the shell browser's values); any other flag means absolute.
namespace Sbsp {
constexpr quint32 Absolute = 0x0;
constexpr quint32 Relative = 0x1000;
constexpr quint32 Parent = 0x2000;
} // namespace Sbsp

// One of the two panels: the folder view of its current folder, its navigation with both history
// lists, its persistent record ("P1"/"P2"), and the panel commands routed to it while it is active.
class ViewFrame : public PaneHost
{
    Q_OBJECT

public:
    ViewFrame(int panelIndex, AppServices &app, QWidget *parent = nullptr);
    ~ViewFrame() override;

    // --- PaneHost --------------------------------------------------------------------------
    QString CurrentPath() const override;
    void SetStartupFolder(const QString &folder, const QString &select) override;
    QString DisplayName() const override;
    QWidget *ViewWidget() override;
    void SetActive(bool active, bool takeFocus) override;
    void SetMaximized(bool maximized) override;
    void ApplyFontAndColors(const QString &font, quint32 textColor, quint32 bkgColor) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;
    bool IsRenaming() const override { return m_view->isRenaming(); }
    bool IsEditingTitle() const override;
    QList<QByteArray> SelectedPaths() const override;
    bool StepSelection(bool forward) override;
    void SetWorkFocus(bool focused) override;
    bool ShowsFileSystem() const override { return m_fileSystem; }

    // --- Folder ----------------------------------------------------------------------------
    // Creates the first view, once; runs by itself at the first show or event-loop pass.
    void InitialUpdate();
    bool IsInitialised() const { return m_initialised; }
    const PIDL &CurrentFolder() const { return m_current; }
    bool IsFileSystem() const { return m_fileSystem; }
    bool IsComputer() const { return m_computer; }
    // The folder the administrator confined this panel to (its native path); empty when none.
    QByteArray RootFolder() const;
    // Whether a folder is shown (false only when even the fallback folder could not be shown).
    bool HasView() const;
    FolderView &View() { return *m_view; }
    const PanelHistory &History() const { return m_history; }
    PanelHistory &History() { return m_history; }
    ViewState &State() { return m_state; }

    // Navigates (flags Sbsp). `activate` 0, 1 or 2; `record` adds the visit to the back-and-forward
    // list. A folder that cannot be shown leaves the panel where it was; false then.
    bool BrowseTo(const PIDL &pidl, quint32 flags = Sbsp::Absolute, int activate = 1, bool record = true);
    // Unless the policy is on: the special folder (Csidl), absolute, recorded.
    bool GoToSpecialFolder(int csidl, const char *policy);
    // Lists the folder again; a folder that disappeared sends the panel to the root of its volume.
    void RefreshView(bool keepFocused) override;
    void ActivateView(bool active);
    bool IsActive() const { return m_active; }
    // Selects `path` in its folder, going there first when needed; with `openInEditor` the main
    // window is then asked for Quick Edit.
    void ShowObject(const QString &path, bool openInEditor);
    // The same for a path as the system names it (exact bytes: a name that is not UTF-8 too).
    void ShowObject(const QByteArray &nativePath, bool openInEditor);
    QString PendingObjectToShow() const { return m_objectToShow ? QFile::decodeName(m_objectToShow->name) : QString(); }

    // The name the next view creation or refresh focuses; without a name, the focused item's.
    void SetItemToFocus(const std::optional<QString> &name = std::nullopt);
    QString ItemToFocus() const { return m_itemToFocus; }
    void RememberFocusedItem();
    void ForgetFocusedItem() { m_rememberedItem.clear(); }
    QString RememberedItem() const { return m_rememberedItem; }

    // Selection.
    ShellDataObject Selection(int kind) const { return m_view->itemDataObject(kind); }
    int SelectedCount() const { return m_view->selectedCount(); }
    int ItemCount() const { return m_view->itemCount(); }
    std::optional<PIDL> GetFirstSelected() const;
    // The path of the first selected object (empty when none); false when the panel has no path.
    bool GetFirstSelectedPath(QString *path) const;
    bool SelectByName(const QString &name) { return m_view->selectByName(name); }
    void MarkItemByName(bool select, const QString &name) { m_view->markItemByName(select, name); }
    void ClearSelection();
    // The folder and the selected objects that exist as files and as folders, for the tools that
    // search or compare them; the other selected objects' names go to `others`, separated by
    // commas.
    void FillSelectedData(SELECTED_DATA *data, QString *others) const;

    // Previous and Next (record off); the position goes back when the folder cannot be shown.
    bool GoBack();
    bool GoForward();
    // An entry of the most-recently-visited list (History menu); the old position stays on failure.
    bool GoToVisited(int position);
    // An entry of the back-and-forward list (the Previous and Next drop-downs).
    bool GoToBackForward(int position);
    bool GoToParent();
    bool GoToRoot();
    // Match: the passive panel's folder.
    bool MatchOther();
    // Clear History, asked with message 2010.
    void ClearHistory();

    // The History menu (38108) and the Previous/Next drop-downs (38118/38119); choosing an item
    // navigates. The caller owns the menu.
    QMenu *BuildHistoryMenu(QWidget *parent);
    QMenu *BuildBackForwardMenu(bool back, QWidget *parent);

    // Command 110.
    void OpenSelection();
    // How selected objects are started (a seam for tests; by default RunPidl, or pkexec when
    // `elevated`). Returns the message of a failure, else an empty text.
    using Runner = std::function<QString(const PIDL &item, const QByteArray &workDir, bool elevated)>;
    void SetRunner(Runner runner) { m_runner = std::move(runner); }

    // The list filter (panel filter and quick filter).
    bool IncludeItem(const ShellItemData &item) const;
    void SetQuickFilter(const QString &text);
    QString QuickFilterText() const { return m_quickFilterText; }
    ShellObjFilter &PanelFilter() { return m_panelFilter; }
    bool IsFilterOn() const { return m_state.IsOn(ViewState::FilterOn); }
    void SetFilterOn(bool on);

    void ApplyListOptions();
    // Refresh All: the new history size, the list options.
    void ApplySettings() override;
    // At close: the record, the history.
    void SaveState() override;

    // Where the other panel is asked for (Match); by default the main window's passive panel.
    void SetOtherPanel(std::function<ViewFrame *()> other) { m_otherPanel = std::move(other); }
    // The main window's Frame record (the column sets live there); a panel without a main window is
    // given one, else it has none.
    FrameOpts *FrameRecord() const;
    void SetFrameRecord(FrameOpts *record) { m_frameRecord = record; }
    // Deferred work runs once the panel has been left alone for a moment (also the parts').
    void ScheduleDeferredWork() { m_deferred.start(); }

    // A bar of the panel (toolbar 0, drive bar 1, ...): placed between the title and the list, in
    // the order of `order`. The panel owns it from then on.
    void AddTopBar(QWidget *bar, int order);
    // The tab strip: above the title. The panel owns it from then on.
    void AddStrip(QWidget *strip);
    // The folder bar: left of the list. The panel owns it from then on.
    void SetSideBar(QWidget *bar);

    // Adds a part whose commands are offered before the panel's own.
    void AddPart(std::unique_ptr<PanelPart> part) { m_parts.push_back(std::move(part)); }
    // What the parts use of the panel: the application, the policies as the panel's commands ask
    // them, the main window (null outside one), the title bar menus drop down from.
    AppServices &App() const { return m_app; }
    bool PolicyOn(const char *name) const { return policyOn(name); }
    CMainFrame *MainFrame() const { return mainFrame(); }
    ViewTitleBar *TitleBar() const { return m_title; }
    // Where menus and dialogs opened for the panel appear: below the left end of the title bar, at
    // the cursor when the title bar asked with the mouse (the request is used up), or the panel's
    // top-left corner when the title is hidden.
    QPoint GetPopupPoint() const;
    // The folder's display text: its shell name, else its path; a folder on a network mount in its
    // universal form (mount source and the rest) when the Panels option asks for it.
    QString DisplayText(const PIDL &folder) const { return displayText(folder); }
    // The part of that class, for those who show what it keeps (the status bar: the selection size).
    template <class T>
    T *FindPart() const
    {
        for (const std::unique_ptr<PanelPart> &part : m_parts) {
            if (T *found = dynamic_cast<T *>(part.get()))
                return found;
        }
        return nullptr;
    }

    // Where commands for the main window go (Quick Edit after ShowObject, 110); by default its router.
    void SetCommandPoster(std::function<void(int)> post) { m_post = std::move(post); }

Q_SIGNALS:
    // A new folder is shown (title, drive bars, tabs follow it).
    void folderChanged();
    // The view is about to show another folder (the old one is still shown).
    void viewReplacing();
    // The panel is saving its state at exit.
    void stateSaving();
    // The shown folder was listed again (Refresh).
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The parts every panel is built with (panelparts.cpp).
    void addParts();
    // The state machine of one view creation; false leaves everything as it was.
    bool createView(PIDL folder, int activate, bool record, QString *error);
    // The Desktop (or the root of a restricted panel), tried once; an empty view with the error
    // otherwise.
    void fallBack(int activate, const QString &reason);
    void showEmpty(const QString &error);
    void reportFailure(const PIDL &target, const QString &error);
    void recordVisit(bool record);
    int rootSet() const;
    bool policyOn(const char *name) const;
    CMainFrame *mainFrame() const;
    void post(int command);
    void updateTitle();
    void loadState();
    void onFolderGone();
    void onFolderMoved(const PIDL &newFolder);
    void onListingComplete();
    void deferredWork();
    QString displayText(const PIDL &folder) const;
    QIcon folderIcon() const;
    bool runSelected(const ShellDataObject &items, bool elevated);
    void showMenu(QMenu *menu);
    // A command of the hosted view (numbers up to 0x7FFF): carried out by the view.
    void postToView(int id);

    AppServices &m_app;
    ViewState m_state;
    PanelHistory m_history;

    ViewTitleBar *m_title = nullptr;
    QStackedWidget *m_stack = nullptr;
    QHBoxLayout *m_body = nullptr;
    FolderView *m_view = nullptr;
    QLabel *m_empty = nullptr;

    PIDL m_current;
    PIDL m_previous;
    ShellFolderPtr m_folder;
    QString m_path;
    bool m_fileSystem = false;
    bool m_computer = false;

    QString m_itemToFocus;
    QString m_rememberedItem;
    struct ObjectToShow
    {
        QByteArray name; // raw
        PIDL folder;
        bool openInEditor = false;
    };
    std::optional<ObjectToShow> m_objectToShow;

    std::optional<PIDL> m_startFolder;
    QString m_startSelect;

    ShellObjFilter m_panelFilter;
    ShellObjFilter m_quickFilter;
    QString m_quickFilterText;

    bool m_active = false;
    bool m_busy = false;
    bool m_initialised = false;
    bool m_selectFirstPending = false;
    bool m_refreshPending = false;

    QTimer m_deferred;
    Runner m_runner;
    std::function<ViewFrame *()> m_otherPanel;
    std::function<void(int)> m_post;
    FrameOpts *m_frameRecord = nullptr;
    std::vector<std::unique_ptr<PanelPart>> m_parts;
    std::vector<std::pair<int, QWidget *>> m_topBars;
};

} // namespace korv
