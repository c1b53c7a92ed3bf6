#pragma once

#include "companion/folderview/columnset.h"
#include "companion/folderview/folderproxy.h"
#include "companion/shell/dataobject.h"
#include "companion/shell/notifyhub.h"
#include "companion/shell/shellfolder.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractItemDelegate;
class QAbstractItemView;
class QHeaderView;
class QItemSelectionModel;
class QListView;
class QFont;
class QIcon;
class QMenu;
class QMimeData;
class QPixmap;
class QStackedWidget;
class QTimer;
class QTreeView;

namespace korv {

class FolderItemDelegate;
class FolderModel;
class IconCache;
class ThumbnailLoader;

// The view of one folder that a panel shows: the details view (a QTreeView) and the list and icon
// views (a QListView) over one model, one sort/filter proxy and one selection model. One view
// serves every folder a panel visits: binding a new folder keeps the view, its mode and columns.
class FolderView : public QWidget
{
    Q_OBJECT

public:
    // View modes by the shell's numbers, which the stored folder settings (FS1/FS2) keep.
    enum ViewMode { Icons = 1, SmallIcons = 2, List = 3, Details = 4, Thumbnails = 5, Tiles = 6 };
    // Icon sizes of the modes; Thumbnails takes medium, large or extra large.
    static constexpr int kSmallIconSize = 16;
    static constexpr int kIconsSize = 32;
    static constexpr int kMediumIconSize = 48;
    static constexpr int kLargeIconSize = 96;
    static constexpr int kExtraLargeIconSize = 256;
    static constexpr int kTileIconSize = 48;

    // The shell view's own commands this view carries out (execCommand).
    enum Command {
        CmdLargeIcons = 28713, CmdSmallIcons = 28714, CmdList = 28715, CmdDetails = 28716,
        CmdThumbnailsXP = 28717, CmdTiles = 28718, CmdThumbnailsOld = 28721,
        CmdDetailsVista = 28747, CmdTilesVista = 28748, CmdExtraLarge = 28749, CmdMedium = 28750,
        CmdLarge = 28751, CmdSmall = 28752, CmdListVista = 28753,
        CmdDelete = 0x7011, CmdProperties = 0x7013, CmdCut = 0x7018, CmdCopy = 0x7019, CmdPaste = 0x701A,
        CmdSelectAll = 0x7021, CmdInvertSelection = 0x7022, CmdRefresh = 0x7100,
    };

    // Extended list styles (the shell's values), set with ModifyLVStyleEx.
    enum ListStyle : quint32 {
        StyleGridLines = 0x1, StyleTrackSelect = 0x8, StyleFullRowSelect = 0x20, StyleOneClickActivate = 0x40,
        StyleInfoTip = 0x400, StyleUnderlineHot = 0x800, StyleUnderlineCold = 0x1000,
    };

    // SelectItem flags (the shell's values).
    enum SelectFlag : quint32 {
        SelectDeselect = 0x0, SelectSelect = 0x1, SelectEdit = 0x3, SelectDeselectOthers = 0x4,
        SelectEnsureVisible = 0x8, SelectFocused = 0x10,
    };

    explicit FolderView(QWidget *parent = nullptr);
    ~FolderView() override;

    // --- Folder ---------------------------------------------------------------------------
    // Shows `folder` at once: the old items go, the new ones arrive from a lister thread. Binding
    // checks the folder first (iShellFolder::BindToAbs); a null folder fails, keeping the old one.
    bool bind(ShellFolderPtr folder, QString *error = nullptr);
    // Binds an absolute list; false (with a message in `error`) leaves the old folder shown.
    bool bindPidl(const PIDL &pidl, QString *error = nullptr);
    const ShellFolderPtr &folder() const;
    PIDL currentFolder() const;
    // Lists the folder again, merging the result (selection and focus stay). False when the folder
    // is gone, which the caller handles (the panel goes to the root of the volume).
    bool refresh();
    bool isListing() const;
    // Change notices for the shown folder come from this hub (set once by the owner).
    void setNotifyHub(NotifyHub *hub);
    NotifyHub *notifyHub() const { return m_hub; }

    // --- Modes ----------------------------------------------------------------------------
    void setViewMode(int mode, int iconSize = 0);
    int viewMode() const { return m_mode; }
    int iconSize() const { return m_iconSize; }
    // A command of the shell view (view modes, edit commands); false when it is not one of them.
    bool execCommand(int command);
    // Cut, copy, paste, delete (to the Trash unless `shift`), properties.
    bool execEditCommand(int command, bool shift = false);
    // The same on given objects of a folder, which need not be the one shown (a folder tree's).
    bool execEditCommandOn(const ShellFolderPtr &folder, const ShellDataObject &selection, int command,
                           bool shift = false);
    // A link to each selected item beside it, under a name that is free ("Link to NAME").
    bool createLinks();
    bool createLinksIn(const ShellFolderPtr &folder, const ShellDataObject &selection);

