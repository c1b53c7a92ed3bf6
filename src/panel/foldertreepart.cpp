/*
 * Connects a panel to its folder bar: it sets up the model with the panel's root, hub and filter,
 * turns choices in the tree into panel navigation, and keeps the tree's selection on the panel's
 * folder. A sync sets m_syncPending and runs SyncStep, which asks the bar to select the current
 * folder. Each listing signal, or the 50 ms timer, retries it, so the tree opens level by level
 * until the folder is reached or kSyncGiveUpMs has passed since the first failure. The width lives
 * in ViewState as FW in pixels and FWF in thousandths of the panel width, and panel resizes apply
 * it through the event filter.
 */
#include "panel/foldertreepart.h"

#include "companion/shell/dataobject.h"
#include "companion/shell/shellfolder.h"
#include "mainframe/appservices.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "mainframe/paneltbar.h"
#include "panel/folderbar.h"
#include "panel/foldertreemodel.h"
#include "panel/paneltoolbar.h"
#include "panel/viewframe.h"
#include "panel/viewtitlebar.h"
#include "settings/appopts.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace korv {

// ratio is in thousandths: a client of 800 with 250 gives 200. At least 50 px stay on each side,
// and under 100 px it is half the client; qint64 keeps the product from overflowing.
int FolderBarWidth(int client, int ratio)
{
    if (client < 100)
        return client / 2;
    return std::clamp(int(qint64(client) * ratio / 1000), 50, client - 50);
}

FolderTreePart::FolderTreePart(ViewFrame &panel)
    : PanelPart(panel)
    , m_bar(new FolderBar(&panel))
    , m_retry(new QTimer(this))
{
    // One steady clock shared by every part, started on its first call.
    m_clock = [] {
        static QElapsedTimer steady;
        if (!steady.isValid())
            steady.start();
        return steady.elapsed();
    };
    FolderTreeModel &model = m_bar->Model();
    model.setNotifyHub(panel.View().notifyHub());
    const QByteArray root = panel.RootFolder();
    // An empty root setting, or a path that cannot be resolved, falls back to the default PIDL.
    model.setRoot(root.isEmpty() ? PIDL() : PIDL::fromNativePath(root).value_or(PIDL()));
    applyLook();
    // Expanding and fetching the root starts reading its first level at once.
    m_bar->Tree()->expand(model.rootIndex());
    model.fetchMore(model.rootIndex());
    m_bar->setFixedWidth(int(panel.State().Num(ViewState::FW)));
    // The lock policy is read at each drag, so a change to it takes effect without rebuilding the
    // bar.
    m_bar->SetResizeAllowed([this] { return !Panel().PolicyOn("LockPositionPanelFolderbar"); });
    panel.SetSideBar(m_bar);
    m_bar->setVisible(IsShown());

    m_retry->setSingleShot(true);
    m_retry->setInterval(50);
    connect(m_retry, &QTimer::timeout, this, [this] { SyncStep(); });
    // A new listing may let SelectFolder get one level deeper, so a pending sync retries at once
    // instead of waiting for the timer.
    connect(&model, &FolderTreeModel::listed, this, [this] {
        if (m_syncPending)
            m_retry->start(0);
    });
    connect(m_bar, &FolderBar::folderChosen, this, &FolderTreePart::onFolderChosen);
    connect(m_bar, &FolderBar::widthDragged, this, &FolderTreePart::onWidthDragged);
    // Goes through the command router when there is a frame, so it takes the same path as the menu
    // command.
    connect(m_bar, &FolderBar::leaveRequested, this, [this] {
        if (CMainFrame *frame = Panel().MainFrame())
            frame->Router().Execute(cmd::PanelSwitchToFolders);
        else
            SetTreeFocus(false);
    });
    connect(m_bar, &FolderBar::treeFocused, this, [this] {
        if (!m_treeFocus) {
            m_treeFocus = true;
            if (CMainFrame *frame = Panel().MainFrame())
                frame->SetActivePanel(&Panel(), false, true);
            if (ViewTitleBar *title = Panel().TitleBar())
                title->SetListFocus(false);
        }
    });
    // The chosen action carries its command id as data; the menu is deleted before the command
    // runs.
    connect(m_bar, &FolderBar::emptySpaceMenu, this, [this](const QPoint &at) {
        // The panel's menu of bars, as on its tool bar.
        PanelToolbarPart *bars = Panel().FindPart<PanelToolbarPart>();
        if (!bars)
            return;
        QMenu *menu = bars->Bar().BuildContextMenu();
        const QAction *chosen = menu->exec(at);
        const int command = chosen ? chosen->data().toInt() : 0;
        delete menu;
        if (command && Panel().MainFrame())
            Panel().MainFrame()->Router().Execute(command);
    });
    connect(m_bar, &FolderBar::itemMenu, this, &FolderTreePart::showItemMenu);
    connect(&panel, &ViewFrame::folderChanged, this, &FolderTreePart::startSync);
    connect(&panel, &ViewFrame::refreshed, this, [this] { m_bar->Model().refresh(m_bar->Model().rootIndex()); });
    panel.installEventFilter(this);
    for (QWidget *list : {static_cast<QWidget *>(panel.View().detailsView()), static_cast<QWidget *>(panel.View().listView())})
        list->installEventFilter(this);
}

