/*
 * Keeps a per-panel list of tabs, each a folder with its label and the name of the item last
 * focused in it, and mirrors it in a CViewTab strip. Navigation in the panel rewrites the selected
 * tab through follow(), while a tab switch browses the panel with m_switching set so that the
 * navigation is not taken as a change of the tab. Every change of the list or the selection ends
 * in rebuildStrip, which also decides whether the strip shows. The list is read from the settings
 * when the part is made and written back when the panel saves its state.
 */
#include "panel/tabs.h"

#include "companion/pidllist.h"
#include "companion/regkey.h"
#include "companion/shell/namespace.h"
#include "mainframe/appservices.h"
#include "mainframe/mainframe.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>
#include <QTreeView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>

namespace korv {

namespace {

constexpr int kOpenNew = 32877;
constexpr int kDuplicate = 32897;
constexpr int kClose = 32876;
constexpr int kNext = 32878;
constexpr int kPrevious = 32879;
constexpr int kNextKey = 32880;
constexpr int kPreviousKey = 32881;
constexpr int kAlwaysShow = 32885;
constexpr int kDisable = 32883;

// Labels of 20 characters or more are cut near index 16 and end in "..."; tool tips keep at most
// 79 characters.
constexpr int kLabelLimit = 20;
constexpr int kLastKeptIndex = 16;
constexpr int kToolTipLimit = 79;

// Panels are numbered from 1 here: panel index 0 with "Tabs%dInd" gives "Tabs1Ind".
QString valueName(const char *format, int panelIndex)
{
    return QString::asprintf(format, panelIndex + 1);
}

// Middle clicks in the list: the row under the mouse becomes the selection and opens in a new
// tab. The click is taken here whole, so the view never sees it as a left click (which, with
// single-click activation or quick rename, would open or rename the item first).
class MiddleClickFilter : public QObject
{
public:
    explicit MiddleClickFilter(std::function<void(QAbstractItemView *, const QPoint &)> act) : m_act(std::move(act)) {}

    // Press, release and double click of the middle button are all swallowed, but only the press
    // acts; the watched object is a viewport, so its parent is the list view.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::MiddleButton)
            return false;
        if (type == QEvent::MouseButtonPress) {
            if (auto *view = qobject_cast<QAbstractItemView *>(static_cast<QWidget *>(watched)->parentWidget()))
                m_act(view, mouse->position().toPoint());
        }
        return true;
    }

private:
    std::function<void(QAbstractItemView *, const QPoint &)> m_act;
};

} // namespace

// Keeps the last path segment: "/home/user/Documents" becomes "Documents", while a text with no
// slash, or ending in one, stays whole. A 25-character name with no space at index 16 becomes its
// first 16 characters plus "...", 19 in all; a space there moves the cut further left.
QString TabLabel(const QString &displayText)
{
    QString label = displayText;
    const qsizetype slash = displayText.lastIndexOf(u'/');
    const QString last = slash >= 0 ? displayText.mid(slash + 1) : displayText;
    if (!last.isEmpty() && last != displayText)
        label = last;
    if (label.size() >= kLabelLimit) {
        int k = kLastKeptIndex;
        while (k > 0 && label.at(k).isSpace())
            --k;
        label = label.left(k) + QStringLiteral("...");
    }
    return label;
}

// ---- CViewTab ----

CViewTab::CViewTab(QWidget *parent)
    : QTabBar(parent)
{
    // The strip never takes keyboard focus, scrolls rather than shrinking tabs and never elides
    // labels, which TabLabel has already shortened.
    setObjectName(QStringLiteral("TabCtrl"));
    setFocusPolicy(Qt::NoFocus);
    setUsesScrollButtons(true);
    setExpanding(false);
    setDrawBase(false);
    setElideMode(Qt::ElideNone);
    setAttribute(Qt::WA_Hover);
}

