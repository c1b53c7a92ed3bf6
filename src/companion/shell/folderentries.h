#pragma once

#include <QByteArray>
#include <QFileIconProvider>
#include <QList>

#include <optional>

namespace korv {

// One name of a folder: whether it is a symbolic link, and whether it leads to a folder (links
// followed).
struct FolderEntry
{
    QByteArray name;
    bool link = false;
    bool folder = false;
};

// The names in `folder`, without "." and "..", in the order the file system gives them; nothing
// when the folder cannot be read. Kinds come from the directory entry or, for links and file
// systems that do not say, from stat(): no entry is ever opened, so a FIFO without a writer, a
// device or a kernel file that blocks on reading (/proc/kmsg) cannot hold the caller up. stat() of
// a link into a dead network mount can still wait: list off the user-interface thread.
std::optional<QList<FolderEntry>> ListFolderEntries(const QByteArray &folder);

// True for a file on a kernel file system (proc, sysfs, debugfs, cgroups, ...) whose "files" are
// interfaces rather than stored data: reading one may block, wait for events or change state.
bool IsOnPseudoFileSystem(const QByteArray &path);

// Icons and type names for Qt's own file views (the folder chooser), decided by name and kind
// alone. Qt's default provider asks the MIME database by content, which opens every file it is
// shown, FIFOs and /proc/kmsg included.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};

} // namespace korv
