/*
 * Shows one folder's items through a FolderModel, sorted and filtered by a FolderProxy, in either
 * a QTreeView (details mode) or a QListView (every other mode), stacked in one widget and sharing
 * one selection model. The constructor wires both views, the proxy's signals, the hover timer and
 * the thumbnail loader, then applyMode hands the model and the folder delegate to the view of the
 * current mode only. bind swaps the folder: it cancels a rename, saves the column state, stops
 * watching the old paths, sets the new folder and watches its paths. Change notices from the
 * NotifyHub reach onFolderChanged, which either reloads the model or examines the named entries
 * and patches rows. Thumbnails are requested for the visible rows after a bind, a listing, a mode
 * change, a patch or a scroll.
 */
#include "companion/folderview/folderview.h"
#include "companion/folderview/foldermodel.h"
#include "companion/folderview/itemdelegate.h"
#include "companion/folderview/thumbnails.h"
#include "companion/log.h"
#include "companion/shell/fsitems.h"
#include "companion/shell/icons.h"
#include "companion/shell/trashstore.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QFile>
#include <QMetaMethod>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

namespace korv {

namespace {

// Widths of the grid cells of the list modes (pixels); the icons modes size theirs by the icon.
constexpr int kListColumnWidth = 240;
constexpr int kSmallIconsCellWidth = 200;
constexpr int kTileWidth = 260;
// Rows the list view lays out per batch in Batched mode, so a large folder is shown piece by piece
// instead of after every row is laid out.
constexpr int kListLayoutBatch = 2000;

} // namespace

// The two views are created without a parent; adding them to m_stack below makes the stack their
// parent. The icon cache is owned here through m_icons.
FolderView::FolderView(QWidget *parent) :
    QWidget(parent), m_model(new FolderModel(this)), m_proxy(new FolderProxy(this)),
    m_selection(new QItemSelectionModel(m_proxy, this)), m_stack(new QStackedWidget(this)),
    m_details(new QTreeView), m_list(new QListView), m_icons(std::make_unique<IconCache>())
{
    // The model keeps a plain pointer to the cache; m_icons keeps the cache alive as long as this
    // view.
    m_model->setIconCache(m_icons.get());
    m_proxy->setSourceModel(m_model);
    // Sorting starts by name, ascending; keys hold property ids rather than column numbers.
    m_sortByPid = {FolderProxy::SortKey{int(ColumnPid::Name), Qt::AscendingOrder}};
    m_delegate = new FolderItemDelegate(this);
    m_spareDelegate = new QStyledItemDelegate(this);
    m_thumbnails = new ThumbnailLoader(this);
    // A ready thumbnail only repaints the shown view; the model is not touched.
    connect(m_thumbnails, &ThumbnailLoader::thumbnailReady, this, [this] { currentView()->viewport()->update(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->addWidget(m_details);
    m_stack->addWidget(m_list);

    // Both views get the same settings. Each starts with the spare delegate: attachView gives
    // m_delegate to the shown view only.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_details), static_cast<QAbstractItemView *>(m_list)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Renaming starts with the edit key or with a click on an item that is already selected.
        view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        view->setItemDelegate(m_spareDelegate);
        // The list starts its drags itself (folderview_drag.cpp).
        view->setDragEnabled(false);
        view->setTextElideMode(Qt::ElideRight);
        // The views raise no context-menu events of their own; both the view and its viewport go
        // through this widget's eventFilter.
        view->setContextMenuPolicy(Qt::NoContextMenu);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::activated, this, &FolderView::onActivated);
        // Scrolling brings new rows into sight, so their thumbnails are requested.
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &FolderView::updateThumbnails);
    }
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setUniformRowHeights(true);
    m_details->setAllColumnsShowFocus(true);
    // The tree does not sort by itself; header clicks go to onHeaderClicked.
    m_details->setSortingEnabled(false);
    m_details->setIconSize(QSize(kSmallIconSize, kSmallIconSize));
    QHeaderView *head = m_details->header();
    head->setSectionsMovable(true);
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(true);
    head->setStretchLastSection(false);
    head->setContextMenuPolicy(Qt::CustomContextMenu);
    head->setSectionResizeMode(QHeaderView::Interactive);
    connect(head, &QHeaderView::sectionClicked, this, &FolderView::onHeaderClicked);
    connect(head, &QWidget::customContextMenuRequested, this, &FolderView::showHeaderMenu);

    m_list->setUniformItemSizes(true);
    // With the batch size above, a folder of many rows is laid out in steps.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(kListLayoutBatch);
    m_list->setResizeMode(QListView::Adjust);

    connect(m_proxy, &FolderProxy::listingComplete, this, &FolderView::onListingComplete);
    // Arriving or reordered rows retry a pending item to focus, which may only now be in the list.
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &FolderView::onRowsArrived);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &FolderView::onRowsArrived);
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, &FolderView::selectionChanged);
    connect(m_selection, &QItemSelectionModel::currentChanged, this, &FolderView::currentChanged);

    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setSingleShot(true);
    // A mouse resting for the drag start time counts as hovering.
    m_hoverTimer->setInterval(QApplication::startDragTime());
    connect(m_hoverTimer, &QTimer::timeout, this, [this] {
        // Hover selection: the item under a resting mouse becomes the selection.
        if (m_hoverIndex.isValid() && !isRenaming() && QApplication::mouseButtons() == Qt::NoButton)
            focusRow(m_hoverIndex.row(), !(QApplication::keyboardModifiers() & Qt::ControlModifier));
    });
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_details), static_cast<QAbstractItemView *>(m_list)}) {
        view->viewport()->setAttribute(Qt::WA_Hover);
        view->setMouseTracking(true);
        connect(view, &QAbstractItemView::entered, this, [this](const QModelIndex &index) {
            m_hoverIndex = index;
            // The timer runs only while hover selection (StyleTrackSelect) is on.
            if (m_listStyles & StyleTrackSelect)
                m_hoverTimer->start();
        });
        // Over empty space nothing is hovered, so a pending hover selection is dropped.
        connect(view, &QAbstractItemView::viewportEntered, this, [this] {
            m_hoverIndex = QPersistentModelIndex();
            m_hoverTimer->stop();
        });
    }

    // m_mode starts as Details, so this attaches the tree view and sets up its columns.
    applyMode();
}

