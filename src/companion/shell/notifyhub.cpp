/*
 * Turns inotify events, the mount watcher's changes and the program's own posted changes into two
 * outputs per coalescing period: folderChanged with per-folder name lists for views, and notice in
 * the shell's event terms. Shown folders are counted in m_shown. Those asked for with kernel get
 * inotify watches from rewatch, which also watches every ancestor for deletes and renames, so that
 * a folder moved or deleted higher up is reported. Events gather in m_pending, m_moves and
 * m_notices until the single-shot timer runs flush, which settles unpaired moves, emits everything
 * and starts a new period.
 */
#include "companion/shell/notifyhub.h"
#include "companion/log.h"
#include "companion/shell/attributes.h"
#include "companion/shell/mountwatcher.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

namespace korv {

namespace {

// IN_ONLYDIR makes adding a watch on a non-folder fail; IN_EXCL_UNLINK drops events for names that
// are already unlinked.
constexpr quint32 kShownMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
    | IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// An ancestor matters only when the entry leading to a shown folder goes or is renamed.
constexpr quint32 kAncestorMask = IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_EXCL_UNLINK;
// The period runs from the first event, so a burst of changes within 50 ms gives one folderChanged
// per folder.
constexpr int kCoalesceMs = 50;
// Reads of the event queue per wake-up (64 KiB each, about 2,000 events): the rest waits for the
// next turn of the event loop, so timers and painting come in between.
constexpr int kMaxReadsPerWake = 4;
// Notices in the shell's terms per period; past it a folder gets one UpdateDir.
constexpr int kMaxShellNotices = 1000;

// Starts at 1 so that 0, the value of a new hash entry, means no state yet in addNotice's Changed
// case.
enum What : quint32 { Created = 1, Deleted, Changed, Renamed, Overflow };

// join("/", "a") gives "/a", not "//a".
QByteArray join(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? QByteArray('/' + name) : QByteArray(folder + '/' + name);
}

// parentOf("/a/b") gives "/a"; parentOf("/a") and a name without a slash both give "/".
QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
}

bool isUnder(const QByteArray &path, const QByteArray &folder)
{
    // isUnder("/ab", "/a") is false: the '/' appended to the folder keeps siblings with a common
    // prefix apart.
    return path == folder || (folder == "/" ? path.startsWith('/') : path.startsWith(QByteArray(folder + '/')));
}

PIDL pidlOf(const QByteArray &path)
{
    // A path the list cannot represent gives an empty PIDL.
    return PIDL::fromNativePath(path).value_or(PIDL());
}

} // namespace

// Without inotify, the hub still passes on posted notices and mount changes. m_mounts starts as
// the current table, so readMounts reports only later differences.
NotifyHub::NotifyHub(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<korv::FolderNotices>();
    m_timer.setSingleShot(true);
    m_timer.setInterval(kCoalesceMs);
    connect(&m_timer, &QTimer::timeout, this, &NotifyHub::flush);

    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &NotifyHub::readEvents);
    } else {
        qCWarning(lcCompanion) << "no change notices:" << ::strerror(errno);
    }
    const MountWatcher &mounts = MountWatcher::instance();
    m_mounts = mounts.mounts();
    connect(&mounts, &MountWatcher::changed, this, &NotifyHub::readMounts);
}

NotifyHub::~NotifyHub()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Every call counts toward m_shown; only the first kernel request for a path rebuilds the watches.
// Calls pair with unwatchFolder using the same kernel flag.
void NotifyHub::watchFolder(const QByteArray &path, bool kernel)
{
    if (path.isEmpty())
        return;
    ++m_shown[path];
    if (kernel && m_kernelShown[path]++ == 0)
        rewatch();
}

void NotifyHub::unwatchFolder(const QByteArray &path, bool kernel)
{
    if (kernel) {
        auto k = m_kernelShown.find(path);
        if (k != m_kernelShown.end() && --*k == 0) {
            m_kernelShown.erase(k);
            rewatch();
        }
    }
    auto it = m_shown.find(path);
    if (it == m_shown.end())
        return;
    // A folder that is no longer shown loses its pending notices, so flush does not report it.
    if (--*it > 0)
        return;
    m_shown.erase(it);
    m_pending.remove(path);
}

