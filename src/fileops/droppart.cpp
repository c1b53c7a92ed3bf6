/*
 * Handles drops of files onto a panel's details view and list view. The event filter sits on both
 * viewports. While a drag moves, it builds DropFacts for the row under the cursor and accepts or
 * refuses by the effect those facts allow. On the drop it copies the paths out, settles the
 * command (asking through a menu when the options call for it) and queues Perform. The work then
 * runs after the drag has ended, and m_pending refuses further drops until it starts. Perform
 * moves objects into the Trash, makes links itself, or hands a move or copy to FileOpPanelPart as
 * a paste.
 */
#include "fileops/droppart.h"

#include "companion/fileop/fileop.h"
#include "companion/msgbox.h"
#include "companion/shell/attributes.h"
#include "companion/shell/dataobject.h"
#include "companion/shell/links.h"
#include "companion/shell/notifyhub.h"
#include "companion/shell/trashstore.h"
#include "companion/strings.h"
#include "companion/visiblename.h"
#include "fileops/fileoppanelpart.h"
#include "fileops/fileops.h"
#include "fileops/strids.h"
#include "mainframe/appservices.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QDropEvent>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QStandardPaths>
#include <QTreeView>

#include <memory>

#include <sys/stat.h>

namespace korv {

namespace {

bool statOf(const QByteArray &path, struct stat *st)
{
    return !path.isEmpty() && ::stat(path.constData(), st) == 0;
}

QByteArray joinedPath(const QByteArray &folder, const QByteArray &name)
{
    // No doubled slash: "/" with "x" gives "/x", and "/a" with "x" gives "/a/x".
    return folder.endsWith('/') ? QByteArray(folder + name) : QByteArray(folder + '/' + name);
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // "/a/b" gives "/a". Both "/a" (slash at index 0) and a path with no slash give "/".
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

QMenu *BuildDropMenu(QWidget *parent, const QList<int> &commands, const QString &objectText)
{
    auto *menu = new QMenu(parent);
    // A '&' in a name is a character, not a mnemonic.
    const QString object = QString(objectText).replace(QLatin1Char('&'), QStringLiteral("&&"));
    for (int command : commands) {
        QAction *a = menu->addAction(ResStr(command).replace(QLatin1String("%s"), object));
        a->setData(command);
        // The first command is the default action, which DropMenuCommands puts first.
        if (command == commands.first())
            menu->setDefaultAction(a);
    }
    menu->addSeparator();
    // Cancel is always added last, after a separator, whatever the list holds.
    menu->addAction(ResStr(DropCancel))->setData(int(DropCancel));
    return menu;
}

DropPart::DropPart(ViewFrame &panel, FileOps &ops)
    : PanelPart(panel)
    , m_ops(&ops)
{
    // Both views and their viewports accept drops. The filter goes on the viewports because the
    // viewports receive the drag events.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(panel.View().detailsView()),
                                    static_cast<QAbstractItemView *>(panel.View().listView())}) {
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
    }
}

QAbstractItemView *DropPart::viewOf(QObject *viewport) const
{
    FolderView &view = Panel().View();
    if (viewport == view.detailsView()->viewport())
        return view.detailsView();
    if (viewport == view.listView()->viewport())
        return view.listView();
    return nullptr;
}

QByteArray DropPart::panelDestination() const
{
    const ViewFrame &panel = Panel();
    // The Desktop takes drops into the desktop folder.
    if (panel.CurrentFolder().isDesktop())
        return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    return panel.CurrentFolder().toNativePath();
}

// Gathers what decides a drop. The destination starts as the panel's folder, becomes a folder row
// under the cursor in mode 0, and becomes the home trash path when the Trash is shown. The result
// is written to `destination`.
DropFacts DropPart::Facts(QAbstractItemView *view, const QPoint &pos, const ClipboardFiles &files, QObject *source,
                          bool rightButton, QByteArray *destination) const
{
    ViewFrame &panel = Panel();
    const AppOpts &opts = panel.App().Opts();
    DropFacts f;
    f.mode = int(opts.opts2().Num(AppOpts2::DragAndDrop));
    if (f.mode == 2 && !panel.IsFileSystem() && !panel.CurrentFolder().isDesktop())
        f.mode = 0; // the alternative protocol serves file-system folders only
    f.moveAcrossFileSystems = opts.opts3().IsOn(AppOpts3::DropMovesAcrossDrives);
    f.leftMenu = opts.opts3().IsOn(AppOpts3::DropMenuOnLeftDrop);
    f.rightMenu = !opts.opts3().IsOn(AppOpts3::NoDropMenuOnRightDrop);
    f.rightButton = rightButton;
    f.count = int(files.paths.size());
    // The drag counts as coming from this list when its source is either of this panel's two
    // views.
    f.sameList = source && (source == panel.View().detailsView() || source == panel.View().listView());
    *destination = panelDestination();
    if (f.mode == 0 && view) {
        const QModelIndex at = view->indexAt(pos);
        const ShellFolderPtr &folder = panel.View().folder();
        if (at.isValid() && folder) {
            // The row under the cursor, when it is a folder, takes the drop. Rows are in the
            // order shown, as the view's list of all items is.
            const ShellDataObject all = panel.View().itemDataObject(2);
            const int row = at.row();
            // A row outside the item list, or one that is not a folder, leaves the destination as
            // the panel's own folder.
            if (row >= 0 && row < all.count() && all.at(row)->isFolder()) {
                const QByteArray path = folder->childNativePath(*all.at(row));
                if (!path.isEmpty()) {
                    *destination = path;
                    f.ontoFolderRow = true;
                }
            }
        }
    }
    const ShellFolderPtr &shown = panel.View().folder();
    // This check comes after the row lookup, so in the Trash it overrides any folder row found
    // above.
    if (shown && shown->kind() == FolderKind::Trash) {
        // The Trash has no path of its own to drop into (nor do the rows in it take drops); the
        // objects go to the trash of their own volume, which the engine picks.
        f.intoTrash = true;
        f.ontoFolderRow = false;
        *destination = TrashStore::homeTrashPath();
    }
    struct stat target, from;
    // Only the first object's parent is compared, by device and inode. Dragging "/a/x" onto "/a"
    // sets sameFolder. When a stat fails, the defaults remain: not the same folder, and the same
    // file system.
    if (!files.paths.isEmpty() && statOf(*destination, &target) && statOf(parentOf(files.paths.first()), &from)) {
        f.sameFolder = target.st_dev == from.st_dev && target.st_ino == from.st_ino;
        f.sameFileSystem = target.st_dev == from.st_dev;
    }
    // A zero count makes AllowedDropEffect refuse the drop when no destination was found.
    if (destination->isEmpty())
        f.count = 0;
    return f;
}

bool DropPart::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop && type != QEvent::DragLeave)
        return QObject::eventFilter(watched, event);
    QAbstractItemView *view = viewOf(watched);
    if (!view)
        return QObject::eventFilter(watched, event);
    // Returning true keeps the drag-leave event from reaching the view itself.
    if (type == QEvent::DragLeave)
        return true;
    auto *drop = static_cast<QDropEvent *>(event);
    if (type == QEvent::Drop)
        return handleDrop(view, drop);
    // The button is known while it is held, for drags this program started.
    if (drop->source())
        m_rightButton = drop->buttons() & Qt::RightButton;
    const ClipboardFiles files = readFilesMimeData(drop->mimeData());
    QByteArray destination;
    const DropFacts f = Facts(view, drop->position().toPoint(), files, drop->source(), m_rightButton, &destination);
    const Qt::DropAction effect = DropEffect(f, AllowedDropEffect(f), drop->modifiers());
    // While an earlier drop is still queued, every new drag is refused.
    if (effect == Qt::IgnoreAction || m_pending) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(effect);
    drop->accept();
    return true;
}