// Example: styles 0x20 with remove 0x20 and add 0x8 give 0x8, full-row selection off and hover
// selection on.
void FolderView::ModifyLVStyleEx(quint32 remove, quint32 add)
{
    m_listStyles = (m_listStyles & ~remove) | add;
    m_model->setInfoTips(m_listStyles & StyleInfoTip);
    // With hover selection turned off, a hover already timing must not select anything.
    if (!(m_listStyles & StyleTrackSelect))
        m_hoverTimer->stop();
    currentView()->viewport()->update();
}

FolderView::~FolderView()
{
    // Tells the hub to stop watching the paths this view registered.
    watch(false);
}

// --- Folder ------------------------------------------------------------------------------------

bool FolderView::bind(ShellFolderPtr folder, QString *error)
{
    if (!folder) {
        // A message already put in `error` (by BindToAbs through bindPidl) is kept rather than
        // replaced.
        if (error && error->isEmpty())
            *error = tr("The folder cannot be shown.");
        return false;
    }
    if (isRenaming())
        m_delegate->cancelEdit();
    // A name waiting for the old folder's listing must not pick an item of this one.
    m_itemToFocus.clear();
    // The column state is saved while the old folder is still set; the old paths are unwatched
    // before setFolder, and the new ones are watched only after it, since watchedPaths reads the
    // current folder.
    saveColumnState();
    watch(false);
    m_model->setFolder(std::move(folder));
    applyColumnDefaults();
    watch(true);
    updateThumbnails();
    // The old items are gone, so listeners are told that the selection changed.
    Q_EMIT selectionChanged();
    return true;
}

bool FolderView::bindPidl(const PIDL &pidl, QString *error)
{
    return bind(iShellFolder::BindToAbs(pidl, error), error);
}