FolderTreePart::~FolderTreePart() = default;

bool FolderTreePart::IsShown() const
{
    return !Panel().State().IsOn(ViewState::FolderBarHidden);
}

// Hiding the bar while the tree has the keyboard first hands focus back to the list.
void FolderTreePart::SetShown(bool shown)
{
    Panel().State().Set(BoolOpts::Mask(ViewState::FolderBarHidden), !shown);
    if (shown) {
        // It comes up on the panel's folder, not wherever it was left.
        m_syncPending = true;
        m_firstFailure = -1;
        SyncStep();
    } else if (m_treeFocus) {
        SetTreeFocus(false);
    }
    m_bar->setVisible(shown);
}

bool FolderTreePart::OnCommand(int id)
{
    switch (id) {
    case cmd::PanelFolderBar:
        if (!Panel().PolicyOn("DisableMenuPanelFolders"))
            SetShown(!IsShown());
        return true;
    case cmd::PanelSwitchToFolders:
        if (!IsShown())
            return true;
        SetTreeFocus(Panel().PolicyOn("DisableMenuPanelSwitchToFolders") ? false : !HasTreeFocus());
        return true;
    // Consumed only while the tree has focus; otherwise the key goes on to the list. It moves to
    // the parent row and browses there.
    case cmd::FolderParentKey: {
        if (!HasTreeFocus())
            return false;
        const QModelIndex current = m_bar->Tree()->currentIndex();
        const QModelIndex up = current.parent();
        if (up.isValid()) {
            m_bar->Tree()->setCurrentIndex(up);
            onFolderChosen(m_bar->Model().pidlOf(up));
        }
        return true;
    }
    default:
        return false;
    }
}

bool FolderTreePart::OnUpdateCommand(int id, CmdState &state)
{
    switch (id) {
    case cmd::PanelFolderBar:
        state.checked = IsShown();
        return true;
    case cmd::PanelSwitchToFolders:
        state.enabled = IsShown();
        return true;
    default:
        return false;
    }
}

// The panel is made active first. The tree takes focus only while the bar is shown; otherwise the
// current list view gets it.
void FolderTreePart::SetTreeFocus(bool on)
{
    if (CMainFrame *frame = Panel().MainFrame())
        frame->SetActivePanel(&Panel(), false, true);
    m_treeFocus = on && IsShown();
    if (m_treeFocus)
        m_bar->Tree()->setFocus(Qt::ShortcutFocusReason);
    else if (QAbstractItemView *view = Panel().View().currentView())
        view->setFocus(Qt::ShortcutFocusReason);
    if (ViewTitleBar *title = Panel().TitleBar())
        title->SetListFocus(!m_treeFocus);
}