    // --- Columns (details) ----------------------------------------------------------------
    ColumnSet storeColumnSet() const;
    // Applies a stored set to a file-system folder in details view; false otherwise.
    bool restoreColumnSet(const ColumnSet &set);
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);

    // --- Selection -------------------------------------------------------------------------
    // Kind 1: the selected items, kind 2: all items; in the order shown.
    ShellDataObject itemDataObject(int kind) const;
    int selectedCount() const;
    int itemCount() const;
    QString focusedItemName() const;
    std::optional<ShellItem> focusedItem() const;
    std::optional<ShellItem> firstSelected() const;
    // Moves the focus to the first selected item (in the order shown) and scrolls to it; the
    // selection stays as it is. False when nothing is selected.
    bool focusFirstSelected();
    // Clears the selection, selects and focuses the item named `name` (the exact name first,
    // then ignoring case) and scrolls to it.
    bool selectByName(const QString &name);
    // The same for a raw name (exact bytes, so a name that is not UTF-8 is found too); a name
    // not in the list as such is looked for as selectByName would.
    bool selectByNativeName(const QByteArray &name);
    // Selects or deselects that item only.
    bool markItemByName(bool select, const QString &name);
    // Selects the items with these raw names (exact bytes) in one pass over the list, and scrolls
    // the first selected row into view. Returns how many were selected; names not in the list (a
    // filter or the hidden-files option left them out) go to `missing`.
    int selectNames(const QList<QByteArray> &names, QList<QByteArray> *missing = nullptr);
    // SelectItem with the shell's flags on the item named `name`.
    bool selectItem(const QString &name, quint32 flags);
    // Selects or deselects every item whose name matches the masks (files, folders or both);
    // returns how many matched.
    int selectByMask(const QString &masks, bool select, bool files, bool folders);
    void selectAll();
    // Nothing stays selected; the focus stays where it is.
    void clearSelection();
    // The focus goes away as well.
    void unFocus();
    void invertSelection();
    bool selectFirstItem();
    bool selectLastItem();
    // The next or previous item in the order shown, focused and alone selected.
    bool selectNextItem(bool forward);
    // Row of the item in that direction, or -1 when there is none.
    int canSelectNextItem(bool forward) const;
    // The item shown in `row` (as canSelectNextItem counts rows); nothing outside the list.
    std::optional<ShellItem> itemAtRow(int row) const;
    // The first unselected item after the selection (else the last one before it); empty if none.
    QString nextUnselectedItem() const;
    // Focuses and selects the item, at once or when the listing under way brings it. The name
    // lasts until that listing is complete or another folder is bound; not found, the first item
    // is selected instead.
    void setItemToFocus(const QString &name);
    QString itemToFocus() const { return m_itemToFocus; }
    void ensureFocusVisible();

    // --- Rename ----------------------------------------------------------------------------
    // Starts the in-place rename of the focused item (F2).
    bool beginRename();
    bool isRenaming() const;
    // A click on the selected item starts a rename when allowed (Panels option).
    void setQuickRenameAllowed(bool allowed);
    // Tab while renaming: commits and goes on to the next item.
    void onQuickEditTabKey(bool backwards = false);
    // Renames the item in the shown folder; returns an empty text or the message of the refusal.
    // Never replaces an existing object.
    QString renameItem(const ShellItem &item, const QString &newName);

    // --- List styles -----------------------------------------------------------------------
    // Removes and adds extended list styles (the Panels options: grid lines, full-row selection,
    // single-click activation, hover selection, underlined items, info tips).
    void ModifyLVStyleEx(quint32 remove, quint32 add);
    quint32 listStyles() const { return m_listStyles; }

    // --- Filter, menu ----------------------------------------------------------------------
    FolderProxy &proxy() { return *m_proxy; }
    FolderModel &model() { return *m_model; }
    void setShowHidden(bool show);
    void setIncludeFilter(FolderProxy::IncludeFilter filter);
    // The host may veto the context menu (policy "DisableShellCxtMenu").
    void setContextMenuVeto(std::function<bool()> veto) { m_menuVeto = std::move(veto); }
    // The host adds its own items to the menu of the folder's background (nothing selected).
    void setBackgroundMenuHook(std::function<void(QMenu &)> hook) { m_backgroundMenuHook = std::move(hook); }

    QAbstractItemView *currentView() const;
    QTreeView *detailsView() const { return m_details; }
    QListView *listView() const { return m_list; }
    QHeaderView *header() const;
    QItemSelectionModel *selectionModel() const { return m_selection; }
    IconCache &icons() const { return *m_icons; }

    // Opens the selection: a folder (or a link to one) is navigated to, anything else launched.
    void openSelection();
    // Context menu of the selection at a point of this widget (global when `global`).
    void showContextMenu(const QPoint &globalPos);