const ShellFolderPtr &FolderView::folder() const
{
    return m_model->folder();
}

PIDL FolderView::currentFolder() const
{
    // With no folder bound, an empty PIDL.
    return folder() ? folder()->pidl() : PIDL();
}

bool FolderView::refresh()
{
    const ShellFolderPtr &f = folder();
    if (!f)
        return false;
    // A file-system folder is bound again to check that it still exists; if it is gone the model
    // is left alone and the caller handles the false.
    if (f->isFileSystem() && !iShellFolder::BindToAbs(f->pidl()))
        return false;
    m_model->reload();
    return true;
}

bool FolderView::isListing() const
{
    return m_model->isListing();
}

void FolderView::setNotifyHub(NotifyHub *hub)
{
    // The old paths are unwatched on the old hub before m_hub changes, then watched again on the
    // new one.
    watch(false);
    if (m_hub)
        disconnect(m_hub, nullptr, this, nullptr);
    m_hub = hub;
    if (m_hub) {
        connect(m_hub, &NotifyHub::folderChanged, this, &FolderView::onFolderChanged);
        connect(m_hub, &NotifyHub::folderMoved, this, &FolderView::onFolderMoved);
        connect(m_hub, &NotifyHub::folderGone, this, &FolderView::onFolderGone);
        connect(m_hub, &NotifyHub::mountsChanged, this, [this] {
            // Only these three kinds are listed again when the mounts change.
            if (folder() && (folder()->kind() == FolderKind::Computer || folder()->kind() == FolderKind::Network
                             || folder()->kind() == FolderKind::Trash))
                m_model->reload();
        });
    }
    watch(true);
}

QList<QByteArray> FolderView::watchedPaths() const
{
    const ShellFolderPtr &f = folder();
    if (!f)
        return {};
    switch (f->kind()) {
    case FolderKind::FileSystem:
        return {f->nativePath()};
    case FolderKind::Desktop: {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // With no desktop location known, nothing is watched.
        return desktop.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{QFile::encodeName(desktop)};
    }
    case FolderKind::Trash: {
        QList<QByteArray> paths;
        // For the Trash, the "files" directory of every trash directory TrashStore reports.
        for (const TrashDir &d : TrashStore::trashDirs())
            paths << d.path + "/files";
        return paths;
    }
    case FolderKind::Computer:
    case FolderKind::Network:
        return {};
    }
    // Reached only for a kind value outside the listed ones.
    return {};
}

void FolderView::watch(bool on)
{
    if (!m_hub)
        return;
    if (!on) {
        for (const QByteArray &p : std::as_const(m_watched))
            m_hub->unwatchFolder(p, m_watchedByKernel);
        m_watched.clear();
        return;
    }
    m_watched = watchedPaths();
    // Network folders are watched without the kernel; the flag is kept so that unwatching passes
    // the same value as watching did, even after the folder changed.
    m_watchedByKernel = !(folder() && folder()->isNetwork());
    for (const QByteArray &p : std::as_const(m_watched))
        m_hub->watchFolder(p, m_watchedByKernel);
}

