/*
 * Supplies the column sets and item listings for the file-system, desktop, computer and network
 * folder kinds, and maps each folder kind to one provider instance. Each enumerate shown here
 * builds its items, checking the channel for cancellation between entries, then hands them over in
 * one push followed by finish(0); the file-system kind passes the folder's native path to
 * listDirectory. The desktop listing is four virtual folders followed by the entries of the
 * desktop directory. The computer and network listings each turn mount entries into volume items,
 * split by the mount's network flag. A volume item carries its type, file-system type, sizes and
 * source device as extra values, which slot-based columns read by index.
 */
#include "companion/shell/providers.h"
#include "companion/shell/fsitems.h"
#include "companion/shell/fslister.h"
#include "companion/shell/listing.h"
#include "companion/shell/namespace.h"
#include "companion/shell/volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

// Looks texts up in the "korv::Columns" context, the one the QT_TRANSLATE_NOOP markers in the
// column lists register them under, so the titles passed to column() are found translated.
QString tr(const char *text)
{
    return QCoreApplication::translate("korv::Columns", text);
}

// A slot of -1 marks a column read from the item's own fields; only the SlotText and SlotSize
// columns of Computer and Network pass an index into the item's extra values.
ColumnDef column(quint32 pid, ColumnField field, const char *title, int width, bool visible, int slot = -1)
{
    ColumnDef c;
    c.pid = pid;
    c.field = field;
    c.title = tr(title);
    c.width = width;
    c.visible = visible;
    c.slot = slot;
    return c;
}

// Makes the item for one fixed desktop entry: the segment is the virtual segment of `id`, the name
// comes from virtualItemName under `parent`, and `group` is the sort group (the desktop passes 0
// for all four).
ShellItem virtualFolderItem(const PIDL &parent, const QByteArray &id, quint32 attributes, quint8 group)
{
    const PidlSegment segment = *PidlSegment::virtualItem(id);
    ShellItemData *item = ShellItemData::create(PidlSegment::Kind::Virtual, id, virtualItemName(parent, segment));
    ShellItem shared(item);
    item->setAttributes(attributes);
    item->setSortGroup(group);
    return shared;
}

// statvfs, given up after a short wait: a dead network server must not stall the listing.
bool spaceWithin(const QByteArray &path, std::chrono::milliseconds wait, qint64 *freeBytes, qint64 *totalBytes)
{
    // Kept in a shared_ptr so the detached thread can still write into it after this function has
    // returned on a timeout; whichever of the two owners finishes last frees it.
    struct State
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool ok = false;
        qint64 free = 0;
        qint64 total = 0;
    };
    auto state = std::make_shared<State>();
    // The path is captured by value for the same reason: the caller's array may be gone by the
    // time a stalled call on a dead server returns.
    std::thread([state, path] {
        qint64 f = 0;
        qint64 t = 0;
        const bool ok = volumeSpace(path, &f, &t);
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->ok = ok;
        state->free = f;
        state->total = t;
        state->done.notify_all();
    }).detach();
    std::unique_lock lock(state->mutex);
    // False both when the wait runs out and when volumeSpace failed; the out-parameters are
    // written only on success, so the caller's values (volumeItem's -1) survive otherwise.
    if (!state->done.wait_for(lock, wait, [&] { return state->finished; }) || !state->ok)
        return false;
    *freeBytes = state->free;
    *totalBytes = state->total;
    return true;
}

// The mount "/" becomes the file-system root segment, named File System and put in sort group 0 so
// it comes first; every other mount point becomes a virtual segment named by virtualItemName, in
// group 1.
ShellItem volumeItem(const PIDL &parent, const MountEntry &m, bool local)
{
    const bool root = m.mountPoint == "/";
    const PidlSegment segment = root ? PidlSegment::fileSystemRoot() : *PidlSegment::virtualItem(m.mountPoint);
    ShellItemData *item = ShellItemData::create(segment.kind(), segment.name(),
                                                root ? QCoreApplication::translate("korv::Namespace", "File System")
                                                     : virtualItemName(parent, segment));
    ShellItem shared(item);
    // Only local mounts are tested for removability; network mounts get IsSlow instead.
    const bool removable = local && isRemovableMount(m);
    quint32 attributes = Sfgao::Folder | Sfgao::FileSystem | Sfgao::FileSysAncestor | Sfgao::HasSubfolder
        | Sfgao::Browsable | Sfgao::Storage | Sfgao::DropTarget | Sfgao::HasPropSheet | Sfgao::CanLink;
    if (removable)
        attributes |= Sfgao::Removable;
    if (!local)
        attributes |= Sfgao::IsSlow;
    item->setAttributes(attributes);
    item->setSortGroup(root ? 0 : 1);
    // -1 means unknown: it survives when the space query fails or times out and then becomes an
    // empty QVariant in the size columns.
    qint64 freeBytes = -1;
    qint64 totalBytes = -1;
    // Local volumes are asked directly; a network mount gets at most 1.5 s, so a server that does
    // not answer costs that much per mount instead of stalling the listing.
    if (local)
        volumeSpace(m.mountPoint, &freeBytes, &totalBytes);
    else
        spaceWithin(m.mountPoint, std::chrono::milliseconds(1500), &freeBytes, &totalBytes);
    ShellItemExtra extra;
    const QString type = !local ? tr("Network Drive") : removable ? tr("Removable Disk") : tr("Local Disk");
    // The order must match ComputerProvider::Slot (type 0, file-system type 1, total 2, free 3,
    // source 4), since both the Computer and the Network columns index into these values.
    extra.values = {type, QString::fromUtf8(m.fsType),
                    totalBytes >= 0 ? QVariant(totalBytes) : QVariant(),
                    freeBytes >= 0 ? QVariant(freeBytes) : QVariant(), QFile::decodeName(m.source)};
    item->setExtra(std::move(extra));
    return shared;
}

} // namespace