bool DropPart::handleDrop(QAbstractItemView *view, QDropEvent *event)
{
    // The drop starts out ignored, so every early return below leaves it refused.
    event->ignore();
    if (m_pending)
        return true;
    // The data is copied out at once: the drag's data object is gone once the drag has ended.
    const ClipboardFiles files = readFilesMimeData(event->mimeData());
    QByteArray destination;
    const DropFacts f = Facts(view, event->position().toPoint(), files, event->source(), m_rightButton, &destination);
    const Qt::DropAction effect = DropEffect(f, AllowedDropEffect(f), event->modifiers());
    int command = DropCommandOf(effect);
    if (command != DropCancel && DropShowsMenu(f))
        command = askMenu(command, files.paths);
    // A menu closed without a choice returns 0 and is treated like Cancel.
    if (command == 0 || command == DropCancel)
        return true;
    // The panel that took the drop becomes the active one before the work starts.
    if (CMainFrame *frame = Panel().MainFrame())
        frame->SetActivePanel(&Panel(), true, true);
    event->setDropAction(effect == Qt::IgnoreAction ? Qt::CopyAction : effect);
    event->accept();
    m_pending = true;
    // Carried out once the drag has ended, so no file work runs inside the drag's loop.
    QMetaObject::invokeMethod(this, [this, command, paths = files.paths, destination] {
        m_pending = false;
        Perform(command, paths, destination);
    }, Qt::QueuedConnection);
    return true;
}

