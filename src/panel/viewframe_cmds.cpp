// The panel's commands: opening the selection, the Folder menu's navigation, the history menus.
#include "panel/viewframe.h"

#include "companion/msgbox.h"
#include "companion/shell/attributes.h"
#include "companion/shell/icons.h"
#include "companion/shell/launch.h"
#include "companion/shell/namespace.h"
#include "companion/shell/specialfolders.h"
#include "companion/shell/volumes.h"
#include "mainframe/appservices.h"
#include "mainframe/cmdstatbar.h"
#include "mainframe/internalviewer.h"
#include "mainframe/mainframe.h"
#include "panel/log.h"
#include "panel/menuprefix.h"
#include "settings/appopts.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QTreeView>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>

namespace korv {

namespace {

// Numbers of the history menus' items.
constexpr int kFirstHistoryItem = 39100;

// Every number up to this one that reaches the panel is the hosted view's own command.
constexpr int kLastViewCommand = 0x7FFF;

// Splits command numbers: 0 through 0x7FFF belong to the hosted view unless a part or the panel's
// own switch claims them first; negative numbers and anything above are not view commands.
bool isViewCommand(int id)
{
    return id >= 0 && id <= kLastViewCommand;
}

} // namespace

// --- Opening the selection -----------------------------------------------------------------------

void ViewFrame::OpenSelection()
{
    // The policy is checked first, so a panel confined by it never reads the view; with no folder
    // shown there is nothing to open.
    if (policyOn("DisableMenuFolderSelected") || !HasView())
        return;
    // The same kind 1 that SelectedPaths asks for; an empty result ends the command without any
    // message.
    const ShellDataObject items = m_view->itemDataObject(1);
    if (items.isEmpty())
        return;
    // More than one object is started only after a Yes to message 2016, which is given the count;
    // for example, with three selected, a No returns before anything runs, while one object opens
    // without asking.
    if (items.count() > 1
        && MsgFmt(this, 2016, MB_YESNO | MB_ICONQUESTION, {MsgArg(items.count())}) != IDYES)
        return;

    const ShellItemData &first = *items.at(0);
    // Only the first object decides: a folder, or an item with subfolders, that is not a link is
    // entered by a relative browse of its single segment, and the rest of the selection is not
    // used.
    if ((first.isFolder() || first.has(Sfgao::HasSubfolder)) && !first.isLink()) {
        PIDL child;
        // When no relative id can be made from the segment, child stays a default PIDL and is
        // browsed to as it is.
        if (const std::optional<PIDL> rel = PIDL::fromSegments({first.segment()}))
            child = *rel;
        BrowseTo(child, Sbsp::Relative, 1, true);
        return;
    }
    // A link whose canonical target is an existing directory is browsed to absolutely; a broken
    // link, a link to a file, or a target that gets no PIDL falls through and is run like any
    // other object.
    if (first.isLink()) {
        // A link to a folder is entered at its final target, so the history holds real folders.
        const QByteArray linkPath = m_folder->childNativePath(first);
        if (!linkPath.isEmpty()) {
            const QFileInfo info(QFile::decodeName(linkPath));
            // canonicalFilePath resolves the whole chain of links and returns an empty text when
            // the target does not exist, which the next check catches.
            const QString target = info.canonicalFilePath();
            if (!target.isEmpty() && QFileInfo(target).isDir()) {
                if (const std::optional<PIDL> pidl = GetPidlOf(target)) {
                    BrowseTo(*pidl, Sbsp::Absolute, 1, true);
                    return;
                }
            }
        }
    }
    // Ctrl and Shift held together at the moment the command is handled ask for an elevated run.
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    runSelected(items, (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier));
}

// Runs every object instead of stopping at the first failure, collects the failure messages and
// shows them together in one box; returns true only when none failed.
bool ViewFrame::runSelected(const ShellDataObject &items, bool elevated)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The current folder's native path is the working directory; with no folder object it is
    // empty.
    const QByteArray workDir = m_folder ? m_folder->nativePath() : QByteArray();
    QStringList failures;
    for (int i = 0; i < items.count(); ++i) {
        // Objects that yield no absolute id are skipped and count as neither run nor failed.
        const std::optional<PIDL> item = items.absolute(i);
        if (!item)
            continue;
        // A runner set by SetRunner replaces the built-in start completely, elevation included;
        // otherwise a plain run goes to RunPidl and an elevated one runs the object's path through
        // pkexec.
        const QString error = m_runner ? m_runner(*item, workDir, elevated) : [&] {
            if (!elevated)
                return RunPidl(*item, workDir);
            const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
            const QString path = GetPathOf(*item);
            // The missing pkexec is checked before the empty path, so its message is the one given
            // when both apply.
            if (pkexec.isEmpty())
                return tr("Running a program as administrator needs pkexec, which is not installed.");
            if (path.isEmpty())
                return tr("\"%1\" cannot be run.").arg(item->lastName());
            return RunProcess(pkexec, {path}, QFile::decodeName(workDir));
        }();
        if (!error.isEmpty())
            failures << error;
    }
    // The wait cursor is restored before any error box appears.
    QApplication::restoreOverrideCursor();
    if (!failures.isEmpty())
        Msg(this, failures.join(u'\n'), MB_OK | MB_ICONERROR);
    return failures.isEmpty();
}