// Each kind maps to one instance, made on the first call; the language initializes function-local
// statics once even when several threads arrive together.
const ShellProvider &ShellProvider::forKind(FolderKind kind)
{
    // Never destroyed: a lister thread left running on a dead network mount may still use one
    // while the program ends.
    static const auto *fileSystem = new FileSystemProvider;
    static const auto *desktop = new DesktopProvider;
    static const auto *computer = new ComputerProvider;
    static const auto *network = new NetworkProvider;
    static const auto *trash = new TrashProvider;
    switch (kind) {
    case FolderKind::FileSystem:
        return *fileSystem;
    case FolderKind::Desktop:
        return *desktop;
    case FolderKind::Computer:
        return *computer;
    case FolderKind::Network:
        return *network;
    case FolderKind::Trash:
        return *trash;
    }
    // Reached only for a value outside the enum; it falls back to the file-system provider.
    return *fileSystem;
}

// Name, size, type and modified are shown by default; the other six columns can be turned on but
// start hidden.
QList<ColumnDef> FileSystemProvider::columns() const
{
    return {
        column(ColumnPid::Name, ColumnField::Name, QT_TRANSLATE_NOOP("korv::Columns", "Name"), 260, true),
        column(ColumnPid::Size, ColumnField::Size, QT_TRANSLATE_NOOP("korv::Columns", "Size"), 90, true),
        column(ColumnPid::Type, ColumnField::Type, QT_TRANSLATE_NOOP("korv::Columns", "Type"), 150, true),
        column(ColumnPid::Modified, ColumnField::Modified, QT_TRANSLATE_NOOP("korv::Columns", "Date modified"), 160, true),
        column(ColumnPid::Created, ColumnField::Created, QT_TRANSLATE_NOOP("korv::Columns", "Date created"), 160, false),
        column(ColumnPid::Accessed, ColumnField::Accessed, QT_TRANSLATE_NOOP("korv::Columns", "Date accessed"), 160, false),
        column(ColumnPid::Permissions, ColumnField::Permissions, QT_TRANSLATE_NOOP("korv::Columns", "Permissions"), 100, false),
        column(ColumnPid::Owner, ColumnField::Owner, QT_TRANSLATE_NOOP("korv::Columns", "Owner"), 80, false),
        column(ColumnPid::Group, ColumnField::Group, QT_TRANSLATE_NOOP("korv::Columns", "Group"), 80, false),
        column(ColumnPid::LinkTarget, ColumnField::LinkTarget, QT_TRANSLATE_NOOP("korv::Columns", "Link target"), 200, false),
    };
}

void FileSystemProvider::enumerate(const iShellFolder &folder, ListingChannel &channel) const
{
    listDirectory(folder.nativePath(), channel);
}

QList<ColumnDef> DesktopProvider::columns() const
{
    return {
        column(ColumnPid::Name, ColumnField::Name, QT_TRANSLATE_NOOP("korv::Columns", "Name"), 260, true),
        column(ColumnPid::Size, ColumnField::Size, QT_TRANSLATE_NOOP("korv::Columns", "Size"), 90, true),
        column(ColumnPid::Type, ColumnField::Type, QT_TRANSLATE_NOOP("korv::Columns", "Type"), 150, true),
        column(ColumnPid::Modified, ColumnField::Modified, QT_TRANSLATE_NOOP("korv::Columns", "Date modified"), 160, true),
    };
}