int DropPart::askMenu(int defaultCommand, const QList<QByteArray> &paths)
{
    // One object is named by its last path component. For more, the count replaces "%d" in
    // IDS_FILEOP_OBJECTS, giving 3 for three paths.
    const QString object = paths.size() == 1 ? VisibleName(QFile::decodeName(paths.first().mid(paths.first().lastIndexOf('/') + 1)))
                                             : ResStr(IDS_FILEOP_OBJECTS).replace(QLatin1String("%d"), QString::number(paths.size()));
    const QList<int> commands = DropMenuCommands(defaultCommand, int(paths.size()));
    // m_chooser, when set, replaces the menu and returns the command picked.
    if (m_chooser)
        return m_chooser(commands, object);
    std::unique_ptr<QMenu> menu(BuildDropMenu(&Panel(), commands, object));
    const QAction *chosen = menu->exec(QCursor::pos());
    return chosen ? chosen->data().toInt() : 0;
}

void DropPart::Perform(int command, const QList<QByteArray> &paths, const QByteArray &destination)
{
    FileOps *ops = m_ops;
    ViewFrame &panel = Panel();
    // With no FileOps or no paths, nothing happens.
    if (!ops || paths.isEmpty())
        return;
    // On the Trash panel the command is not used: every drop becomes a delete request for the
    // objects.
    if (panel.View().folder() && panel.View().folder()->kind() == FolderKind::Trash) {
        // The Trash takes what is dropped on it: the objects go to it.
        FileOpData request;
        request.operation = FileOp::Delete;
        request.verb = FileOpVerb(cmd::FileDelete);
        QList<PIDL> items;
        for (const QByteArray &path : paths) {
            if (const std::optional<PIDL> p = PIDL::fromNativePath(path))
                items.append(*p);
        }
        // Paths that give no PIDL are skipped. If none are left, nothing is run.
        if (request.items.Init(items) == 0)
            return;
        // The panel is refreshed whether or not the operation reported an error.
        if (FileOp_DoWork(request, ops->MainFrame(), ops->Env()) == 0 || request.error != FileOpErr::None)
            FileOps::ReportError(&panel, request, QString());
        panel.RefreshView(false);
        return;
    }
    const std::optional<PIDL> dest = PIDL::fromNativePath(destination);
    if (!dest)
        return;
    if (command == DropLink) {
        // A link never replaces anything: the object's own name while it is free, else the next
        // free "Link to" name.
        QString last;
        for (const QByteArray &object : paths) {
            const QByteArray name = object.mid(object.lastIndexOf('/') + 1);
            int error = 0;
            // Each link is made under the object's own name while that name is free. Otherwise the
            // naming rule picks the next free "Link to" name.
            const QByteArray made = createLinkIn(destination, object, name, LinkNaming::ObjectNameFirst, &error);
            if (made.isEmpty()) {
                MsgLastError(&panel, error, VisibleName(QFile::decodeName(name)));
                // The first failure stops the loop. Links already made stay in place.
                break;
            }
            last = QFile::decodeName(made);
            // A create notice is posted for each link made, under its full path in the
            // destination.
            if (NotifyHub *hub = panel.View().notifyHub()) {
                if (const std::optional<PIDL> link = PIDL::fromNativePath(joinedPath(destination, made)))
                    hub->post(Shcne::Create, *link);
            }
        }
        // The last link made gets the focus only when the destination is the folder the panel
        // shows.
        if (!last.isEmpty() && PIDL::CompareAbs(*dest, panel.CurrentFolder()) == 0)
            panel.View().setItemToFocus(last);
        return;
    }
    // Moves and copies go to the panel's FileOpPanelPart as a paste, with the move flag set for
    // DropMove. A panel without that part does nothing.
    if (FileOpPanelPart *engine = panel.FindPart<FileOpPanelPart>())
        engine->PasteRequested(ClipboardFiles{paths, command == DropMove}, *dest);
}

} // namespace korv