std::optional<PIDL> FolderTreePart::SelectedFolder() const
{
    const QModelIndex current = m_bar->Tree()->currentIndex();
    // The placeholder row has no folder, so nothing is reported while it is current.
    if (!current.isValid() || m_bar->Model().isPending(current))
        return std::nullopt;
    return m_bar->Model().pidlOf(current);
}

QByteArray FolderTreePart::SelectedPath() const
{
    const QModelIndex current = m_bar->Tree()->currentIndex();
    return current.isValid() ? m_bar->Model().pathOf(current) : QByteArray();
}

void FolderTreePart::startSync()
{
    m_syncPending = true;
    m_firstFailure = -1;
    m_retry->start(0);
}

void FolderTreePart::DeferredWork()
{
    if (m_syncPending)
        SyncStep();
}

// Returns true when nothing is left to do or the folder was selected. A hidden bar or missing view
// drops the sync, because SetShown starts a new one.
bool FolderTreePart::SyncStep()
{
    if (!m_syncPending)
        return true;
    if (!IsShown() || !Panel().HasView()) {
        // Showing the bar selects the folder then.
        m_syncPending = false;
        return false;
    }
    const qint64 now = m_clock();
    if (m_firstFailure >= 0 && now - m_firstFailure > kSyncGiveUpMs) {
        // Not reachable (outside the root, hidden from the tree, or too slow): the selection stays.
        m_syncPending = false;
        m_firstFailure = -1;
        return false;
    }
    // The deepest folder listed on the way is opened; its listing brings the next step.
    if (m_bar->SelectFolder(Panel().CurrentFolder())) {
        m_syncPending = false;
        m_firstFailure = -1;
        return true;
    }
    if (m_firstFailure < 0)
        m_firstFailure = now;
    // start() with no argument uses the 50 ms interval set in the constructor.
    m_retry->start();
    return false;
}

// Choosing the folder already shown does nothing. When browsing fails, the walk up stops at the
// first ancestor that still binds (the Desktop at worst); that ancestor is read again if the tree
// holds it.
void FolderTreePart::onFolderChosen(const PIDL &folder)
{
    ViewFrame &panel = Panel();
    if (PIDL::CompareAbs(folder, panel.CurrentFolder()) == 0)
        return;
    // The keyboard stays in the tree: the panel is not activated by it.
    if (panel.BrowseTo(folder, Sbsp::Absolute, 0, true)) {
        if (m_treeFocus)
            m_bar->Tree()->setFocus();
        return;
    }
    // The panel cannot show it: what the tree knows there is out of date. The nearest folder that
    // still exists is read again, and the tree goes back to the panel's folder.
    PIDL existing = folder.parent();
    while (!existing.isDesktop() && !iShellFolder::BindToAbs(existing))
        existing = existing.parent();
    bool exact = false;
    const QModelIndex ancestor = m_bar->Model().find(existing, &exact);
    if (ancestor.isValid())
        m_bar->Model().refresh(ancestor);
    startSync();
}

bool FolderTreePart::IsRenaming() const
{
    return IsShown() && m_bar->IsRenaming();
}

