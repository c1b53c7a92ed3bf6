/*
 * Binds shell ID lists to folder objects and answers per-folder questions about attributes,
 * display names, native paths and sort order. BindToAbs maps the desktop, computer, network and
 * trash IDs to their virtual kinds, and any other ID whose canonical form is a file-system path to
 * a file-system folder, made only after its directory opens. On a network mount that open runs on
 * a detached thread and is given up after 800 ms, and the folder is bound anyway. BindTo appends
 * one segment and goes through BindToAbs, while the remaining methods switch on the folder kind.
 */
#include "companion/shell/shellfolder.h"
#include "companion/shell/fsitems.h"
#include "companion/shell/mimebyname.h"
#include "companion/shell/namespace.h"
#include "companion/shell/volumes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMimeDatabase>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

// How long binding waits for a network folder to open before going ahead regardless.
constexpr auto kNetworkBindWait = std::chrono::milliseconds(800);

QString tr(const char *text)
{
    return QCoreApplication::translate("korv::iShellFolder", text);
}

// ENOENT, ENOTDIR and EACCES/EPERM get their own wording; any other errno is shown with the
// system's text for it.
QString openErrorText(const QByteArray &path, int error)
{
    const QString shown = QFile::decodeName(path);
    switch (error) {
    case ENOENT:
        return tr("The folder '%1' does not exist.").arg(shown);
    case ENOTDIR:
        return tr("'%1' is not a folder.").arg(shown);
    case EACCES:
    case EPERM:
        return tr("Access to the folder '%1' is denied.").arg(shown);
    default:
        return tr("The folder '%1' cannot be opened: %2").arg(shown, QString::fromLocal8Bit(::strerror(error)));
    }
}

// 0 when the path opens as a directory, otherwise the errno; the descriptor is closed at once
// because only the outcome is used.
int openFolderError(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// Opens the folder on a thread of its own and waits a little: on a dead server the open blocks
// for minutes, and then binding goes ahead and lets the listing wait instead of the caller.
int openFolderErrorWithin(const QByteArray &path, std::chrono::milliseconds wait, bool *timedOut)
{
    struct State
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        int error = 0;
    };
    // Shared with the thread so the state outlives this call when the open hangs; the thread also
    // holds its own copy of the path.
    auto state = std::make_shared<State>();
    std::thread([state, path] {
        const int error = openFolderError(path);
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->error = error;
        state->done.notify_all();
    }).detach();
    std::unique_lock lock(state->mutex);
    *timedOut = !state->done.wait_for(lock, wait, [&] { return state->finished; });
    // A timeout reports 0, so the caller binds the folder and a hanging server shows up in the
    // listing instead.
    return *timedOut ? 0 : state->error;
}

// True for an ID of exactly one segment that is the virtual item `id`.
bool isVirtualRoot(const PIDL &pidl, const char *id)
{
    return pidl.count() == 1 && pidl.at(0).kind() == PidlSegment::Kind::Virtual && pidl.at(0).name() == id;
}

QByteArray joinPath(const QByteArray &folder, const QByteArray &name)
{
    // Example: "/" and "etc" give "/etc", while "/usr" and "lib" give "/usr/lib"; the separator is
    // never doubled.
    return folder.endsWith('/') ? QByteArray(folder + name) : QByteArray(folder + '/' + name);
}

// Three-way result built from operator< alone, so any type with < works; pairs where neither is
// less give 0.
template <typename T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

iShellFolder::iShellFolder(const ShellProvider *provider, PIDL pidl, QByteArray path, bool network) :
    m_provider(provider), m_pidl(std::move(pidl)), m_path(std::move(path)), m_network(network)
{
}

ShellFolderPtr iShellFolder::BindToAbs(const PIDL &pidl, QString *error)
{
    // Every folder keeps the ID as it was asked for; only the native path comes from the canonical
    // form.
    auto make = [&](FolderKind kind, QByteArray path = {}, bool network = false) {
        return std::make_shared<const iShellFolder>(&ShellProvider::forKind(kind), pidl, std::move(path), network);
    };
    if (pidl.isDesktop())
        return make(FolderKind::Desktop);
    if (pidl.isComputer())
        return make(FolderKind::Computer);
    if (isVirtualRoot(pidl, PIDL::kNetworkId))
        return make(FolderKind::Network);
    if (isVirtualRoot(pidl, PIDL::kTrashId))
        return make(FolderKind::Trash);

    // Past the four virtual roots, only IDs that reduce to a file-system path are bound; anything
    // else fails with a message that names the item when it has a name.
    const PIDL canonical = pidl.canonical();
    if (!canonical.isFileSystem()) {
        if (error) {
            const QString name = GetShellNameOf(pidl, 0);
            *error = name.isEmpty() ? tr("This item is not a folder that can be shown.")
                                    : tr("'%1' is not a folder that can be shown.").arg(name);
        }
        return nullptr;
    }
    const QByteArray path = canonical.toNativePath();
    const std::optional<MountEntry> mount = mountOf(path);
    const bool network = mount && mount->isNetwork;
    int openError = 0;
    // Local folders are opened inline; network folders go through the timed helper, whose timeout
    // counts as success.
    if (network) {
        bool timedOut = false;
        openError = openFolderErrorWithin(path, kNetworkBindWait, &timedOut);
    } else {
        openError = openFolderError(path);
    }
    if (openError) {
        if (error)
            *error = openErrorText(path, openError);
        return nullptr;
    }
    return make(FolderKind::FileSystem, path, network);
}