// Other buttons are accepted and not passed on, so they never change the current tab.
void CViewTab::mousePressEvent(QMouseEvent *event)
{
    // Only the left button selects; a middle click closes on release.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void CViewTab::mouseReleaseEvent(QMouseEvent *event)
{
    // A middle release over a tab asks for it to be closed; between tabs it does nothing.
    if (event->button() == Qt::MiddleButton) {
        const int index = tabAt(event->position().toPoint());
        if (index >= 0)
            Q_EMIT middleClicked(index);
        event->accept();
        return;
    }
    QTabBar::mouseReleaseEvent(event);
}

void CViewTab::contextMenuEvent(QContextMenuEvent *event)
{
    const int index = tabAt(event->pos());
    if (index >= 0)
        Q_EMIT menuRequested(index, event->globalPos());
    event->accept();
}

// ---- TabsPart ----

TabsPart::TabsPart(ViewFrame &panel)
    : PanelPart(panel)
{
    // Starts hidden; rebuildStrip, reached through Load at the end of the constructor, decides
    // whether it shows.
    m_strip = new CViewTab(&panel);
    m_strip->hide();
    panel.AddStrip(m_strip);
    // rebuildStrip blocks the strip's signals, so only a choice made on the strip arrives here;
    // the tab already selected is skipped.
    QObject::connect(m_strip, &QTabBar::currentChanged, m_strip, [this](int index) {
        if (index >= 0 && index != m_selected)
            SelectTab(index);
    });
    QObject::connect(m_strip, &CViewTab::middleClicked, m_strip, [this](int index) { CloseTab(index); });
    QObject::connect(m_strip, &CViewTab::menuRequested, m_strip, [this](int index, const QPoint &pos) { runStripMenu(index, pos); });
    QObject::connect(&panel, &ViewFrame::folderChanged, m_strip, [this] { follow(); });
    // Keeps the focused item's name before the view goes; during a switch the callers of show()
    // have already kept it.
    QObject::connect(&panel, &ViewFrame::viewReplacing, m_strip, [this] {
        if (!m_switching)
            rememberFocused();
    });
    QObject::connect(&panel, &ViewFrame::stateSaving, m_strip, [this] { Store(Panel().PanelIndex()); });

    // Asks for activation first, makes the row the only selection and, if it may open, posts the
    // open-in-new-tab command; QPointer drops the command if the panel is gone before the event
    // loop runs it.
    m_middleClicks = std::make_unique<MiddleClickFilter>([this](QAbstractItemView *view, const QPoint &pos) {
        ViewFrame &p = Panel();
        if (!p.IsActive())
            Q_EMIT p.activationRequested();
        const QModelIndex index = view->indexAt(pos);
        if (!index.isValid())
            return;
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (!CanOpenInNewTab())
            return;
        QPointer<ViewFrame> panelPtr(&p);
        QMetaObject::invokeMethod(&p, [panelPtr] {
            if (panelPtr)
                panelPtr->OnCommand(kOpenNew);
        }, Qt::QueuedConnection);
    });
    // The filter goes on the viewports of both list widgets, where their mouse events arrive.
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(panel.View().detailsView()),
                                 static_cast<QAbstractItemView *>(panel.View().listView())})
        v->viewport()->installEventFilter(m_middleClicks.get());

    Load(panel.PanelIndex());
}

TabsPart::~TabsPart() = default;

bool TabsPart::TabsDisabled() const
{
    return Panel().App().Opts().opts3().IsOn(AppOpts3::TabsDisabled);
}

TabsPart::Tab TabsPart::makeTab(const PIDL &folder) const
{
    return Tab{folder, TabLabel(Panel().DisplayText(folder)), QString()};
}

// With no selected tab a tab is appended for the new folder; otherwise the selected tab takes the
// folder, keeping its focused name only when the folder is the same one, as after a refresh.
void TabsPart::follow()
{
    if (m_switching || !Panel().HasView())
        return;
    const PIDL &current = Panel().CurrentFolder();
    if (m_selected < 0 || m_selected >= Count()) {
        m_tabs.push_back(makeTab(current));
        m_selected = Count() - 1;
    } else {
        Tab &tab = m_tabs[size_t(m_selected)];
        const QString focused = PIDL::CompareAbs(tab.folder, current) == 0 ? tab.focused : QString();
        tab = makeTab(current);
        tab.focused = focused;
    }
    rebuildStrip();
}

void TabsPart::rememberFocused()
{
    // Only when the selected tab still holds the shown folder, so a name never lands in a tab of
    // another folder.
    if (m_selected >= 0 && m_selected < Count() && Panel().HasView()
        && PIDL::CompareAbs(m_tabs[size_t(m_selected)].folder, Panel().CurrentFolder()) == 0)
        m_tabs[size_t(m_selected)].focused = Panel().View().focusedItemName();
}