// --- What the command prompt takes --------------------------------------------------------------

QList<QByteArray> ViewFrame::SelectedPaths() const
{
    // With no folder shown, the prompt gets no paths.
    if (!HasView())
        return {};
    return m_view->itemDataObject(1).nativePaths();
}

bool ViewFrame::StepSelection(bool forward)
{
    return HasView() && m_view->selectNextItem(forward);
}

void ViewFrame::SetWorkFocus(bool focused)
{
    // While the prompt is worked in, the selection is drawn as in a window without the focus, so
    // the eye goes to the prompt; the colours the user chose for text and background stay.
    for (QWidget *w : {static_cast<QWidget *>(m_view->detailsView()), static_cast<QWidget *>(m_view->listView())}) {
        if (!w)
            continue;
        QPalette pal = w->palette();
        // Only the Active group's highlight and highlighted-text roles change: they take the
        // application palette's Active colours when focused and its Inactive colours otherwise, so
        // colours set for other roles stay.
        const QPalette::ColorGroup from = focused ? QPalette::Active : QPalette::Inactive;
        // The palette comes from the application for this widget's class, not from the widget, so
        // repeated calls do not build on their own earlier changes.
        const QPalette base = QApplication::palette(w);
        for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
            pal.setColor(QPalette::Active, role, base.color(from, role));
        w->setPalette(pal);
    }
}

// --- History menus -------------------------------------------------------------------------------

QMenu *ViewFrame::BuildHistoryMenu(QWidget *parent)
{
    // Entries without a text cannot be shown and are dropped from the list for good.
    FolderList &visited = const_cast<FolderList &>(m_history.Visited());
    // Walks from the end so that removeAt does not shift entries still to be checked.
    for (int i = int(visited.entries.size()) - 1; i >= 0; --i) {
        if (displayText(visited.entries.at(i)).isEmpty()) {
            visited.entries.removeAt(i);
            // Keeps current on the same entry or the nearest one: entries A,B,C with current 2,
            // removing 0 gives current 1; A,B with current 1, removing 1 gives 0; removing the
            // only entry gives -1.
            if (i < visited.current || visited.current >= visited.entries.size())
                visited.current = qMax(visited.current - 1, visited.entries.isEmpty() ? -1 : 0);
        }
    }
    auto *menu = new QMenu(parent);
    const bool shortcuts = m_app.Opts().opts3().IsOn(AppOpts3::HistoryMenuShortcuts);
    for (int i = 0; i < visited.entries.size(); ++i) {
        const PIDL folder = visited.entries.at(i);
        const QString prefix = shortcuts ? shortcutPrefix(i + 1) : QString();
        // Ampersands in folder names are escaped so they show as text rather than as mnemonics.
        QAction *a = menu->addAction(m_view->icons().named(QStringLiteral("folder")), prefix + escapeAmpersands(displayText(folder)));
        // Items carry 39100 plus their position in the menu.
        a->setData(kFirstHistoryItem + i);
        a->setStatusTip(tr("Go to the folder"));
        // The entry the history stands on is shown as the menu's default item.
        if (i == visited.current)
            menu->setDefaultAction(a);
        connect(a, &QAction::triggered, this, [this, i] { GoToVisited(i); });
    }
    menu->addSeparator();
    QAction *clear = menu->addAction(tr("&Clear History..."));
    clear->setData(32810);
    clear->setEnabled(m_history.CanClear());
    connect(clear, &QAction::triggered, this, &ViewFrame::ClearHistory);
    return menu;
}

