// The panel: construction, its record, the PaneHost seam, selection services and closing.
#include "panel/viewframe.h"

#include <sys/stat.h>

#include "companion/policies.h"
#include "companion/shell/namespace.h"
#include "companion/visiblename.h"
#include "mainframe/appservices.h"
#include "mainframe/mainframe.h"
#include "mainframe/panellayout.h"
#include "panel/log.h"
#include "panel/viewtitlebar.h"
#include "companion/shell/icons.h"
#include "companion/shell/volumes.h"
#include "companion/shell/specialfolders.h"
#include "settings/appopts.h"

#include <QAbstractItemView>
#include <QListView>
#include <QTreeView>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace korv {

namespace {

// One hub for every view of the process: two panels on one folder share one watch.
NotifyHub *sharedHub()
{
    // QPointer turns null when the hub is destroyed, so the next call creates a fresh hub parented
    // to qApp rather than handing out a dead pointer.
    static QPointer<NotifyHub> hub;
    if (!hub)
        hub = new NotifyHub(qApp);
    return hub;
}

} // namespace

// Builds the title, a stack holding the folder view and a centred plain-text label, and wires the
// view's signals to posted commands. It then loads the stored state and the parts, and defers the
// first listing to InitialUpdate.
ViewFrame::ViewFrame(int panelIndex, AppServices &app, QWidget *parent)
    : PaneHost(parent)
    , m_app(app)
    , m_state(panelIndex)
    , m_history(panelIndex, int(app.Opts().Num(AppOpts::MRVF_HistSize)))
{
    SetPanelIndex(panelIndex);
    setObjectName(QStringLiteral("ViewFrame%1").arg(panelIndex));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new ViewTitleBar(this);
    layout->addWidget(m_title);
    m_stack = new QStackedWidget(this);
    m_view = new FolderView(m_stack);
    m_view->setNotifyHub(sharedHub());
    m_empty = new QLabel(m_stack);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setTextFormat(Qt::PlainText);
    // The view is added first, so it is index 0 of the stack and shown by default; HasView
    // compares the current widget against it.
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);
    // The folder bar, when there is one, goes to the left of the list.
    m_body = new QHBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    // Stretch factor 1 lets the list take all width left over by a side bar inserted at index 0.
    m_body->addWidget(m_stack, 1);
    layout->addLayout(m_body, 1);

    // Each listed item is offered to IncludeItem, which decides whether it is shown.
    m_view->setIncludeFilter([this](const ShellItemData &item) { return IncludeItem(item); });
    m_view->setContextMenuVeto([this] { return policyOn("DisableShellCxtMenu"); });
    // Commands are posted rather than run here, so the view finishes its own event first (see
    // post).
    connect(m_view, &FolderView::activated, this, [this] { post(110); });
    connect(m_view, &FolderView::navigateRequested, this, [this](const PIDL &folder) { BrowseTo(folder); });
    connect(m_view, &FolderView::folderGone, this, &ViewFrame::onFolderGone);
    connect(m_view, &FolderView::folderMoved, this, &ViewFrame::onFolderMoved);
    connect(m_view, &FolderView::listingComplete, this, &ViewFrame::onListingComplete);
    connect(m_view, &FolderView::emptySpaceDoubleClicked, this, [this] {
        if (m_app.Opts().opts3().IsOn(AppOpts3::DblClickEmptyGoesUp))
            post(38102);
    });
    // Extra button 1 maps to 38106; any other value maps to 38107.
    connect(m_view, &FolderView::extraButtonClicked, this, [this](int which) { post(which == 1 ? 38106 : 38107); });
    // Keeps the record in step with the view, so SaveState and later loads see the mode the user
    // picked.
    connect(m_view, &FolderView::viewModeChanged, this, [this](int mode, int iconSize) {
        m_state.SetFolderSettings(quint32(mode), m_state.ViewFlags());
        m_state.SetNum(ViewState::IconSize, quint32(iconSize));
    });
    // Both views and their viewports are filtered, so a click or focus anywhere in the list
    // activates the panel (see eventFilter).
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(m_view->detailsView()),
                                 static_cast<QAbstractItemView *>(m_view->listView())}) {
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
    }
    connect(m_title, &ViewTitleBar::pressed, this, [this] {
        if (!m_active)
            Q_EMIT activationRequested();
    });
    connect(m_title, &ViewTitleBar::commandPosted, this, [this](int id) { post(id); });
    connect(m_title, &ViewTitleBar::segmentClicked, this, [this](const QByteArray &folder) {
        // A folder that has no list any more does nothing.
        if (const std::optional<PIDL> pidl = PIDL::fromNativePath(folder))
            BrowseTo(*pidl, Sbsp::Absolute, 1, true);
    });

    // Single-shot at 100 ms. Each start of m_deferred, even while it is pending, pushes
    // deferredWork back to 100 ms later.
    m_deferred.setSingleShot(true);
    m_deferred.setInterval(100);
    connect(&m_deferred, &QTimer::timeout, this, &ViewFrame::deferredWork);

    // loadState must come first: it sets m_current, m_path and the view mode that InitialUpdate
    // uses.
    loadState();
    addParts();
    // The first view waits for the hand-over of a start-up folder, which comes right after the
    // main window is built; it is created at the first show or the first pass of the event loop.
    QTimer::singleShot(0, this, &ViewFrame::InitialUpdate);
}