ShellFolderPtr iShellFolder::BindTo(const PidlSegment &child, QString *error) const
{
    // appended fails when the ID would grow too deep, which is reported instead of binding.
    const std::optional<PIDL> pidl = m_pidl.appended(child);
    if (!pidl) {
        if (error)
            *error = tr("The folder lies too deep to be shown.");
        return nullptr;
    }
    return BindToAbs(*pidl, error);
}

QString iShellFolder::path() const
{
    return QFile::decodeName(m_path);
}

// Virtual kinds return fixed attributes; a file-system folder takes them from stat of its path,
// except on a network mount or when stat fails, where a fixed file-system folder set is returned.
quint32 iShellFolder::GetAttributesOf() const
{
    constexpr quint32 folder = Sfgao::Folder | Sfgao::HasSubfolder | Sfgao::Browsable;
    switch (kind()) {
    case FolderKind::Desktop:
        return folder | Sfgao::FileSysAncestor;
    case FolderKind::Computer:
        return folder | Sfgao::FileSysAncestor;
    case FolderKind::Network:
        return folder;
    case FolderKind::Trash:
        return folder | Sfgao::DropTarget;
    case FolderKind::FileSystem:
        break;
    }
    struct stat st;
    if (!m_network && ::stat(m_path.constData(), &st) == 0)
        return fileAttributes(st.st_mode, false, false, modeAllowsWrite(st.st_mode, st.st_uid, st.st_gid));
    return folder | Sfgao::FileSystem | Sfgao::FileSysAncestor | Sfgao::Storage;
}

QString iShellFolder::GetDisplayNameOf(const ShellItemData &child, int flags) const
{
    const bool parsing = flags & Shgdn::ForParsing;
    const bool inFolder = flags & Shgdn::InFolder;
    // Without ForParsing the display name is returned whatever else is set; the in-folder parsing
    // name is the raw segment name, decoded as a file name for file-system children and as UTF-8
    // otherwise, except in Trash, which uses display names.
    if (!parsing)
        return child.displayName();
    if (inFolder) {
        if (kind() == FolderKind::Trash)
            return child.displayName();
        return child.kind() == PidlSegment::Kind::FileSystem ? QFile::decodeName(child.name())
                                                                         : QString::fromUtf8(child.name());
    }
    // The full parsing name comes from GetShellNameOf on the child's whole ID; it is empty when
    // that ID would grow too deep.
    if (const std::optional<PIDL> pidl = childPidl(child))
        return GetShellNameOf(*pidl, 2);
    return {};
}

std::optional<PIDL> iShellFolder::childPidl(const ShellItemData &child) const
{
    return m_pidl.appended(child.segment());
}

QByteArray iShellFolder::childNativePath(const ShellItemData &child) const
{
    // File-system children are joined onto this folder's path; virtual folders resolve the child's
    // full ID, which gives an empty path when the ID would be too deep.
    switch (kind()) {
    case FolderKind::FileSystem:
        return joinPath(m_path, child.name());
    case FolderKind::Trash:
        // Ids come from our own listing of the trash folders: files/<name> of one of them.
        return child.name();
    case FolderKind::Desktop:
    case FolderKind::Computer:
    case FolderKind::Network:
        if (const std::optional<PIDL> pidl = childPidl(child))
            return GetNativePathOf(*pidl);
        return {};
    }
    return {};
}

// Returns negative, zero or positive like a comparator; the slot fields read the extra value at
// column.slot.
int iShellFolder::Compare(const ColumnDef &column, const ShellItemData &a, const ShellItemData &b) const
{
    switch (column.field) {
    case ColumnField::Name:
        return compareItemNames(a, b);
    case ColumnField::Size:
        return order(a.size(), b.size());
    case ColumnField::Modified:
        return order(a.modified(), b.modified());
    case ColumnField::Created:
        return order(a.created(), b.created());
    case ColumnField::Accessed:
        return order(a.accessed(), b.accessed());
    case ColumnField::Permissions:
        // Only the permission and special bits count; the file-type bits of the mode are masked
        // off.
        return order(a.mode() & 07777, b.mode() & 07777);
    case ColumnField::Owner:
        return order(a.uid(), b.uid());
    case ColumnField::Group:
        return order(a.gid(), b.gid());
    case ColumnField::LinkTarget:
        return order(a.linkTarget(), b.linkTarget());
    case ColumnField::Type: {
        // Folders compare with an empty type text, so in an ascending sort they come before any
        // file type.
        const QString ta = a.sortsAsFolder() ? QString() : mimeTypeOfFileName(a.displayName()).comment();
        const QString tb = b.sortsAsFolder() ? QString() : mimeTypeOfFileName(b.displayName()).comment();
        // compare() can return any magnitude; ordering it against 0 folds it into -1, 0 or 1.
        return order(ta.compare(tb, Qt::CaseInsensitive), 0);
    }
    case ColumnField::SlotText:
        return order(a.value(column.slot).toString().compare(b.value(column.slot).toString(), Qt::CaseInsensitive), 0);
    case ColumnField::SlotTime:
        return order(a.value(column.slot).toDateTime(), b.value(column.slot).toDateTime());
    case ColumnField::SlotSize:
        return order(a.value(column.slot).toLongLong(), b.value(column.slot).toLongLong());
    }
    // Reached only for a field outside the enum, which compares as equal.
    return 0;
}

} // namespace korv