void DesktopProvider::enumerate(const iShellFolder &folder, ListingChannel &channel) const
{
    const PIDL &desktop = folder.pidl();
    QList<ShellItem> items;
    // All four virtual folders share these three attributes; Home adds the file-system, storage,
    // drop, property-sheet and link attributes, Computer adds FileSysAncestor, and Trash adds
    // DropTarget.
    constexpr quint32 virtualFolder = Sfgao::Folder | Sfgao::HasSubfolder | Sfgao::Browsable;
    items.append(virtualFolderItem(desktop, PIDL::kHomeId,
                                   virtualFolder | Sfgao::FileSystem | Sfgao::FileSysAncestor | Sfgao::Storage
                                       | Sfgao::DropTarget | Sfgao::HasPropSheet | Sfgao::CanLink, 0));
    items.append(virtualFolderItem(desktop, PIDL::kComputerId, virtualFolder | Sfgao::FileSysAncestor, 0));
    items.append(virtualFolderItem(desktop, PIDL::kNetworkId, virtualFolder, 0));
    items.append(virtualFolderItem(desktop, PIDL::kTrashId, virtualFolder | Sfgao::DropTarget, 0));

    const QString desktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // When the desktop folder is the home folder itself, Home already shows its entries.
    if (!desktopDir.isEmpty() && QDir::cleanPath(desktopDir) != QDir::cleanPath(QDir::homePath())) {
        // The opened directory is passed to readHiddenList and makeFileItem so every entry is read
        // relative to the same directory; it is closed after the loop, also when cancellation
        // breaks out of it.
        const int fd = ::open(QFile::encodeName(desktopDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            const QSet<QByteArray> hidden = readHiddenList(fd);
            // Hidden and system entries are listed as well; the hidden set read from the folder
            // goes to makeFileItem with each name.
            for (const QString &name : QDir(desktopDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                  | QDir::NoDotAndDotDot)) {
                if (channel.cancelled())
                    break;
                // Names for which makeFileItem yields nothing are left out.
                if (std::optional<ShellItem> item = makeFileItem(fd, QFile::encodeName(name), hidden))
                    items.append(std::move(*item));
            }
            ::close(fd);
        }
    }
    // Even after cancellation the items gathered so far are pushed and the listing is finished
    // with 0.
    channel.push(std::move(items));
    channel.finish(0);
}

QList<ColumnDef> ComputerProvider::columns() const
{
    return {
        column(ColumnPid::Name, ColumnField::Name, QT_TRANSLATE_NOOP("korv::Columns", "Name"), 200, true),
        column(ColumnPid::Type, ColumnField::SlotText, QT_TRANSLATE_NOOP("korv::Columns", "Type"), 120, true, TypeSlot),
        column(ColumnPid::TotalSize, ColumnField::SlotSize, QT_TRANSLATE_NOOP("korv::Columns", "Total Size"), 90, true, TotalSlot),
        column(ColumnPid::FreeSpace, ColumnField::SlotSize, QT_TRANSLATE_NOOP("korv::Columns", "Free Space"), 90, true, FreeSlot),
        column(ColumnPid::FileSystemType, ColumnField::SlotText, QT_TRANSLATE_NOOP("korv::Columns", "File System"), 90, true, FsTypeSlot),
        column(ColumnPid::Source, ColumnField::SlotText, QT_TRANSLATE_NOOP("korv::Columns", "Device"), 140, false, SourceSlot),
    };
}

void ComputerProvider::enumerate(const iShellFolder &folder, ListingChannel &channel) const
{
    QList<ShellItem> items;
    for (const MountEntry &m : currentMounts()) {
        if (channel.cancelled())
            break;
        // Pseudo file systems and network mounts are left out; NetworkProvider lists the
        // non-pseudo network mounts, so each non-pseudo mount appears in exactly one of the two
        // folders.
        if (!m.isPseudo && !m.isNetwork)
            items.append(volumeItem(folder.pidl(), m, true));
    }
    channel.push(std::move(items));
    channel.finish(0);
}

QList<ColumnDef> NetworkProvider::columns() const
{
    // These columns reuse ComputerProvider's slots because the network items are built by the same
    // volumeItem with the same extra values; the source device comes second here, titled Remote
    // Folder.
    return {
        column(ColumnPid::Name, ColumnField::Name, QT_TRANSLATE_NOOP("korv::Columns", "Name"), 200, true),
        column(ColumnPid::Source, ColumnField::SlotText, QT_TRANSLATE_NOOP("korv::Columns", "Remote Folder"), 220, true,
               ComputerProvider::SourceSlot),
        column(ColumnPid::FileSystemType, ColumnField::SlotText, QT_TRANSLATE_NOOP("korv::Columns", "File System"), 90, true,
               ComputerProvider::FsTypeSlot),
        column(ColumnPid::TotalSize, ColumnField::SlotSize, QT_TRANSLATE_NOOP("korv::Columns", "Total Size"), 90, true,
               ComputerProvider::TotalSlot),
        column(ColumnPid::FreeSpace, ColumnField::SlotSize, QT_TRANSLATE_NOOP("korv::Columns", "Free Space"), 90, true,
               ComputerProvider::FreeSlot),
    };
}

void NetworkProvider::enumerate(const iShellFolder &folder, ListingChannel &channel) const
{
    QList<ShellItem> items;
    for (const MountEntry &m : currentMounts()) {
        if (channel.cancelled())
            break;
        // Each network mount can take up to 1.5 s in spaceWithin when its server does not answer,
        // and cancellation is checked only between mounts.
        if (m.isNetwork && !m.isPseudo)
            items.append(volumeItem(folder.pidl(), m, false));
    }
    channel.push(std::move(items));
    channel.finish(0);
}

} // namespace korv