ViewFrame::~ViewFrame() = default;

void ViewFrame::SetSideBar(QWidget *bar)
{
    // Index 0 puts the bar before the stack in the horizontal layout, to its left.
    m_body->insertWidget(0, bar);
}

void ViewFrame::AddTopBar(QWidget *bar, int order)
{
    // The top-level layout is the QVBoxLayout made in the constructor, so the cast holds.
    auto *box = static_cast<QVBoxLayout *>(layout());
    // Bars sit after the title, sorted by their order.
    int at = box->indexOf(m_title) + 1;
    // Example: with bars of orders 1 and 3 present, a new bar of order 2 counts only order 1 and
    // lands at title index + 2, between them. A bar of equal order goes after the existing ones.
    for (const auto &[o, w] : m_topBars) {
        if (o <= order)
            ++at;
    }
    bar->setParent(this);
    box->insertWidget(at, bar);
    m_topBars.emplace_back(order, bar);
}

void ViewFrame::AddStrip(QWidget *strip)
{
    strip->setParent(this);
    // Index 0 places the strip above the title. AddTopBar counts from the title's own index, so it
    // stays correct after this.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, strip);
}

void ViewFrame::loadState()
{
    // Filters, quick filter, history and view mode are restored from the panel's record before any
    // folder is shown.
    m_state.Load();
    m_panelFilter.SetFilters(m_state.Str(ViewState::FilterIncl), m_state.Str(ViewState::FilterExcl));
    m_panelFilter.SetFlag(m_state.Num(ViewState::FilterFlags));
    SetQuickFilter(m_state.Str(ViewState::QuickFilter));
    m_history.Load();
    m_view->setViewMode(int(m_state.ViewMode()), int(m_state.Num(ViewState::IconSize)));

    // The folder stored at exit, when it can still be shown; the Desktop otherwise.
    m_current = PIDL::desktop();
    // A stored folder is kept only if it can still be bound; a missing or unusable record leaves
    // the Desktop.
    if (const std::optional<PIDL> stored = PIDL::FromPersisted(m_state.Bin(ViewState::PIDL))) {
        if (iShellFolder::BindToAbs(*stored))
            m_current = *stored;
    }
    m_path = GetPathOf(m_current);
}

void ViewFrame::showEvent(QShowEvent *event)
{
    PaneHost::showEvent(event);
    InitialUpdate();
}

void ViewFrame::InitialUpdate()
{
    // Runs once. Whichever of showEvent and the queued call comes second returns here, as does any
    // call while m_busy is set.
    if (m_initialised || m_busy)
        return;
    ApplyListOptions();
    // A start-up folder handed over by SetStartupFolder replaces the stored one and is consumed
    // here. After that, CurrentPath and DisplayName stop reporting it.
    if (m_startFolder) {
        m_itemToFocus = m_startSelect;
        m_current = *m_startFolder;
        m_startFolder.reset();
    }
    m_previous = PIDL::desktop();
    // The start-up selection wins; otherwise the item focused at last exit is focused again.
    if (m_itemToFocus.isEmpty())
        m_itemToFocus = m_state.Str(ViewState::Selected);
    QString error;
    // When the folder cannot be shown, fallBack receives the error text.
    if (!createView(m_current, 0, true, &error))
        fallBack(0, error);
    m_initialised = true;
}