QMenu *ViewFrame::BuildBackForwardMenu(bool back, QWidget *parent)
{
    const FolderList &bf = m_history.BackForward();
    auto *menu = new QMenu(parent);
    const bool shortcuts = m_app.Opts().opts3().IsOn(AppOpts3::HistoryMenuShortcuts);
    int n = 0;
    const int step = back ? -1 : 1;
    // Starts one step past the current entry and walks toward the start (back) or the end
    // (forward); with no current entry nothing is added. For example, current 3 going back visits
    // 2, 1, 0. Entries without text are skipped without using up a number, so prefixes and data
    // stay consecutive while the captured i stays the real list position.
    for (int i = bf.current + step; bf.hasCurrent() && i >= 0 && i < bf.entries.size(); i += step) {
        const QString text = displayText(bf.entries.at(i));
        if (text.isEmpty())
            continue;
        const QString prefix = shortcuts ? shortcutPrefix(n + 1) : QString();
        QAction *a = menu->addAction(m_view->icons().named(QStringLiteral("folder")), prefix + escapeAmpersands(text));
        a->setData(kFirstHistoryItem + n++);
        connect(a, &QAction::triggered, this, [this, i] { GoToBackForward(i); });
    }
    // The separator appears only when entries stand above Clear History.
    if (n > 0)
        menu->addSeparator();
    QAction *clear = menu->addAction(tr("&Clear History..."));
    clear->setData(32810);
    clear->setEnabled(m_history.CanClear());
    connect(clear, &QAction::triggered, this, &ViewFrame::ClearHistory);
    return menu;
}

void ViewFrame::showMenu(QMenu *menu)
{
    menu->exec(GetPopupPoint());
    // Deletion is deferred to the event loop instead of done right after exec returns.
    menu->deleteLater();
}

void ViewFrame::ClearHistory()
{
    // The history is cleared only on Yes.
    if (Msg(this, 2010, MB_YESNO | MB_ICONQUESTION) == IDYES)
        m_history.Clear();
}

// --- Routing -------------------------------------------------------------------------------------

bool ViewFrame::OnCommand(int id)
{
    // Parts see each command first, in the order they were added; the first to claim it stops the
    // search, so a part can take over a number the switch below also handles.
    for (const std::unique_ptr<PanelPart> &part : m_parts) {
        if (part->OnCommand(id))
            return true;
    }
    switch (id) {
    case 110:
    case 38101:
    case 32802:
        OpenSelection();
        return true;
    case 32801:
        // Enter: a line waiting in the command prompt is worked on there, else the selection opens.
        if (CMainFrame *frame = mainFrame(); frame && frame->StatBar() && !frame->StatBar()->PromptText().isEmpty())
            post(38301);
        else
            OpenSelection();
        return true;
    case 38102:
    case 38120:
        GoToParent();
        return true;
    case 38103:
        GoToRoot();
        return true;
    case 38115: {
        // The root; from a root, or a folder on no volume, the Desktop.
        const std::optional<PIDL> root = MakeRoot(m_current);
        // In a folder below its volume root the root differs and Root runs; at the root itself, or
        // where MakeRoot gives nothing, the Desktop is chosen.
        if (root && PIDL::CompareAbs(*root, m_current) != 0)
            GoToRoot();
        else
            GoToSpecialFolder(Csidl::Desktop, "DisableMenuFolderDesktop");
        return true;
    }
    case 32853:
    case 38111:
        GoToSpecialFolder(Csidl::Drives, "DisableMenuFolderComputer");
        return true;
    case 38104:
        GoToSpecialFolder(Csidl::Desktop, "DisableMenuFolderDesktop");
        return true;
    case 38116:
        GoToSpecialFolder(Csidl::Personal, "DisableMenuFolderDocuments");
        return true;
    case 38117:
        GoToSpecialFolder(Csidl::Network, "DisableMenuFolderNetwork");
        return true;
    case 38105:
        MatchOther();
        return true;
    case 38106:
        // Blocked by policy, the command is still reported handled, so it goes nowhere else.
        if (!policyOn("DisableMenuFolderPrevious"))
            GoBack();
        return true;
    case 38107:
        if (!policyOn("DisableMenuFolderNext"))
            GoForward();
        return true;
    case 38108:
        if (!policyOn("DisableMenuFolderHistory"))
            showMenu(BuildHistoryMenu(this));
        return true;
    case 38118:
    case 38119:
        if (!policyOn("DisableMenuFolderHistory"))
            showMenu(BuildBackForwardMenu(id == 38118, this));
        return true;
    case 32810:
        ClearHistory();
        return true;
    case 38207:
        m_view->selectAll();
        return true;
    case 38206:
        // Esc belongs to the image preview first while it fills the screen.
        if (CMainFrame *frame = mainFrame(); frame && frame->Viewer() && frame->Viewer()->IsFullScreen()) {
            frame->Viewer()->LeaveFullScreen();
            return true;
        }
        m_view->clearSelection();
        return true;
    case 32847:
        m_view->invertSelection();
        return true;
    // Outside a rename, Tab is swallowed.
    case 295:
        // Tab while an item is renamed: the edit is committed and moves to the next item.
        if (m_view->isRenaming())
            m_view->onQuickEditTabKey(false);
        return true;
    default:
        // Unclaimed numbers up to 0x7FFF are queued for the view; larger ones return false to the
        // caller.
        if (isViewCommand(id)) {
            postToView(id);
            return true;
        }
        return false;
    }
}