void FolderView::onFolderChanged(const QByteArray &path, const FolderNotices &notices)
{
    const ShellFolderPtr &f = folder();
    // Notices for paths this view did not register are ignored.
    if (!f || !m_watched.contains(path))
        return;
    // Nothing but a local file-system folder is patched item by item: the others are small, or
    // (network) examining their items could block this thread.
    // A changed .hidden list changes which items are hidden: only a new listing tells.
    const auto touchesHiddenList = [&](const QList<QByteArray> &names) { return names.contains(QByteArrayLiteral(".hidden")); };
    // Any notice naming ".hidden", whether created, changed, deleted or either side of a rename,
    // forces a full reload.
    const bool hiddenList = touchesHiddenList(notices.created) || touchesHiddenList(notices.changed)
        || touchesHiddenList(notices.deleted)
        || std::any_of(notices.renamed.cbegin(), notices.renamed.cend(),
                       [](const auto &r) { return r.first == ".hidden" || r.second == ".hidden"; });
    // While the folder is being read, whatever changed is picked up by one more reading after it:
    // patching rows the reading has not reached yet would add them twice or be undone by it.
    if (notices.overflow || hiddenList || !f->isFileSystem() || f->isNetwork() || m_model->isListing()) {
        m_model->reload();
        return;
    }
    // The hub hands out at most a bounded number of names per period (more become an overflow),
    // so looking at each of them here stays short.
    const int dirFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        m_model->reload();
        return;
    }
    // The hidden list is read once and used for every name examined.
    const QSet<QByteArray> hiddenNames = readHiddenList(dirFd);
    ItemChanges changes;
    auto examine = [&](const QByteArray &name) { return makeFileItem(dirFd, name, hiddenNames); };
    for (const QByteArray &name : notices.deleted)
        changes.removed << name;
    // A name that cannot be examined any more (created and removed again before the notice is
    // handled) is removed instead of added.
    for (const QByteArray &name : notices.created + notices.changed) {
        if (std::optional<ShellItem> item = examine(name))
            changes.upserted << *item;
        else
            changes.removed << name;
    }
    // A renamed entry keeps its row under the new item; if the new name cannot be examined, rows
    // of both names are dropped.
    for (const auto &[oldName, newName] : notices.renamed) {
        if (std::optional<ShellItem> item = examine(newName))
            changes.renamed.append({oldName, *item});
        else
            changes.removed << oldName << newName;
    }
    ::close(dirFd);
    // The descriptor is already closed; the patch goes to the model in one step, then thumbnails
    // follow the new rows.
    m_model->applyChanges(changes);
    updateThumbnails();
}

void FolderView::onFolderMoved(const QByteArray &oldPath, const QByteArray &newPath)
{
    const ShellFolderPtr &f = folder();
    // Only a file-system folder whose path equals the moved one follows it; a new path with no
    // PIDL emits nothing.
    if (!f || !f->isFileSystem() || f->nativePath() != oldPath)
        return;
    if (const std::optional<PIDL> moved = PIDL::fromNativePath(newPath))
        Q_EMIT folderMoved(*moved);
}

void FolderView::onFolderGone(const QByteArray &path)
{
    const ShellFolderPtr &f = folder();
    if (f && f->isFileSystem() && f->nativePath() == path)
        Q_EMIT folderGone();
}

void FolderView::onListingComplete()
{
    // The listing the name waited for is complete: found or not, the name is used up, so a file
    // of that name made later cannot take the user's selection.
    if (!m_itemToFocus.isEmpty() && !applyItemToFocus())
        itemToFocusMissed();
    updateThumbnails();
    const int error = m_model->listingError();
    // ECANCELED is not reported as a failure; any other errno becomes a message with the folder's
    // path and the system's text.
    if (error != 0 && error != ECANCELED && folder())
        Q_EMIT listingFailed(tr("The folder '%1' cannot be read: %2")
                                 .arg(folder()->path(), QString::fromLocal8Bit(::strerror(error))));
    Q_EMIT listingComplete();
}

void FolderView::onRowsArrived()
{
    // While rows are still arriving, a miss is not final: onListingComplete decides that.
    if (!m_itemToFocus.isEmpty())
        applyItemToFocus();
}

// --- Modes -------------------------------------------------------------------------------------