bool TabsPart::show(int index)
{
    m_selected = index;
    // A copy taken before the browse; its focused name is restored after it.
    const Tab tab = m_tabs[size_t(index)];
    rebuildStrip();
    ViewFrame &panel = Panel();
    if (panel.HasView() && PIDL::CompareAbs(tab.folder, panel.CurrentFolder()) == 0)
        return true;
    // Keeps follow() from rewriting the tab while the panel browses.
    m_switching = true;
    const bool ok = panel.BrowseTo(tab.folder, Sbsp::Absolute, 1, true);
    m_switching = false;
    if (!ok) {
        recover();
        return false;
    }
    Tab &now = m_tabs[size_t(index)];
    now.folder = panel.CurrentFolder();
    now.label = TabLabel(panel.DisplayText(now.folder));
    if (!tab.focused.isEmpty())
        panel.View().setItemToFocus(tab.focused);
    rebuildStrip();
    return true;
}

void TabsPart::recover()
{
    // The selected tab must hold the folder shown: another tab of it, else a tab of its own; a
    // fallback folder never takes the place of a tab the user kept.
    ViewFrame &panel = Panel();
    if (!panel.HasView()) {
        rebuildStrip();
        return;
    }
    for (int i = 0; i < Count(); ++i) {
        if (PIDL::CompareAbs(m_tabs[size_t(i)].folder, panel.CurrentFolder()) == 0) {
            m_selected = i;
            rebuildStrip();
            return;
        }
    }
    m_tabs.push_back(makeTab(panel.CurrentFolder()));
    m_selected = Count() - 1;
    rebuildStrip();
}

bool TabsPart::SelectTab(int index)
{
    if (index < 0 || index >= Count())
        return false;
    rememberFocused();
    return show(index);
}

bool TabsPart::CloseTab(int index)
{
    // Count() below 2 means the last tab can never be closed.
    if (Panel().PolicyOn("DisableMenuViewTabsCloseTab") || TabsDisabled() || Count() < 2 || index < 0 || index >= Count())
        return false;
    const bool wasSelected = index == m_selected;
    m_tabs.erase(m_tabs.begin() + index);
    if (!wasSelected) {
        // Closing a tab left of the selected one shifts its index: with tab 3 selected, closing
        // tab 1 leaves it at 2.
        if (index < m_selected)
            --m_selected;
        rebuildStrip();
        return true;
    }
    // The tab now at the closed one's place is shown, or the new last one: closing selected tab 3
    // of 4 shows tab 2.
    return show(qMin(index, Count() - 1));
}

bool TabsPart::CloseOthers(int index)
{
    if (Panel().PolicyOn("DisableMenuViewTabsCloseTab") || index < 0 || index >= Count())
        return false;
    // Kept before the copy below, so the remaining tab restores the focused item.
    if (index == m_selected)
        rememberFocused();
    const Tab kept = m_tabs[size_t(index)];
    const bool wasSelected = index == m_selected;
    m_tabs.assign(1, kept);
    if (wasSelected) {
        m_selected = 0;
        rebuildStrip();
        return true;
    }
    // The kept tab was not the shown one, so the panel browses to it.
    return show(0);
}

bool TabsPart::MoveTab(int index, bool right)
{
    const int neighbour = right ? index + 1 : index - 1;
    if (index < 0 || index >= Count() || neighbour < 0 || neighbour >= Count())
        return false;
    rememberFocused();
    std::swap(m_tabs[size_t(index)], m_tabs[size_t(neighbour)]);
    // The moved tab, now at the neighbour's place, becomes the selected one.
    return show(neighbour);
}

bool TabsPart::DuplicateTab(int index)
{
    if (index < 0 || index >= Count() || Count() >= kMaxTabs)
        return false;
    rememberFocused();
    Tab copy = m_tabs[size_t(index)];
    m_tabs.push_back(copy);
    return show(Count() - 1);
}

bool TabsPart::Step(bool forward)
{
    if (TabsDisabled() || Count() < 2)
        return false;
    // Wraps around: with 3 tabs, stepping back from tab 0 gives (0 - 1 + 3) % 3 = 2.
    const int next = (m_selected + (forward ? 1 : -1) + Count()) % Count();
    rememberFocused();
    return show(next);
}

bool TabsPart::CanOpenInNewTab() const
{
    // The folder tree's selected folder takes precedence once the panel has a tree.
    ViewFrame &panel = Panel();
    if (TabsDisabled() || !panel.HasView() || panel.SelectedCount() != 1 || Count() >= kMaxTabs)
        return false;
    const std::optional<PIDL> item = panel.GetFirstSelected();
    if (!item)
        return false;
    const QString path = GetPathOf(*item);
    // An item with no file-system path may open, as may a directory; a plain file may not.
    return path.isEmpty() || QFileInfo(path).isDir();
}