void ViewFrame::postToView(int id)
{
    // Posted, as the menu or key that sent it must be done before the view acts (its Delete may
    // ask a question).
    QPointer<FolderView> view(m_view);
    // The guarded pointer makes the queued call do nothing if the view is destroyed before it
    // runs; HasView is checked again at that time.
    QMetaObject::invokeMethod(m_view, [this, view, id] {
        if (view && HasView())
            view->execCommand(id);
    }, Qt::QueuedConnection);
}

bool ViewFrame::OnUpdateCommand(int id, CmdState &state)
{
    // Parts answer first, in the same order as in OnCommand.
    for (const std::unique_ptr<PanelPart> &part : m_parts) {
        if (part->OnUpdateCommand(id, state))
            return true;
    }
    const auto notSpecial = [this](int csidl) { return !IsSpecialFolder(m_current, csidl); };
    switch (id) {
    case 110:
    case 38101:
    case 32802:
    case 32801:
        state.enabled = HasView();
        return true;
    case 38102:
    case 38120:
        state.enabled = !m_current.isDesktop();
        return true;
    case 38103: {
        // Without a path Root is disabled; with one it is enabled only when the root differs from
        // the current folder.
        const std::optional<PIDL> root = m_path.isEmpty() ? std::nullopt : MakeRoot(m_current);
        state.enabled = root && PIDL::CompareAbs(*root, m_current) != 0;
        return true;
    }
    case 38115:
        state.enabled = !m_current.isDesktop();
        return true;
    case 32853:
    case 38111:
        state.enabled = notSpecial(Csidl::Drives);
        return true;
    case 38104:
        state.enabled = notSpecial(Csidl::Desktop);
        return true;
    case 38116:
        // Documents is enabled only when that special folder resolves here and is not already
        // shown.
        state.enabled = SHGetSpecialFolderLocation(Csidl::Personal).has_value() && notSpecial(Csidl::Personal);
        return true;
    case 38117:
        state.enabled = notSpecial(Csidl::Network);
        return true;
    // Match and History are reported handled without touching state, so it keeps what the caller
    // put in.
    case 38105:
    case 38108:
        return true;
    case 38106:
    case 38118:
        state.enabled = m_history.CanGoBack();
        return true;
    case 38107:
    case 38119:
        state.enabled = m_history.CanGoForward();
        return true;
    case 32810:
        state.enabled = m_history.CanClear();
        return true;
    case 38207:
    case 32847:
        state.enabled = HasView() && m_view->itemCount() > 0;
        return true;
    case 38206:
        state.enabled = HasView() && m_view->selectedCount() > 0;
        return true;
    case 295:
        state.enabled = m_view->isRenaming();
        return true;
    default:
        if (isViewCommand(id)) {
            // Any other view command is enabled whenever a folder is shown.
            state.enabled = HasView();
            return true;
        }
        return false;
    }
}

} // namespace korv