void FolderView::attachView(QAbstractItemView *view)
{
    QAbstractItemView *other = view == m_details ? static_cast<QAbstractItemView *>(m_list) : m_details;
    // The focus is read from the other view before it loses the model, so it can move to the view
    // shown now.
    const bool hadFocus = other->hasFocus() || other->viewport()->hasFocus();
    if (other->model() == m_proxy) {
        // Only the shown view holds the rows: a hidden one would lay out 100,000 rows for nothing.
        // (Qt gives it a selection model of its own for the empty model; ours stays ours.)
        other->setModel(nullptr);
        other->setItemDelegate(m_spareDelegate);
    }
    // One delegate at a time, so an editor's signals reach only the view that opened it.
    view->setItemDelegate(m_delegate);
    if (view->model() != m_proxy) {
        view->setModel(m_proxy);
        // setModel gives the view a selection model of its own; it is replaced by the shared one
        // and deleted later, but only when the view created it.
        QItemSelectionModel *created = view->selectionModel();
        view->setSelectionModel(m_selection);
        if (created && created != m_selection && created->parent() == view)
            created->deleteLater();
    }
    m_stack->setCurrentWidget(view);
    if (hadFocus)
        view->setFocus();
    // The current item is kept in sight after switching views.
    if (m_selection->currentIndex().isValid())
        view->scrollTo(m_selection->currentIndex());
}

void FolderView::applyMode()
{
    m_delegate->setTiles(m_mode == Tiles);
    // An empty item size, which the details mode keeps; the list modes set their own below.
    m_delegate->setItemSize(QSize());
    if (m_mode == Details) {
        m_details->setIconSize(QSize(kSmallIconSize, kSmallIconSize));
        attachView(m_details);
        applyColumnDefaults();
        return;
    }
    m_list->setIconSize(QSize(m_iconSize, m_iconSize));
    const int line = fontMetrics().height();
    switch (m_mode) {
    case List:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::TopToBottom);
        m_list->setWrapping(true);
        m_list->setWordWrap(false);
        // Example: icon 16 and a 17-pixel line give a 240 by 21 cell, and the delegate draws items
        // 236 by 21.
        m_list->setGridSize(QSize(kListColumnWidth, qMax(line, m_iconSize) + 4));
        m_delegate->setItemSize(m_list->gridSize() - QSize(4, 0));
        break;
    case SmallIcons:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setWrapping(true);
        m_list->setWordWrap(false);
        m_list->setGridSize(QSize(kSmallIconsCellWidth, qMax(line, m_iconSize) + 4));
        m_delegate->setItemSize(m_list->gridSize() - QSize(4, 0));
        break;
    case Tiles:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setWrapping(true);
        m_list->setWordWrap(false);
        // Example: icon 48 and a 17-pixel line give max(51, 48) + 12 = 63, a 260 by 63 cell, with
        // items 256 by 59.
        m_list->setGridSize(QSize(kTileWidth, qMax(3 * line, m_iconSize) + 12));
        m_delegate->setItemSize(m_list->gridSize() - QSize(4, 4));
        break;
    case Icons:
    case Thumbnails:
    default:
        m_list->setViewMode(QListView::IconMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setWrapping(true);
        m_list->setWordWrap(true);
        // Example: icon 32 and a 17-pixel line give max(56, 96) = 96 wide and 32 + 34 + 16 = 82
        // high; a 256 thumbnail gives 280 by 306.
        m_list->setGridSize(QSize(qMax(m_iconSize + 24, 96), m_iconSize + 2 * line + 16));
        // Uniform item sizes would otherwise take the first item's one line of text for all.
        m_delegate->setItemSize(m_list->gridSize() - QSize(4, 4));
        break;
    }
    // Settings shared by every list mode, applied after each switch.
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSpacing(0);
    m_list->setDragEnabled(false);
    attachView(m_list);
    updateThumbnails();
}

void FolderView::setViewMode(int mode, int iconSize)
{
    // Example: Thumbnails with 300 is bounded to 256, with 0 it takes 48; Icons with 0 takes 32;
    // the other modes ignore `iconSize`.
    int size = iconSize;
    switch (mode) {
    case Details:
    case List:
    case SmallIcons:
        size = kSmallIconSize;
        break;
    case Icons:
        size = iconSize > 0 ? iconSize : kIconsSize;
        break;
    case Thumbnails:
        size = iconSize > 0 ? qBound(kMediumIconSize, iconSize, kExtraLargeIconSize) : kMediumIconSize;
        break;
    case Tiles:
        size = kTileIconSize;
        break;
    default:
        // An unknown stored mode (FS1 from another version): the default.
        mode = Details;
        size = kSmallIconSize;
        break;
    }
    if (isRenaming())
        m_delegate->cancelEdit();
    // The early return also needs the shown view to hold the proxy, so a view that lost its model
    // is attached again even with nothing changed.
    if (mode == m_mode && size == m_iconSize && currentView()->model() == m_proxy)
        return;
    // Leaving details mode keeps the column widths and order for later.
    if (m_mode == Details)
        saveColumnState();
    m_mode = mode;
    m_iconSize = size;
    applyMode();
    Q_EMIT viewModeChanged(m_mode, m_iconSize);
}

