#pragma once

#include "companion/shell/shellfolder.h"

#include <QList>

class QMimeData;

namespace korv {

// Items of one folder handed out by a view: the selection (kind 1) or all items (kind 2), in the
// order shown. Holds the shared records, so it stays valid whatever the view does next.
class ShellDataObject
{
public:
    ShellDataObject() = default;
    ShellDataObject(ShellFolderPtr folder, QList<ShellItem> items) : m_folder(std::move(folder)), m_items(std::move(items)) {}

    const ShellFolderPtr &folder() const { return m_folder; }
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const ShellItem &at(int i) const { return m_items.at(i); }
    const QList<ShellItem> &items() const { return m_items; }

    // The absolute list of each item (the folder with the item appended).
    std::optional<PIDL> absolute(int i) const;
    QList<PIDL> absoluteItems() const;
    // Paths of the items that have one (file-system objects, objects in the Trash).
    QList<QByteArray> nativePaths() const;
    // Existing files and folders among the items (as the shell's data objects count them).
    int fileCount() const;
    int folderCount() const;

private:
    ShellFolderPtr m_folder;
    QList<ShellItem> m_items;
};

// The clipboard and drag formats that other file managers read and write: "text/uri-list",
// "x-special/gnome-copied-files" (with "copy" or "cut"), "application/x-kde-cutselection" and
// a plain-text list of the paths.
QMimeData *makeFilesMimeData(const QList<QByteArray> &paths, bool cut);

struct ClipboardFiles
{
    QList<QByteArray> paths;
    bool cut = false;
};
// The local files in `mime`. Only "file:" URLs of this machine are taken; anything else (other
// schemes, other hosts, relative or malformed entries) is left out.
ClipboardFiles readFilesMimeData(const QMimeData *mime);

// A path as a "file://" URL, every byte outside the unreserved set percent-encoded, so names that
// are not UTF-8 travel unchanged.
QByteArray fileUrlOf(const QByteArray &nativePath);
// The path of a "file:" URL of this machine; empty when it is not one.
QByteArray pathOfFileUrl(const QByteArray &url);

} // namespace korv