bool TabsPart::OpenInNewTab()
{
    if (!CanOpenInNewTab())
        return false;
    ViewFrame &panel = Panel();
    const PIDL target = *panel.GetFirstSelected();
    const PIDL kept = panel.CurrentFolder();
    const int old = m_selected;
    rememberFocused();
    // Added and selected before the browse so the strip already shows it; m_switching keeps
    // follow() from rewriting it.
    m_tabs.push_back(makeTab(target));
    const int added = Count() - 1;
    m_selected = added;
    rebuildStrip();
    m_switching = true;
    const bool ok = panel.BrowseTo(target, Sbsp::Absolute, 1, true);
    m_switching = false;
    if (ok) {
        m_tabs[size_t(added)] = makeTab(panel.CurrentFolder());
        rebuildStrip();
        return true;
    }
    // On failure the tab is taken back and the old selection restored; if the browse left the
    // panel elsewhere it returns to the folder it showed, and recover() settles the selection.
    m_tabs.erase(m_tabs.begin() + added);
    m_selected = old;
    if (panel.HasView() && PIDL::CompareAbs(panel.CurrentFolder(), kept) != 0) {
        m_switching = true;
        panel.BrowseTo(kept, Sbsp::Absolute, 1, true);
        m_switching = false;
    }
    recover();
    return false;
}

void TabsPart::rebuildStrip()
{
    // Keeps setCurrentIndex from reaching SelectTab through currentChanged.
    const QSignalBlocker block(m_strip);
    while (m_strip->count() > Count())
        m_strip->removeTab(m_strip->count() - 1);
    while (m_strip->count() < Count())
        m_strip->addTab(QString());
    for (int i = 0; i < Count(); ++i) {
        const Tab &tab = m_tabs[size_t(i)];
        QString text = tab.label;
        // A single & would be taken as a shortcut marker, so each is doubled.
        m_strip->setTabText(i, text.replace(u'&', QStringLiteral("&&")));
        m_strip->setTabToolTip(i, Panel().DisplayText(tab.folder).left(kToolTipLimit));
    }
    if (m_selected >= 0 && m_selected < Count())
        m_strip->setCurrentIndex(m_selected);
    UpdateStrip();
}

void TabsPart::UpdateStrip()
{
    const AppOpts3 &opts = Panel().App().Opts().opts3();
    // Shown when tabs are not disabled and either always shown or at least two exist.
    const bool visible = !opts.IsOn(AppOpts3::TabsDisabled) && (opts.IsOn(AppOpts3::AlwaysShowTabs) || Count() >= 2);
    if (QWidget *view = Panel().View().currentView())
        m_strip->setFont(view->font());
    if (m_strip->isHidden() == visible)
        m_strip->setVisible(visible);
}

void TabsPart::ApplySettings()
{
    UpdateStrip();
}

void TabsPart::applyToBothPanels()
{
    // The options are shared, so both panels' strips follow them; outside a main window only this
    // one does.
    if (CMainFrame *frame = Panel().MainFrame()) {
        for (int i = 0; i < 2; ++i) {
            if (auto *panel = qobject_cast<ViewFrame *>(frame->PanelAt(i))) {
                if (TabsPart *tabs = panel->FindPart<TabsPart>())
                    tabs->UpdateStrip();
            }
        }
        return;
    }
    UpdateStrip();
}

QMenu *TabsPart::BuildStripMenu(int index, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // Close and Close others need a second tab; each move needs a neighbour on its side.
    const bool closable = !TabsDisabled() && Count() >= 2;
    auto add = [&](const QString &text, bool enabled, std::function<void()> act) {
        QAction *a = menu->addAction(text);
        a->setEnabled(enabled);
        QObject::connect(a, &QAction::triggered, menu, std::move(act));
    };
    add(QObject::tr("&Duplicate Tab"), true, [this, index] { DuplicateTab(index); });
    add(QObject::tr("&Close Tab"), closable, [this, index] { CloseTab(index); });
    add(QObject::tr("Close &others"), closable, [this, index] { CloseOthers(index); });
    add(QObject::tr("Move &left"), index > 0, [this, index] { MoveTab(index, false); });
    add(QObject::tr("Move &right"), index < Count() - 1, [this, index] { MoveTab(index, true); });
    return menu;
}