bool ViewFrame::HasView() const
{
    // False while the stack shows the label instead of the list, or while no folder is bound.
    return m_stack->currentWidget() == m_view && m_folder != nullptr;
}

// --- PaneHost ------------------------------------------------------------------------------------

QString ViewFrame::CurrentPath() const
{
    // Before the first view exists, the pending start-up folder is reported, so callers see where
    // the panel is about to open.
    if (m_startFolder)
        return GetPathOf(*m_startFolder);
    return m_path;
}

void ViewFrame::SetStartupFolder(const QString &folder, const QString &select)
{
    const std::optional<PIDL> pidl = GetPidlOf(folder);
    if (!pidl)
        return;
    // Before initialisation the folder is only stored. Afterwards the panel browses at once, with
    // select as the item to focus.
    if (!m_initialised) {
        // Taken once by the first view; a folder that cannot be bound gives the Desktop.
        m_startFolder = iShellFolder::BindToAbs(*pidl) ? *pidl : PIDL::desktop();
        m_startSelect = select;
        return;
    }
    m_itemToFocus = select;
    BrowseTo(*pidl, Sbsp::Absolute, 1, true);
}

QString ViewFrame::DisplayName() const
{
    return displayText(m_startFolder ? *m_startFolder : m_current);
}

QString ViewFrame::displayText(const PIDL &folder) const
{
    // With UncPathInTitle, a file-system folder on a network mount is titled by the mount's source
    // plus the rest of its path. Example: source "server:/share/" mounted at /mnt/s and path
    // /mnt/s/a give rest "/a"; the doubled slash is dropped, giving "server:/share/a".
    if (m_app.Opts().pane().IsOn(PaneOpts::UncPathInTitle)) {
        const QByteArray path = folder.isFileSystem() ? folder.toNativePath() : QByteArray();
        if (const std::optional<MountEntry> mount = path.isEmpty() ? std::nullopt : mountOf(path);
            mount && mount->isNetwork && !mount->source.isEmpty()) {
            QByteArray rest = path.mid(mount->mountPoint.size());
            if (mount->source.endsWith('/') && rest.startsWith('/'))
                rest.remove(0, 1);
            return VisibleName(QFile::decodeName(mount->source + rest));
        }
    }
    // Fallback chain: the folder-style shell name, then the plain name, then the path text; the
    // first non-empty one is used.
    QString text = GetShellNameOf(folder, ShellName::Folder);
    if (text.isEmpty())
        text = GetShellNameOf(folder, ShellName::Plain);
    if (text.isEmpty())
        text = GetPathOf(folder);
    return VisibleName(text);
}

QWidget *ViewFrame::ViewWidget()
{
    return m_view->currentView();
}

void ViewFrame::SetActive(bool active, bool takeFocus)
{
    ActivateView(active);
    if (active && takeFocus && m_view->currentView())
        m_view->currentView()->setFocus(Qt::OtherFocusReason);
}

void ViewFrame::ActivateView(bool active)
{
    // A call with the state already in place does not redraw the title.
    if (m_active == active)
        return;
    m_active = active;
    updateTitle();
}

void ViewFrame::ApplyFontAndColors(const QString &font, quint32 textColor, quint32 bkgColor)
{
    // kSystem means the system colour, so such a value leaves the application palette's entry.
    // Example: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    constexpr quint32 kSystem = 0x0FFFFFFF;
    QPalette pal = QApplication::palette(m_view);
    // The stored colours are COLORREFs: red in the low byte.
    auto toColor = [](quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); };
    if (textColor != kSystem)
        pal.setColor(QPalette::Text, toColor(textColor));
    if (bkgColor != kSystem)
        pal.setColor(QPalette::Base, toColor(bkgColor));
    QFont f = QApplication::font(m_view);
    // An empty font string keeps the application font.
    if (!font.isEmpty())
        f.fromString(font);
    // Applied to both the details and the list view, so switching mode keeps the same look.
    for (QWidget *w : {static_cast<QWidget *>(m_view->detailsView()), static_cast<QWidget *>(m_view->listView())}) {
        w->setPalette(pal);
        w->setFont(f);
    }
}