// Recomputes the mask of every path from scratch. A kernel-shown folder gets the full mask, and
// each ancestor up to "/" gets the ancestor mask; the masks are ORed when a path is both. Watches
// no longer needed are dropped, and the kernel watch is removed only when no other path shares its
// descriptor. Missing watches are then added, and watches whose mask changed are added again.
void NotifyHub::rewatch()
{
    if (m_fd < 0)
        return;
    QHash<QByteArray, quint32> needed;
    for (auto it = m_kernelShown.cbegin(); it != m_kernelShown.cend(); ++it) {
        needed[it.key()] |= kShownMask;
        for (QByteArray a = it.key(); a != "/";) {
            a = parentOf(a);
            needed[a] |= kAncestorMask;
        }
    }
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if (needed.contains(it.key())) {
            ++it;
            continue;
        }
        QList<QByteArray> &paths = m_pathsOfWd[it->wd];
        paths.removeAll(it.key());
        if (paths.isEmpty()) {
            ::inotify_rm_watch(m_fd, it->wd);
            m_pathsOfWd.remove(it->wd);
        }
        it = m_watches.erase(it);
    }
    for (auto it = needed.cbegin(); it != needed.cend(); ++it) {
        auto existing = m_watches.constFind(it.key());
        if (existing != m_watches.cend() && existing->mask == it.value())
            continue;
        // On an inode already watched, inotify_add_watch returns the same descriptor and replaces
        // its mask; that is how several paths come to share one wd.
        const int wd = ::inotify_add_watch(m_fd, it.key().constData(), it.value());
        if (wd < 0) {
            qCDebug(lcCompanion) << "cannot watch" << it.key() << ::strerror(errno);
            continue;
        }
        if (existing != m_watches.cend() && existing->wd != wd)
            m_pathsOfWd[existing->wd].removeAll(it.key());
        m_watches.insert(it.key(), {wd, it.value()});
        QList<QByteArray> &paths = m_pathsOfWd[wd];
        if (!paths.contains(it.key()))
            paths.append(it.key());
        // One folder reached by two paths has one watch: it must carry both paths' events.
        if (paths.size() > 1) {
            quint32 all = 0;
            for (const QByteArray &p : paths)
                all |= needed.value(p);
            ::inotify_add_watch(m_fd, it.key().constData(), all);
        }
    }
}

void NotifyHub::schedule()
{
    if (!m_timer.isActive())
        m_timer.start();
}

// Notices are kept only for shown folders. Once a folder has overflowed, later notices only keep
// the flush scheduled, and its lists are emptied because the view reads the whole folder again.
void NotifyHub::addNotice(const QByteArray &folder, quint32 what, const QByteArray &name, const QByteArray &other)
{
    if (!m_shown.contains(folder))
        return;
    PendingFolder &n = m_pending[folder];
    schedule();
    if (n.overflow)
        return;
    switch (what) {
    case Created:
    case Deleted:
        n.names.insert(name, what);
        break;
    case Changed: {
        // Changed after created is still new; after deleted it may be back: either way the view
        // looks at the object itself.
        quint32 &state = n.names[name];
        if (state != Created)
            state = Changed;
        break;
    }
    case Renamed:
        n.renamed.append({name, other});
        break;
    case Overflow:
        n.overflow = true;
        break;
    default:
        break;
    }
    if (n.names.size() + n.renamed.size() > kMaxNamesPerFolder)
        n.overflow = true;
    if (n.overflow) {
        n.names = {};
        n.renamed = {};
    }
}

// After the period's cap, a folder gets one UpdateDir at flush, and its further notices in that
// period are dropped.
void NotifyHub::addShellNotice(const QByteArray &folder, quint32 event, const QByteArray &path, const QByteArray &other)
{
    if (m_updatedDirs.contains(folder))
        return;
    if (m_notices.size() >= kMaxShellNotices) {
        m_updatedDirs.insert(folder);
        return;
    }
    m_notices.append({event, pidlOf(path), other.isEmpty() ? PIDL() : pidlOf(other)});
}

void NotifyHub::readEvents()
{
    // Aligned for inotify_event. Each record is the fixed header plus e->len name bytes, padded
    // with NULs, so pos steps by that sum and e->name reads up to its first NUL.
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (int reads = 0; reads < kMaxReadsPerWake; ++reads) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t pos = 0; pos < n;) {
            const auto *e = reinterpret_cast<const struct inotify_event *>(buffer + pos);
            pos += ssize_t(sizeof(struct inotify_event) + e->len);
            const QByteArray name = e->len ? QByteArray(e->name) : QByteArray();
            handleEvent(e->wd, e->mask, e->cookie, name);
        }
    }
}