void TabsPart::runStripMenu(int index, const QPoint &pos)
{
    QMenu *menu = BuildStripMenu(index, m_strip);
    menu->exec(pos);
    menu->deleteLater();
}

bool TabsPart::OnCommand(int id)
{
    ViewFrame &panel = Panel();
    switch (id) {
    // Each command handled here returns true even when a policy or the state blocks it, so it
    // counts as handled.
    case kOpenNew:
        if (!panel.PolicyOn("DisableMenuViewTabsOpenNewTab"))
            OpenInNewTab();
        return true;
    case kDuplicate:
        if (!TabsDisabled())
            DuplicateTab(m_selected);
        return true;
    case kClose:
        CloseTab(m_selected);
        return true;
    case kNext:
    case kNextKey:
        if (!panel.PolicyOn("DisableMenuViewTabsSwitchToNextTab"))
            Step(true);
        return true;
    case kPrevious:
    case kPreviousKey:
        if (!panel.PolicyOn("DisableMenuViewTabsSwitchToPrevTab"))
            Step(false);
        return true;
    case kAlwaysShow:
    case kDisable: {
        if (panel.PolicyOn(id == kAlwaysShow ? "DisableMenuViewTabsAlwaysShowTabs" : "DisableMenuViewTabsToggleTabs"))
            return true;
        AppOpts3 &opts = panel.App().Opts().opts3();
        const int bit = id == kAlwaysShow ? AppOpts3::AlwaysShowTabs : AppOpts3::TabsDisabled;
        opts.Set(BoolOpts::Mask(bit), !opts.IsOn(bit));
        applyToBothPanels();
        return true;
    }
    default:
        return false;
    }
}

bool TabsPart::OnUpdateCommand(int id, CmdState &state)
{
    const AppOpts3 &opts = Panel().App().Opts().opts3();
    switch (id) {
    case kOpenNew:
        state.enabled = CanOpenInNewTab();
        return true;
    case kDuplicate:
        state.enabled = !TabsDisabled();
        return true;
    case kClose:
    case kNext:
    case kNextKey:
    case kPrevious:
    case kPreviousKey:
        state.enabled = !TabsDisabled() && Count() >= 2;
        return true;
    case kAlwaysShow:
        state.checked = opts.IsOn(AppOpts3::AlwaysShowTabs);
        return true;
    case kDisable:
        state.checked = opts.IsOn(AppOpts3::TabsDisabled);
        return true;
    default:
        return false;
    }
}

void TabsPart::Load(int panelIndex)
{
    m_tabs.clear();
    m_selected = -1;
    RegKey key;
    if (key.OpenApp(QString(), false)) {
        // The count is only a bound: the tabs are what the block really holds, so a hostile or
        // stale count can neither allocate nor make empty tabs.
        QList<PIDL> folders = GetPIDLList(key.QueryBinary(valueName("Tabs%d", panelIndex)).value_or(QByteArray()), kMaxTabs);
        // With 5 folders in the block, a count of 3 keeps the first 3 and a count of 7 keeps all
        // 5.
        if (const std::optional<quint32> count = key.QueryDWORD(valueName("Tabs%dCount", panelIndex)); count && *count < quint32(folders.size()))
            folders = folders.mid(0, qsizetype(*count));
        for (const PIDL &folder : folders)
            m_tabs.push_back(makeTab(folder));
        const quint32 index = key.GetDWORD(valueName("Tabs%dInd", panelIndex), 0);
        // A stored index past the end selects the first tab; with no tabs nothing is selected, and
        // follow() adds one at the next navigation.
        if (!m_tabs.empty())
            m_selected = index < quint32(Count()) ? int(index) : 0;
    }
    rebuildStrip();
}

void TabsPart::Store(int panelIndex) const
{
    RegKey key;
    if (!key.OpenApp(QString(), true))
        return;
    QList<PIDL> folders;
    for (const Tab &tab : m_tabs)
        folders.append(tab.folder);
    key.SetDWORD(valueName("Tabs%dCount", panelIndex), quint32(folders.size()));
    // An empty list removes the block, while its count of 0 is still written.
    if (folders.isEmpty())
        key.DeleteValue(valueName("Tabs%d", panelIndex));
    else
        key.SetBinary(valueName("Tabs%d", panelIndex), PutPIDLList(folders));
    key.SetDWORD(valueName("Tabs%dInd", panelIndex), quint32(qMax(m_selected, 0)));
}

} // namespace korv