void FolderTreePart::showItemMenu(const QModelIndex &index, const QPoint &globalPos)
{
    FolderTreeModel &model = m_bar->Model();
    QTreeView *tree = m_bar->Tree();
    const PIDL folder = model.pidlOf(index);
    const ShellItem item = model.itemOf(index);
    // A folder's menu is its item's in the folder above; the root's is that of its own background.
    const bool root = !index.parent().isValid() || !item;
    const ShellFolderPtr bound = iShellFolder::BindToAbs(root ? folder : model.pidlOf(index.parent()));
    if (!bound) {
        // The folder above no longer binds, so it is read again instead of showing a menu.
        model.refresh(index.parent());
        return;
    }
    const ShellDataObject selection = root ? ShellDataObject(bound, {}) : ShellDataObject(bound, {item});
    // Persistent indexes survive changes the menu's commands make to the model; the hooks check
    // that they are still valid before use.
    const QPersistentModelIndex target(index);
    FolderView::ItemMenuHooks hooks;
    hooks.open = [this, folder] { onFolderChosen(folder); };
    hooks.rename = [this, tree, target] {
        if (!target.isValid())
            return;
        tree->setCurrentIndex(target);
        m_bar->BeginRename();
    };
    hooks.refresh = [&model, target] {
        if (target.isValid())
            model.refresh(target);
    };
    // The folder stands selected for the time of its menu.
    const QPersistentModelIndex previous(tree->currentIndex());
    tree->setCurrentIndex(index);
    Panel().View().showItemMenu(bound, selection, globalPos, hooks);
    // The earlier selection comes back unless a rename started from the menu, which needs the
    // renamed row to stay current.
    if (!m_bar->IsRenaming() && previous.isValid())
        tree->setCurrentIndex(previous);
}

int FolderTreePart::clientWidth() const
{
    return Panel().width();
}

// With fromRatio, FW is worked out again from FWF for the current width; otherwise the stored FW
// is used as it is.
void FolderTreePart::applyWidth(bool fromRatio)
{
    ViewState &state = Panel().State();
    const int client = clientWidth();
    if (client <= 0)
        return;
    if (fromRatio) {
        // Ctrl held while the panel changes size starts the ratio afresh.
        if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)
            state.SetNum(ViewState::FWF, kDefaultRatio);
        const int width = FolderBarWidth(client, int(state.Num(ViewState::FWF)));
        state.SetNum(ViewState::FW, quint32(width));
    }
    m_bar->setFixedWidth(int(state.Num(ViewState::FW)));
}

void FolderTreePart::onWidthDragged(int width)
{
    const int client = clientWidth();
    if (client <= 0 || Panel().PolicyOn("LockPositionPanelFolderbar"))
        return;
    // Clamped like FolderBarWidth and stored both ways: a drag to 300 in an 800 px panel stores FW
    // 300 and FWF 375.
    const int clamped = client < 100 ? client / 2 : std::clamp(width, 50, client - 50);
    ViewState &state = Panel().State();
    state.SetNum(ViewState::FW, quint32(clamped));
    state.SetNum(ViewState::FWF, quint32(qint64(clamped) * 1000 / client));
    m_bar->setFixedWidth(clamped);
}

bool FolderTreePart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &Panel() && event->type() == QEvent::Resize) {
        const bool autoResize = !Panel().App().Opts().IsOn(AppOpts::NoAutoResizeFolderBars);
        // The first resize always sizes from the ratio; later ones do so only while automatic
        // resizing is on.
        applyWidth(!m_sized || autoResize);
        m_sized = true;
    } else if (event->type() == QEvent::FocusIn && watched != &Panel() && m_treeFocus) {
        // A click in the list takes the keyboard back from the tree.
        m_treeFocus = false;
    }
    return QObject::eventFilter(watched, event);
}

void FolderTreePart::ApplySettings()
{
    applyLook();
}

void FolderTreePart::applyLook()
{
    const AppOpts &opts = Panel().App().Opts();
    // setFilter only stores the flags, so they apply to listings read from then on.
    m_bar->Model().setFilter(Panel().View().proxy().showHidden(), opts.opts3().IsOn(AppOpts3::ShowHiddenSymlinks));
    // The panel's colours and font, as its list has them.
    QTreeView *tree = m_bar->Tree();
    tree->setPalette(Panel().View().detailsView()->palette());
    tree->setFont(Panel().View().detailsView()->font());
}

} // namespace korv
