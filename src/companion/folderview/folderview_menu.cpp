/*
 * Acts on the shown folder's items: opening them, running edit commands, and building their
 * context menu. openSelection navigates into folders, follows links to folders, and runs
 * everything else, gathering every error into one message. execEditCommandOn writes copy and cut
 * to the clipboard and handles Trash deletion through TrashStore. Paste, other deletions and
 * properties go to the owner's signals, and the command returns false when nothing is connected.
 * buildItemMenu shapes the menu from the folder kind and the selection, wiring each action back to
 * execEditCommandOn. showContextMenu and showItemMenu run that menu modally and delete it
 * afterwards.
 */
#include "companion/folderview/foldermodel.h"
#include "companion/folderview/folderview.h"
#include "companion/visiblename.h"
#include "companion/folderview/propertiesdialog.h"
#include "companion/msgbox.h"
#include "companion/shell/fsitems.h"
#include "companion/shell/icons.h"
#include "companion/shell/launch.h"
#include "companion/shell/links.h"
#include "companion/shell/mimebyname.h"
#include "companion/shell/mimeapps.h"
#include "companion/shell/namespace.h"
#include "companion/shell/trashstore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QMimeDatabase>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace korv {


void FolderView::openSelection()
{
    const ShellDataObject items = itemDataObject(1);
    const ShellFolderPtr &f = folder();
    if (items.isEmpty() || !f)
        return;
    const ShellItemData &first = *items.at(0);
    // In the Trash, opening always leads to the properties command.
    if (f->kind() == FolderKind::Trash) {
        // Objects in the Trash are not opened where they lie; their properties say what they are.
        execEditCommand(CmdProperties);
        return;
    }
    // A real folder is opened by navigating to its absolute id. Without one, nothing happens.
    if (first.isFolder() && !first.isLink()) {
        if (const std::optional<PIDL> child = items.absolute(0))
            Q_EMIT navigateRequested(*child);
        return;
    }
    if (first.isFolder() && first.isLink()) {
        // A link to a folder opens the folder it leads to.
        const QByteArray path = f->childNativePath(first);
        char resolved[PATH_MAX];
        // realpath follows every link in the chain. If it or the id lookup fails, the link falls
        // through and is run like a file.
        if (!path.isEmpty() && ::realpath(path.constData(), resolved)) {
            if (const std::optional<PIDL> target = PIDL::fromNativePath(QByteArray(resolved))) {
                Q_EMIT navigateRequested(*target);
                return;
            }
        }
    }
    // The wait cursor is restored before any message box, so the dialog does not show it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList errors;
    // Every selected item is run. An item with no native path gets a message instead, and all
    // errors are joined into one box.
    for (int i = 0; i < items.count(); ++i) {
        const QByteArray path = f->childNativePath(*items.at(i));
        const QString error = path.isEmpty() ? tr("'%1' cannot be opened.").arg(VisibleName(items.at(i)->displayName()))
                                             : RunPath(path, f->nativePath());
        if (!error.isEmpty())
            errors << error;
    }
    QApplication::restoreOverrideCursor();
    if (!errors.isEmpty())
        Msg(this, errors.join(QLatin1Char('\n')), MB_OK | MB_ICONERROR);
}

bool FolderView::execEditCommand(int command, bool shift)
{
    const ShellFolderPtr &f = folder();
    if (!f)
        return false;
    return execEditCommandOn(f, itemDataObject(1), command, shift);
}

// The model reloads only when f is the folder shown, compared by absolute id.
void FolderView::reloadIfShown(const ShellFolderPtr &f)
{
    if (f && folder() && PIDL::CompareAbs(f->pidl(), folder()->pidl()) == 0)
        m_model->reload();
}