    // What the item menu's entries that depend on where it is shown do; an entry whose hook is
    // empty is left out (the background's items come only when nothing is selected).
    struct ItemMenuHooks
    {
        std::function<void()> open;
        std::function<void()> rename;
        std::function<void()> refresh;
        std::function<void(QMenu &)> background;
    };
    // The item menu of `selection` in `folder` shown for another widget (the panel's folder tree):
    // the list's own menu with its commands, the host's engine doing the file work. False when
    // the menu is vetoed or there is no folder.
    bool showItemMenu(const ShellFolderPtr &folder, const ShellDataObject &selection, const QPoint &globalPos,
                      const ItemMenuHooks &hooks);
    // The menu itself; the caller owns it.
    QMenu *buildItemMenu(const ShellFolderPtr &folder, const ShellDataObject &selection, const ItemMenuHooks &hooks);

    // Test seam: runs a drag the list starts (its data, picture, hot spot and button) instead of
    // the system's drag loop. The runner owns the data.
    using DragRunner = std::function<void(QMimeData *data, const QPixmap &image, const QPoint &hotSpot, Qt::MouseButton button)>;
    void setDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }

Q_SIGNALS:
    void listingComplete();
    void listingFailed(const QString &message);
    // The shown folder disappeared (deleted, volume gone) or was renamed (to `newFolder`).
    void folderGone();
    void folderMoved(const korv::PIDL &newFolder);
    // Double click on empty space; the back and forward mouse buttons (1, 2).
    void emptySpaceDoubleClicked();
    void extraButtonClicked(int which);
    // The user asked to open a folder: the host navigates (keeping its history).
    void navigateRequested(const PIDL &folder);
    // Double click, Enter: the host decides (command 110); unconnected, the view opens itself.
    void activated();
    void selectionChanged();
    void currentChanged();
    void renameStarted();
    void renameFinished();
    void viewModeChanged(int mode, int iconSize);
    // File operations the view does not carry out itself (the host's engine does).
    void pasteRequested(const ClipboardFiles &files, const PIDL &destination);
    void deleteRequested(const ShellDataObject &items, bool toTrash);
    void propertiesRequested(const ShellDataObject &items);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class FolderItemDelegate;
    void attachView(QAbstractItemView *view);
    void applyMode();
    void applyColumnDefaults();
    void saveColumnState();
    void onHeaderClicked(int section);
    void showHeaderMenu(const QPoint &pos);
    void onListingComplete();
    void onRowsArrived();
    bool applyItemToFocus();
    void itemToFocusMissed();
    int rowOfName(const QString &name) const;
    void focusRow(int row, bool clearOthers);
    QList<int> selectedRows() const;
    void onFolderChanged(const QByteArray &path, const FolderNotices &notices);
    void onFolderMoved(const QByteArray &oldPath, const QByteArray &newPath);
    void onFolderGone(const QByteArray &path);
    void watch(bool on);
    QList<QByteArray> watchedPaths() const;
    void onActivated();
    void updateThumbnails();
    // After a change made in `folder` by this view's commands: the list reads it again if it is
    // the one shown.
    void reloadIfShown(const ShellFolderPtr &folder);
    bool dragFilter(QAbstractItemView *view, QEvent *event);
    void startItemDrag(QAbstractItemView *view, Qt::MouseButton button);

    FolderModel *m_model;
    FolderProxy *m_proxy;
    QItemSelectionModel *m_selection;
    QStackedWidget *m_stack;
    QTreeView *m_details;
    QListView *m_list;
    FolderItemDelegate *m_delegate;
    QAbstractItemDelegate *m_spareDelegate;
    std::unique_ptr<IconCache> m_icons;
    ThumbnailLoader *m_thumbnails = nullptr;
    QPointer<NotifyHub> m_hub;
    int m_mode = Details;
    int m_iconSize = kSmallIconSize;
    QString m_itemToFocus;
    bool m_quickRename = true;
    std::function<bool()> m_menuVeto;
    std::function<void(QMenu &)> m_backgroundMenuHook;
    // Details columns per kind of folder: hidden columns and widths by property id, and the order.
    struct ColumnState
    {
        QHash<quint32, int> widths;
        QHash<quint32, bool> hidden;
        QList<quint32> order;
    };
    QHash<int, ColumnState> m_columnState;
    int m_columnStateKind = -1;
    QList<FolderProxy::SortKey> m_sortByPid; // column = property id, so sorting survives a change of columns
    QList<QByteArray> m_watched;
    quint32 m_listStyles = StyleFullRowSelect;
    QTimer *m_hoverTimer = nullptr;
    QPersistentModelIndex m_hoverIndex;
    bool m_watchedByKernel = true;
    QPoint m_pressPos;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    Qt::MouseButton m_dragEndButton = Qt::NoButton;
    QPoint m_dragPress;
    bool m_menuDeferred = false;
    QPoint m_menuAt;
    DragRunner m_dragRunner;
};

// The picture of a drag: a 16-pixel icon and a text beside it, on a transparent ground.
QPixmap makeDragImage(const QIcon &icon, const QString &text, const QFont &font);
// The picture of a drag of several objects: an icon and "N objects".
QPixmap makeObjectsDragImage(int count, const QFont &font);

} // namespace korv