bool ViewFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Only observes. It raises activation requests and the title's focus mark, and every event
    // still goes on to PaneHost's filter.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (!m_active)
            Q_EMIT activationRequested();
        break;
    case QEvent::FocusIn:
        // Viewport events arrive here too, but only the views themselves change the title's focus
        // mark.
        if (watched == m_view->detailsView() || watched == m_view->listView())
            m_title->SetListFocus(true);
        if (!m_active)
            Q_EMIT activationRequested();
        break;
    case QEvent::FocusOut:
        if (watched == m_view->detailsView() || watched == m_view->listView())
            m_title->SetListFocus(false);
        break;
    default:
        break;
    }
    return PaneHost::eventFilter(watched, event);
}

void ViewFrame::updateTitle()
{
    // Before initialisation the title shows the loaded folder; after it, the folder is shown only
    // while a list is shown.
    const bool shown = HasView() || !m_initialised;
    m_title->SetSegmentsOn(m_app.Opts().pane().IsOn(PaneOpts::UnderlineTitleFolders));
    m_title->SetJumpOnDoubleClick(m_app.Opts().opts2().IsOn(AppOpts2::DblClickTitleJumps));
    m_title->SetActive(m_active);
    // A virtual folder (empty m_path) passes no native path, so the title lays out its display
    // text instead of clickable segments.
    m_title->SetFolder(shown && !m_path.isEmpty() ? m_current.toNativePath() : QByteArray(), shown ? displayText(m_current) : QString(),
                       shown ? folderIcon() : QIcon(), m_quickFilterText, IsFilterOn());
}

QIcon ViewFrame::folderIcon() const
{
    IconCache &icons = m_view->icons();
    // Special folders get a theme icon, with the generic folder icon named as the second choice.
    if (m_current.isDesktop())
        return icons.named(QStringLiteral("user-desktop"), QStringLiteral("folder"));
    if (m_current.isComputer())
        return icons.named(QStringLiteral("computer"), QStringLiteral("folder"));
    if (IsSpecialFolder(m_current, Csidl::Network))
        return icons.named(QStringLiteral("network-workgroup"), QStringLiteral("folder"));
    return icons.named(QStringLiteral("folder"));
}

void ViewFrame::SetMaximized(bool maximized)
{
    CMainFrame *frame = mainFrame();
    m_title->SetMaximized(maximized, frame ? frame->Layout().IsVertical() : true);
}

QPoint ViewFrame::GetPopupPoint() const
{
    // The menu appears at the panel's top-left when the title is hidden, at the cursor when the
    // title reports a mouse-opened menu, and otherwise just below the title.
    if (m_title->isHidden())
        return mapToGlobal(QPoint(0, 0));
    if (m_title->TakeMouseMenu())
        return QCursor::pos();
    return m_title->mapToGlobal(QPoint(0, m_title->height() + 1));
}

CMainFrame *ViewFrame::mainFrame() const
{
    return qobject_cast<CMainFrame *>(window());
}

FrameOpts *ViewFrame::FrameRecord() const
{
    // A record set on the panel takes precedence over the main window's options; the result is
    // null when neither exists.
    if (m_frameRecord)
        return m_frameRecord;
    CMainFrame *frame = mainFrame();
    return frame ? &frame->Opts() : nullptr;
}

void ViewFrame::post(int command)
{
    // A hook in m_post replaces the default dispatch entirely.
    if (m_post) {
        m_post(command);
        return;
    }
    // Posted, as the view's own messages are: the command runs once the view's event is done.
    QMetaObject::invokeMethod(this, [this, command] {
        // Without a main window, the command goes to the panel's own OnCommand.
        if (CMainFrame *frame = mainFrame())
            frame->RunCommand(command);
        else
            OnCommand(command);
    }, Qt::QueuedConnection);
}

bool ViewFrame::policyOn(const char *name) const
{
    // Uses the main window's check when there is one; otherwise it reads the application's policy
    // store directly.
    if (CMainFrame *frame = mainFrame())
        return frame->PolicyOn(name, true);
    return m_app.GetPolicies().IsOn(QString::fromLatin1(name), 1) != 0;
}