// Reports every shown folder at or under the lost entry: gone when there is no new path, else
// moved with its tail kept. For example, if child /a/b moved to /c, the shown folder /a/b/d moves
// to /c/d.
void NotifyHub::ancestorLost(const QByteArray &ancestor, const QByteArray &name, const QByteArray &newPath)
{
    const QByteArray child = join(ancestor, name);
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (!isUnder(it.key(), child))
            continue;
        if (newPath.isEmpty()) {
            Q_EMIT folderGone(it.key());
        } else {
            const QByteArray moved = newPath + it.key().mid(child.size());
            Q_EMIT folderMoved(it.key(), moved);
        }
    }
    if (!newPath.isEmpty())
        m_notices.append({Shcne::RenameFolder, pidlOf(child), pidlOf(newPath)});
}

void NotifyHub::handleEvent(int wd, quint32 mask, quint32 cookie, const QByteArray &name)
{
    // An overflowed queue has lost events, so every shown folder is marked for a full reread and
    // half-finished moves are dropped.
    if (mask & IN_Q_OVERFLOW) {
        qCInfo(lcCompanion) << "change notices overflowed; shown folders are read again";
        for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
            addNotice(it.key(), Overflow, {});
        m_moves.clear();
        return;
    }
    // One descriptor can stand for several paths, so the event is handled once per path.
    const QList<QByteArray> paths = m_pathsOfWd.value(wd);
    // The kernel has dropped the watch; only the bookkeeping is removed, and rewatch adds it again
    // only when it next runs.
    if (mask & IN_IGNORED) {
        for (const QByteArray &p : paths)
            m_watches.remove(p);
        m_pathsOfWd.remove(wd);
        return;
    }
    const bool isDir = mask & IN_ISDIR;
    for (const QByteArray &folder : paths) {
        const bool shown = m_shown.contains(folder);
        // An empty name means the event concerns the watched folder itself.
        if (name.isEmpty()) {
            if (shown && (mask & (IN_DELETE_SELF | IN_UNMOUNT)))
                Q_EMIT folderGone(folder);
            continue;
        }
        const QByteArray path = join(folder, name);
        // The old half of a move is held by its cookie until the matching IN_MOVED_TO arrives;
        // scheduling ensures that flush turns an unmatched half into a delete.
        if (mask & IN_MOVED_FROM) {
            m_moves.insert(cookie, {folder, name, isDir});
            schedule();
            continue;
        }
        if (mask & IN_MOVED_TO) {
            const auto from = m_moves.constFind(cookie);
            if (from != m_moves.cend()) {
                const PendingMove move = *from;
                m_moves.erase(from);
                const QByteArray oldPath = join(move.folder, move.name);
                // Within one folder a move is a rename; across folders it is a delete in the old
                // folder and a create in the new one. A moved folder also reports the shown
                // folders under its old path as moved.
                if (move.folder == folder) {
                    addNotice(folder, Renamed, move.name, name);
                } else {
                    addNotice(move.folder, Deleted, move.name);
                    addNotice(folder, Created, name);
                }
                if (move.isDir)
                    ancestorLost(move.folder, move.name, path);
                else
                    addShellNotice(folder, Shcne::RenameItem, oldPath, path);
            } else {
                // No old half: the object came from outside the watched folders, so it counts as
                // created.
                addNotice(folder, Created, name);
                addShellNotice(folder, isDir ? Shcne::MkDir : Shcne::Create, path);
            }
            continue;
        }
        if (mask & IN_CREATE) {
            addNotice(folder, Created, name);
            // Ancestor-only watches still reach addNotice, which ignores folders that are not
            // shown; shell notices are likewise kept to shown folders.
            if (shown)
                addShellNotice(folder, isDir ? Shcne::MkDir : Shcne::Create, path);
        } else if (mask & IN_DELETE) {
            addNotice(folder, Deleted, name);
            // A deleted folder may be an ancestor of shown folders.
            if (isDir)
                ancestorLost(folder, name, {});
            if (shown)
                addShellNotice(folder, isDir ? Shcne::RmDir : Shcne::Delete, path);
        } else if (mask & (IN_CLOSE_WRITE | IN_ATTRIB | IN_MODIFY)) {
            addNotice(folder, Changed, name);
            // IN_MODIFY updates views only; the shell's UpdateItem waits for close-write or an
            // attribute change, so a file being written gives one shell notice rather than one per
            // write.
            if (shown && (mask & (IN_CLOSE_WRITE | IN_ATTRIB)))
                addShellNotice(folder, Shcne::UpdateItem, path);
        }
    }
}