bool FolderView::execCommand(int command)
{
    switch (command) {
    case CmdDetails:
    case CmdDetailsVista:
        setViewMode(Details);
        return true;
    case CmdList:
    case CmdListVista:
        setViewMode(List);
        return true;
    case CmdSmallIcons:
    case CmdSmall:
        setViewMode(SmallIcons);
        return true;
    case CmdLargeIcons:
        setViewMode(Icons, kIconsSize);
        return true;
    case CmdTilesVista:
        setViewMode(Tiles);
        return true;
    // Steps Details to Icons, Icons (and Thumbnails, Tiles) to SmallIcons, SmallIcons to List,
    // List to Details.
    case CmdTiles:
        // The shell's own views button steps through the modes.
        switch (m_mode) {
        case Details: setViewMode(Icons, kIconsSize); break;
        case SmallIcons: setViewMode(List); break;
        case List: setViewMode(Details); break;
        default: setViewMode(SmallIcons); break;
        }
        return true;
    case CmdThumbnailsXP:
    case CmdThumbnailsOld:
    case CmdMedium:
        setViewMode(Thumbnails, kMediumIconSize);
        return true;
    case CmdLarge:
        setViewMode(Thumbnails, kLargeIconSize);
        return true;
    case CmdExtraLarge:
        setViewMode(Thumbnails, kExtraLargeIconSize);
        return true;
    case CmdSelectAll:
        selectAll();
        return true;
    case CmdInvertSelection:
        invertSelection();
        return true;
    case CmdRefresh:
        return refresh();
    default:
        // Any other command is left to execEditCommand.
        return execEditCommand(command);
    }
}

QAbstractItemView *FolderView::currentView() const
{
    return m_mode == Details ? static_cast<QAbstractItemView *>(m_details) : m_list;
}

QHeaderView *FolderView::header() const
{
    return m_details->header();
}

void FolderView::updateThumbnails()
{
    if (!m_thumbnails)
        return;
    // Thumbnails are loaded only in Thumbnails, Icons and Tiles modes, and only for file-system
    // folders or the Desktop; otherwise the loader is turned off.
    const bool wanted = (m_mode == Thumbnails || m_mode == Icons || m_mode == Tiles) && folder()
        && (folder()->isFileSystem() || folder()->kind() == FolderKind::Desktop);
    if (!wanted) {
        m_thumbnails->setActive(false);
        return;
    }
    m_thumbnails->setActive(true);
    // The visible rows first, so a big folder starts with what the user sees.
    QAbstractItemView *view = currentView();
    const int rows = m_proxy->rowCount();
    if (rows == 0)
        return;
    // The row at the view's top left is where loading starts; with none found, row 0.
    const QModelIndex top = view->indexAt(QPoint(4, 4));
    const int first = top.isValid() ? top.row() : 0;
    QList<QByteArray> paths;
    // At most 200 paths per request; the scan stops at the first row outside the viewport, but not
    // within the first 8 rows after the top one. Folders get no thumbnail.
    for (int row = first; row < rows && paths.size() < 200; ++row) {
        const QModelIndex index = m_proxy->index(row, 0);
        if (!view->viewport()->rect().intersects(view->visualRect(index)) && row > first + 8)
            break;
        const ShellItemData &item = m_proxy->itemAt(row);
        if (!item.sortsAsFolder())
            paths << folder()->childNativePath(item);
    }
    // The request is made even when no file was found, at the current icon size.
    m_thumbnails->request(paths, m_iconSize);
}

} // namespace korv