bool FolderView::execEditCommandOn(const ShellFolderPtr &f, const ShellDataObject &selection, int command, bool shift)
{
    if (!f)
        return false;
    switch (command) {
    case CmdCopy:
    case CmdCut: {
        const QList<QByteArray> paths = selection.nativePaths();
        // Cutting is refused outside the file system. The second argument marks the clipboard data
        // as a cut.
        if (paths.isEmpty() || (command == CmdCut && !f->isFileSystem()))
            return false;
        QApplication::clipboard()->setMimeData(makeFilesMimeData(paths, command == CmdCut));
        return true;
    }
    case CmdPaste: {
        const ClipboardFiles files = readFilesMimeData(QApplication::clipboard()->mimeData());
        // Without clipboard files or a paste receiver the result is false, so Ctrl+V is left to
        // the view.
        if (files.paths.isEmpty() || !isSignalConnected(QMetaMethod::fromSignal(&FolderView::pasteRequested)))
            return false;
        PIDL destination = f->pidl();
        // Pasting onto one selected folder puts the objects into it.
        if (selection.count() == 1 && selection.at(0)->isFolder())
            destination = selection.absolute(0).value_or(destination);
        // The target must bind as a folder and have a path before the owner is asked to paste.
        if (!iShellFolder::BindToAbs(destination) || GetPathOf(destination).isEmpty())
            return false;
        Q_EMIT pasteRequested(files, destination);
        return true;
    }
    case CmdDelete: {
        if (selection.isEmpty())
            return false;
        if (f->kind() == FolderKind::Trash) {
            const QString question = selection.count() == 1
                ? tr("Do you want to delete '%1' for good?").arg(VisibleName(selection.at(0)->displayName()))
                : tr("Do you want to delete these %1 items for good?").arg(selection.count());
            // Declining still returns true, because the command was handled.
            if (Msg(this, question, MB_YESNO | MB_ICONWARNING) != IDYES)
                return true;
            QStringList errors;
            for (const ShellItem &item : selection.items()) {
                const std::optional<TrashEntry> entry = TrashStore::entryForId(item->name());
                // An item with no trash entry counts as ENOENT.
                const int e = entry ? TrashStore::erase(*entry) : ENOENT;
                if (e)
                    errors << tr("'%1' could not be deleted: %2").arg(VisibleName(item->displayName()), QString::fromLocal8Bit(::strerror(e)));
            }
            // The folder reloads even after partial failure, so erased items disappear.
            reloadIfShown(f);
            if (!errors.isEmpty())
                Msg(this, errors.join(QLatin1Char('\n')), MB_OK | MB_ICONERROR);
            return true;
        }
        if (!isSignalConnected(QMetaMethod::fromSignal(&FolderView::deleteRequested)))
            return false;
        // The flag is true for Move to Trash and false for Shift+Delete or the menu's Delete.
        Q_EMIT deleteRequested(selection, !shift);
        return true;
    }
    case CmdProperties: {
        if (isSignalConnected(QMetaMethod::fromSignal(&FolderView::propertiesRequested))) {
            Q_EMIT propertiesRequested(selection);
            return true;
        }
        // With nothing selected, the dialog shows the folder itself. WA_DeleteOnClose frees the
        // dialog when it closes.
        auto *dialog = new PropertiesDialog(selection.isEmpty() ? ShellDataObject(f, {}) : selection, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return true;
    }
    default:
        return false;
    }
}

bool FolderView::createLinks()
{
    return createLinksIn(folder(), itemDataObject(1));
}

bool FolderView::createLinksIn(const ShellFolderPtr &f, const ShellDataObject &selection)
{
    {
        if (!f || !f->isFileSystem() || selection.isEmpty())
            return false;
        // Links made elsewhere (beside a folder of the tree) reach this list by their notices.
        const bool shown = folder() && PIDL::CompareAbs(f->pidl(), folder()->pidl()) == 0;
        QStringList errors;
        QString lastName;
        for (const ShellItem &item : selection.items()) {
            int error = 0;
            // Each link is made in f's own directory from the item's name.
            const QByteArray made = createLinkIn(f->nativePath(), item->name(), item->name(), LinkNaming::LinkTo, &error);
            if (made.isEmpty()) {
                errors << tr("No link to '%1' could be made: %2").arg(VisibleName(item->displayName()), QString::fromLocal8Bit(::strerror(error)));
                continue;
            }
            lastName = QFile::decodeName(made);
            if (!shown)
                continue;
            // The new link is added to the model at once rather than waiting for a reload.
            if (std::optional<ShellItem> link = makeFileItemAt(f->nativePath(), made)) {
                ItemChanges changes;
                changes.upserted << *link;
                m_model->applyChanges(changes);
            }
        }
        // Focus goes to the last link that was made.
        if (!lastName.isEmpty() && shown)
            setItemToFocus(lastName);
        if (!errors.isEmpty())
            Msg(this, errors.join(QLatin1Char('\n')), MB_OK | MB_ICONERROR);
        return true;
    }
}

void FolderView::showContextMenu(const QPoint &globalPos)
{
    const ShellFolderPtr &f = folder();
    // m_menuVeto can suppress every menu this view would show.
    if (!f || (m_menuVeto && m_menuVeto()))
        return;
    if (isRenaming())
        return;
    // A right click on an item that is not selected selects it alone, as in every file manager.
    QAbstractItemView *view = currentView();
    const QModelIndex hit = view->indexAt(view->viewport()->mapFromGlobal(globalPos));
    if (hit.isValid() && !m_selection->isRowSelected(hit.row(), {}))
        focusRow(hit.row(), true);
    ItemMenuHooks hooks;
    hooks.open = [this] { onActivated(); };
    hooks.rename = [this] { beginRename(); };
    hooks.refresh = [this] { refresh(); };
    hooks.background = m_backgroundMenuHook;
    // unique_ptr deletes the menu once exec returns, together with its actions and their captured
    // selection.
    std::unique_ptr<QMenu> menu(buildItemMenu(f, itemDataObject(1), hooks));
    menu->exec(globalPos);
}

bool FolderView::showItemMenu(const ShellFolderPtr &f, const ShellDataObject &selection, const QPoint &globalPos,
                              const ItemMenuHooks &hooks)
{
    if (!f || (m_menuVeto && m_menuVeto()))
        return false;
    std::unique_ptr<QMenu> menu(buildItemMenu(f, selection, hooks));
    menu->exec(globalPos);
    return true;
}

// The caller owns the returned menu. Actions capture f and the selection by value, so they stay
// valid while the menu is open.
QMenu *FolderView::buildItemMenu(const ShellFolderPtr &f, const ShellDataObject &selection, const ItemMenuHooks &hooks)
{
    const bool trash = f->kind() == FolderKind::Trash;
    // The Desktop counts as file system for Open With, Copy and the delete items, but not for Cut,
    // Paste or Create Link.
    const bool fileSystem = f->isFileSystem() || f->kind() == FolderKind::Desktop;
    auto connected = [this](auto signal) -> bool { return isSignalConnected(QMetaMethod::fromSignal(signal)); };

    auto *menu = new QMenu(this);
    if (!selection.isEmpty()) {
        if (!trash) {
            if (hooks.open) {
                QAction *open = menu->addAction(tr("&Open"), this, hooks.open);
                QFont bold = open->font();
                bold.setBold(true);
                open->setFont(bold);
                menu->setDefaultAction(open);
            }
            const ShellItemData &first = *selection.at(0);
            // Open With lists only the apps for the first item's type, guessed from its file name.
            // An empty list leaves the submenu disabled, and each app gets every selected path.
            if (!first.isFolder() && fileSystem) {
                const QList<DesktopEntry> apps =
                    applicationsFor(mimeTypeOfFileName(first.displayName()).name());
                QMenu *with = menu->addMenu(tr("Open &With"));
                with->setEnabled(!apps.isEmpty());
                const QList<QByteArray> paths = selection.nativePaths();
                for (const DesktopEntry &app : apps) {
                    with->addAction(m_icons->named(app.icon()), app.name(), this, [this, app, paths, f] {
                        const QString error = RunDesktopEntry(app, paths, f->path());
                        if (!error.isEmpty())
                            Msg(this, error, MB_OK | MB_ICONERROR);
                    });
                }
            }
            menu->addSeparator();
        } else {
            // Restore reports a name already in place separately from other errors, then reloads
            // the folder if it is shown.
            menu->addAction(tr("&Restore"), this, [this, f, selection] {
                QStringList errors;
                for (const ShellItem &item : selection.items()) {
                    const std::optional<TrashEntry> entry = TrashStore::entryForId(item->name());
                    const int e = entry ? TrashStore::restore(*entry) : ENOENT;
                    if (e == EEXIST)
                        errors << tr("'%1' was not restored: an object of that name is already there.").arg(VisibleName(item->displayName()));
                    else if (e)
                        errors << tr("'%1' could not be restored: %2").arg(VisibleName(item->displayName()), QString::fromLocal8Bit(::strerror(e)));
                }
                reloadIfShown(f);
                if (!errors.isEmpty())
                    Msg(this, errors.join(QLatin1Char('\n')), MB_OK | MB_ICONERROR);
            });
            menu->addSeparator();
        }
        if (f->isFileSystem())
            menu->addAction(tr("Cu&t"), this, [this, f, selection] { execEditCommandOn(f, selection, CmdCut); });
        if (fileSystem || trash)
            menu->addAction(tr("&Copy"), this, [this, f, selection] { execEditCommandOn(f, selection, CmdCopy); });
    }
    if (f->isFileSystem()) {
        // Paste is enabled only when a receiver is connected and the clipboard holds files.
        QAction *paste = menu->addAction(tr("&Paste"), this, [this, f, selection] { execEditCommandOn(f, selection, CmdPaste); });
        paste->setEnabled(connected(&FolderView::pasteRequested)
                          && !readFilesMimeData(QApplication::clipboard()->mimeData()).paths.isEmpty());
    }
    if (!selection.isEmpty()) {
        menu->addSeparator();
        if (f->isFileSystem())
            menu->addAction(tr("Create &Link"), this, [this, f, selection] { createLinksIn(f, selection); });
        if (hooks.rename && selection.count() == 1 && selection.at(0)->has(Sfgao::CanRename))
            menu->addAction(tr("Rena&me"), this, hooks.rename);
        if (trash) {
            menu->addAction(tr("&Delete"), this, [this, f, selection] { execEditCommandOn(f, selection, CmdDelete); });
        } else if (f->isFileSystem() || f->kind() == FolderKind::Desktop) {
            // Both delete items are greyed out when nothing receives deleteRequested.
            QAction *toTrash = menu->addAction(tr("Move to T&rash"), this, [this, f, selection] { execEditCommandOn(f, selection, CmdDelete, false); });
            QAction *erase = menu->addAction(tr("&Delete\tShift+Del"), this, [this, f, selection] { execEditCommandOn(f, selection, CmdDelete, true); });
            toTrash->setEnabled(connected(&FolderView::deleteRequested));
            erase->setEnabled(connected(&FolderView::deleteRequested));
        }
        const QList<QByteArray> paths = selection.nativePaths();
        if (!paths.isEmpty()) {
            // Copy Path puts the decoded paths on the clipboard, one per line.
            menu->addAction(tr("Copy P&ath"), this, [paths] {
                QStringList shown;
                for (const QByteArray &p : paths)
                    shown << QFile::decodeName(p);
                QApplication::clipboard()->setText(shown.join(QLatin1Char('\n')));
            });
        }
    }
    if (trash) {
        menu->addSeparator();
        menu->addAction(tr("&Empty Trash"), this, [this, f] {
            if (Msg(this, tr("Do you want to delete every item in the Trash for good?"), MB_YESNO | MB_ICONWARNING) != IDYES)
                return;
            // Emptying reports at most one error code for the whole Trash.
            const int e = TrashStore::empty(TrashStore::trashDirs());
            reloadIfShown(f);
            if (e)
                Msg(this, tr("Not everything could be deleted: %1").arg(QString::fromLocal8Bit(::strerror(e))), MB_OK | MB_ICONERROR);
        });
    }
    // The background hook and Refresh appear only when nothing is selected.
    if (selection.isEmpty()) {
        if (hooks.background) {
            menu->addSeparator();
            hooks.background(*menu);
        }
        if (hooks.refresh)
            menu->addAction(tr("Re&fresh"), this, hooks.refresh);
    }
    menu->addSeparator();
    // Properties always ends the menu. With no selection it shows the folder itself.
    menu->addAction(tr("P&roperties"), this, [this, f, selection] { execEditCommandOn(f, selection, CmdProperties); });
    return menu;
}

} // namespace korv