// The program's own change goes to the views at once as the same Created, Deleted, Renamed or
// Changed notices, and is passed on unchanged as a shell notice. A rename across folders becomes a
// delete plus a create, and UpdateDir marks the path itself as overflowed.
void NotifyHub::post(quint32 event, const PIDL &first, const PIDL &second)
{
    const QByteArray path = first.canonical().toNativePath();
    const QByteArray other = second.canonical().toNativePath();
    if (!path.isEmpty()) {
        const QByteArray folder = parentOf(path);
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        switch (event) {
        case Shcne::Create:
        case Shcne::MkDir:
            addNotice(folder, Created, name);
            break;
        case Shcne::Delete:
        case Shcne::RmDir:
            addNotice(folder, Deleted, name);
            break;
        case Shcne::RenameItem:
        case Shcne::RenameFolder:
            if (!other.isEmpty() && parentOf(other) == folder) {
                addNotice(folder, Renamed, name, other.mid(other.lastIndexOf('/') + 1));
            } else {
                addNotice(folder, Deleted, name);
                if (!other.isEmpty())
                    addNotice(parentOf(other), Created, other.mid(other.lastIndexOf('/') + 1));
            }
            break;
        case Shcne::UpdateItem:
        case Shcne::Attributes:
            addNotice(folder, Changed, name);
            break;
        case Shcne::UpdateDir:
            addNotice(path, Overflow, {});
            break;
        default:
            break;
        }
    }
    m_notices.append({event, first, second});
    // Our own change is known now: no reason to wait for the coalescing period.
    m_timer.start(0);
}

void NotifyHub::flush()
{
    // post() set the interval to 0 through start(0); restoring it here keeps later events
    // coalesced.
    m_timer.setInterval(kCoalesceMs);
    // Moves whose other half never came: the object left the watched folders.
    const QHash<quint32, PendingMove> moves = std::exchange(m_moves, {});
    for (const PendingMove &move : moves) {
        addNotice(move.folder, Deleted, move.name);
        if (move.isDir)
            ancestorLost(move.folder, move.name, {});
        addShellNotice(move.folder, move.isDir ? Shcne::RmDir : Shcne::Delete, join(move.folder, move.name));
    }
    // Stopped after the loop above, whose addNotice calls start the timer again through
    // schedule(); everything is emitted now.
    m_timer.stop();
    // Each store is swapped out before emitting, so slots that post or watch during the signals
    // start a new period.
    const QHash<QByteArray, PendingFolder> pending = std::exchange(m_pending, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        FolderNotices n;
        n.overflow = it->overflow;
        n.renamed = it->renamed;
        for (auto name = it->names.cbegin(); name != it->names.cend(); ++name) {
            // Each name goes to one list by its last state: Created, Deleted, or Changed for
            // anything else.
            QList<QByteArray> &list = name.value() == Created ? n.created : name.value() == Deleted ? n.deleted : n.changed;
            list.append(name.key());
        }
        if (!n.isEmpty())
            Q_EMIT folderChanged(it.key(), n);
    }
    const auto notices = std::exchange(m_notices, {});
    for (const auto &[event, first, second] : notices)
        Q_EMIT notice(event, first, second);
    const QSet<QByteArray> updated = std::exchange(m_updatedDirs, {});
    for (const QByteArray &folder : updated)
        Q_EMIT notice(Shcne::UpdateDir, pidlOf(folder), PIDL());
}

// Only mount points are compared, so a remount at the same point with another source is not a
// drive change. The drive notices join the period's queue and go out at the next flush.
void NotifyHub::readMounts()
{
    const QList<MountEntry> now = MountWatcher::instance().mounts();
    auto points = [](const QList<MountEntry> &list) {
        QSet<QByteArray> s;
        for (const MountEntry &m : list)
            s.insert(m.mountPoint);
        return s;
    };
    const QSet<QByteArray> before = points(m_mounts);
    const QSet<QByteArray> after = points(now);
    for (const QByteArray &p : after - before)
        m_notices.append({Shcne::DriveAdd, pidlOf(p), PIDL()});
    for (const QByteArray &p : before - after)
        m_notices.append({Shcne::DriveRemoved, pidlOf(p), PIDL()});
    m_mounts = now;
    if (before != after) {
        Q_EMIT mountsChanged();
        schedule();
    }
}

} // namespace korv