// --- Selection -----------------------------------------------------------------------------------

void ViewFrame::SetItemToFocus(const std::optional<QString> &name)
{
    // nullopt keeps whatever item has focus in the view now. An empty string leaves no target, so
    // InitialUpdate would fall back to the stored item.
    m_itemToFocus = name ? *name : m_view->focusedItemName();
}

void ViewFrame::RememberFocusedItem()
{
    m_rememberedItem = m_view->focusedItemName();
    m_itemToFocus.clear();
}

std::optional<PIDL> ViewFrame::GetFirstSelected() const
{
    const std::optional<ShellItem> item = m_view->firstSelected();
    // Nothing when no item is selected or no folder is bound.
    if (!item || !m_folder)
        return std::nullopt;
    return m_folder->childPidl(**item);
}

bool ViewFrame::GetFirstSelectedPath(QString *path) const
{
    path->clear();
    if (const std::optional<ShellItem> item = m_view->firstSelected(); item && m_folder)
        *path = QFile::decodeName(m_folder->childNativePath(**item));
    // The return value reports whether the panel has a path, not whether an item was found; path
    // stays empty when nothing is selected.
    return !m_path.isEmpty();
}

void ViewFrame::FillSelectedData(SELECTED_DATA *data, QString *others) const
{
    *data = SELECTED_DATA();
    others->clear();
    // Only a file-system panel with a path fills folderPath. Other panels give their display name,
    // and then every selected item ends up in others.
    if (m_fileSystem && !m_path.isEmpty())
        data->folderPath = QFile::encodeName(m_path);
    else
        data->folderName = DisplayName();
    const ShellDataObject selection = Selection(1);
    QStringList rest;
    for (const ShellItem &item : selection.items()) {
        const QByteArray path = m_folder ? m_folder->childNativePath(*item) : QByteArray();
        struct stat st;
        // Items that stat are sorted into folders or files by S_ISDIR. Items that fail stat or
        // lack a path are listed by display name in others, comma-separated.
        if (!path.isEmpty() && !data->folderPath.isEmpty() && ::stat(path.constData(), &st) == 0) {
            (S_ISDIR(st.st_mode) ? data->folderNames : data->fileNames).append(item->name());
            continue;
        }
        rest << item->displayName();
    }
    *others = rest.join(QStringLiteral(", "));
}

void ViewFrame::ClearSelection()
{
    // The focus target is cleared too, so no later listing re-focuses an item.
    m_itemToFocus.clear();
    m_view->clearSelection();
    m_view->unFocus();
}

// --- Settings and closing ------------------------------------------------------------------------

void ViewFrame::ApplySettings()
{
    // History size is re-read so an option change applies at once; parts get ApplySettings last,
    // after the list and title.
    m_history.SetSize(int(m_app.Opts().Num(AppOpts::MRVF_HistSize)));
    ApplyListOptions();
    updateTitle();
    for (const std::unique_ptr<PanelPart> &part : m_parts)
        part->ApplySettings();
}

void ViewFrame::SaveState()
{
    // The focused item is written before stateSaving fires, so it is already in the record when
    // listeners run.
    m_state.SetStr(ViewState::Selected, m_view->focusedItemName());
    Q_EMIT stateSaving();
    m_state.SetFolderSettings(quint32(m_view->viewMode()), m_state.ViewFlags());
    m_state.SetNum(ViewState::IconSize, quint32(m_view->iconSize()));
    m_state.SetBin(ViewState::PIDL, m_current.Persist());
    m_state.SetStr(ViewState::Path, m_path);
    m_state.SetStr(ViewState::FilterIncl, m_panelFilter.includeMasks().GetFilters());
    m_state.SetStr(ViewState::FilterExcl, m_panelFilter.excludeMasks().GetFilters());
    m_state.SetNum(ViewState::FilterFlags, m_panelFilter.GetFlag());
    m_state.SetStr(ViewState::QuickFilter, m_quickFilterText);
    m_state.Store();
    // With ClearHistoryOnExit on, the emptied history is what Store writes, replacing the saved
    // one.
    if (m_app.Opts().opts2().IsOn(AppOpts2::ClearHistoryOnExit))
        m_history.Clear();
    m_history.Store();
}

} // namespace korv
