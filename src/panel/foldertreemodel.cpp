/*
 * Keeps a lazy tree of folders whose nodes own their children through unique_ptr and whose
 * listings run on detached threads. Each listing thread feeds a ListingChannel, and the channel's
 * wake callback finds its node by id in m_listings, so a node cleared in the meantime is simply
 * not found. startListing puts a pending row in place, onListingWake gathers drained items, and
 * finishListing filters, sorts and merges them before watching the folder; hub notices and
 * refresh() enter startListing again. settle() probes unlisted rows in batches per parent, and
 * onSettled clears the expander of rows found empty. clearNode has to run before nodes are erased,
 * so that no id map, watch or channel still points at them.
 */
#include "panel/foldertreemodel.h"

#include "companion/folderview/itemdelegate.h"
#include "companion/shell/attributes.h"
#include "companion/shell/fsitems.h"
#include "companion/shell/fslister.h"
#include "companion/shell/listing.h"
#include "companion/shell/namespace.h"
#include "companion/shell/notifyhub.h"
#include "companion/shell/shellfolder.h"

#include <QFile>
#include <QIcon>

#include <algorithm>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korv {

// One row of the tree. The root has no parent and sits at row 0. state goes from Unlisted to
// Listing to Listed, and back to Listing while a relisting is under way.
struct FolderTreeModel::Node
{
    enum State { Unlisted, Listing, Listed };

    PIDL pidl;
    QByteArray path;
    QString name;
    ShellItem item; // as its folder listed it; none for the root
    Node *parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;
    State state = Unlisted;
    // A guess used only while Unlisted: true until a listing or a settle probe shows otherwise, so
    // the expander shows before anything is read.
    bool hasChildren = true;
    // Set once a probe has been queued for this row, so repeated settle() calls do not probe it
    // twice; unlist() clears it again.
    bool settled = false;
    bool pending = false; // the row that stands for a listing under way
    // A row that never expands or lists (the Trash); hasChildren() and canFetchMore() both refuse
    // it.
    bool leaf = false;
    // True while the node's path is a key in m_watched and is watched through the hub; setWatched
    // keeps the two in step.
    bool watched = false;
    // Key of the node's current listing in m_listings; clearNode removes it so a late wake finds
    // nothing.
    quint64 listingId = 0;
    std::shared_ptr<ListingChannel> channel;
    // Items drained so far; they are handed over whole to finishListing only once the channel
    // reports it has finished.
    QList<ShellItem> incoming;
};

namespace {

// A failed bind still finishes the channel, with ENOENT, so the model receives a finished empty
// listing instead of keeping a pending row forever. File-system folders are read through their
// native path; the rest go to their provider.
void defaultLister(const PIDL &folder, ListingChannel &channel)
{
    const std::shared_ptr<const iShellFolder> f = iShellFolder::BindToAbs(folder);
    if (!f) {
        channel.finish(ENOENT);
        return;
    }
    if (f->isFileSystem())
        listSubfolders(f->nativePath(), channel);
    else
        f->provider().enumerate(*f, channel);
}

// Avoids a doubled slash at the top: "/" and "usr" give "/usr", while "/home" and "me" give
// "/home/me".
QByteArray joinPath(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? QByteArray(folder + name) : QByteArray(folder + '/' + name);
}

} // namespace

// Reads raw getdents64 records in 16 KiB batches and stops at the first directory found. If the
// open fails, the answer is false.
bool hasSubfolder(const QByteArray &path, bool showHidden)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    alignas(8) char buffer[16 * 1024];
    bool found = false;
    while (!found) {
        // Zero means the end of the directory and a negative value means an error; both end the
        // scan with whatever was found.
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long pos = 0; pos < n && !found;) {
            const auto *d = reinterpret_cast<const struct dirent64 *>(buffer + pos);
            // The offset moves past the record before any test, so a continue goes on to the next
            // record.
            pos += d->d_reclen;
            const char *name = d->d_name;
            // "." and ".." are always skipped. Other dot names such as ".cache" are skipped unless
            // showHidden is set.
            if (name[0] == '.' && (!showHidden || name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (d->d_type == DT_DIR) {
                found = true;
            } else if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
                struct stat st;
                found = ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
        }
    }
    ::close(fd);
    return found;
}

FolderTreeModel::FolderTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_lister(defaultLister)
    , m_probe(hasSubfolder)
{
}

// clearNode cancels the channels and unwatches before the nodes are freed, so detached threads can
// only finish into cancelled channels.
FolderTreeModel::~FolderTreeModel()
{
    if (m_rootNode)
        clearNode(m_rootNode.get());
}

void FolderTreeModel::setNotifyHub(NotifyHub *hub)
{
    m_hub = hub;
    if (hub)
        connect(hub, &NotifyHub::folderChanged, this, &FolderTreeModel::onFolderChanged);
}

void FolderTreeModel::setFilter(bool showHidden, bool showHiddenLinks)
{
    m_showHidden = showHidden;
    m_showHiddenLinks = showHiddenLinks;
}

// The old tree is cleared inside the reset so that no pending wake or notice can reach freed
// nodes. When the PIDL has no last name, the root is named after its decoded native path instead.
void FolderTreeModel::setRoot(const PIDL &root)
{
    beginResetModel();
    if (m_rootNode)
        clearNode(m_rootNode.get());
    m_root = root;
    m_rootNode = std::make_unique<Node>();
    m_rootNode->pidl = root;
    m_rootNode->path = GetNativePathOf(root);
    m_rootNode->name = root.isDesktop() ? tr("Desktop") : root.lastName();
    if (m_rootNode->name.isEmpty())
        m_rootNode->name = QFile::decodeName(m_rootNode->path);
    endResetModel();
}

QModelIndex FolderTreeModel::rootIndex() const
{
    return m_rootNode ? createIndex(0, 0, m_rootNode.get()) : QModelIndex();
}

FolderTreeModel::Node *FolderTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

QModelIndex FolderTreeModel::indexOf(Node *node) const
{
    return node ? createIndex(node->row, 0, node) : QModelIndex();
}

// The top level holds a single row, the root at row 0; any other top-level row is invalid.
QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 && m_rootNode ? rootIndex() : QModelIndex();
    Node *p = nodeOf(parent);
    if (row >= int(p->children.size()))
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

// Relies on each node's row being kept current by renumber after every insert, remove and move.
QModelIndex FolderTreeModel::parent(const QModelIndex &child) const
{
    Node *n = nodeOf(child);
    return n && n->parent ? indexOf(n->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_rootNode ? 1 : 0;
    return int(nodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex &index, int role) const
{
    const Node *n = nodeOf(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The placeholder row shows fixed text and no icon until its listing replaces it.
        return n->pending ? tr("Reading...") : n->name;
    case Qt::DecorationRole: {
        static const QIcon folder = QIcon::fromTheme(QStringLiteral("folder"));
        return n->pending ? QVariant() : QVariant(folder);
    }
    default:
        return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    if (!n)
        return Qt::NoItemFlags;
    // The placeholder can never be selected or expanded, so it never becomes current or fetches.
    if (n->pending)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (canRename(n))
        f |= Qt::ItemIsEditable;
    return f;
}

// Only a non-root row with a native path, an item that allows renaming and a file-system segment
// qualifies; virtual items are never editable here.
bool FolderTreeModel::canRename(const Node *n) const
{
    return n->parent && n->item && !n->path.isEmpty() && n->item->has(Sfgao::CanRename)
        && n->item->segment().kind() == PidlSegment::Kind::FileSystem;
}

ShellItem FolderTreeModel::itemOf(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    return n && !n->pending ? n->item : ShellItem();
}

// renameObject reports failure as a non-empty message and on success fills in the new path. The
// item is then rebuilt from that path, so the row gets the name and segment the file system now
// holds.
bool FolderTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Node *n = nodeOf(index);
    if (role != Qt::EditRole || !n || n->pending || !canRename(n))
        return false;
    const QString newName = value.toString();
    if (newName == n->name)
        return false;
    QByteArray newPath;
    const QString failure = renameObject(n->path, n->name, newName, &newPath);
    if (!failure.isEmpty()) {
        Q_EMIT renameFailed(failure);
        return false;
    }
    Node *parent = n->parent;
    // A slash at index 0 means the folder is in "/": "/foo" splits into "/" and "foo".
    const qsizetype slash = newPath.lastIndexOf('/');
    const std::optional<ShellItem> renamed = makeFileItemAt(slash > 0 ? newPath.left(slash) : QByteArray("/"), newPath.mid(slash + 1));
    if (!renamed) {
        // Gone at once (renamed again, deleted): its folder is read again.
        refresh(indexOf(parent));
        return true;
    }
    const PIDL before = n->pidl;
    n->item = *renamed;
    n->name = (*renamed)->displayName();
    // Moves the whole subtree to the new PIDL and path, so expanded children keep their rows and
    // their watches follow the new paths.
    rebase(n, parent->pidl.appended((*renamed)->segment()).value_or(PIDL()), newPath);
    Q_EMIT dataChanged(index, index);

    // The folder keeps its place in the order the listing gives, or a listing again would not
    // know it.
    const int from = n->row;
    // to counts the siblings that sort before the new name. For example, row 0 renamed after two
    // of its siblings gives to = 2. beginMoveRows takes the destination in the old numbering, so a
    // downward move passes 3.
    int to = 0;
    for (const std::unique_ptr<Node> &sibling : parent->children) {
        if (sibling.get() != n && !sibling->pending && sibling->item && compareItemNames(*sibling->item, *n->item) < 0)
            ++to;
    }
    if (to != from) {
        const QModelIndex parentIndex = indexOf(parent);
        beginMoveRows(parentIndex, from, from, parentIndex, to > from ? to + 1 : to);
        std::unique_ptr<Node> moving = std::move(parent->children[size_t(from)]);
        parent->children.erase(parent->children.begin() + from);
        parent->children.insert(parent->children.begin() + to, std::move(moving));
        renumber(parent, std::min(from, to));
        endMoveRows();
    }
    if (m_hub)
        m_hub->post(Shcne::RenameFolder, before, n->pidl);
    return true;
}

void FolderTreeModel::rebase(Node *node, const PIDL &pidl, const QByteArray &path)
{
    // The watch is dropped under the old path and taken again under the new one; otherwise
    // m_watched would keep a key no notice ever uses.
    const bool watched = node->watched;
    setWatched(node, false);
    node->pidl = pidl;
    node->path = path;
    setWatched(node, watched);
    for (const std::unique_ptr<Node> &child : node->children) {
        if (!child->pending && child->item)
            rebase(child.get(), pidl.appended(child->item->segment()).value_or(PIDL()), joinPath(path, child->item->name()));
    }
}

bool FolderTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return bool(m_rootNode);
    const Node *n = nodeOf(parent);
    if (n->pending || n->leaf)
        return false;
    // Before listing, the guess decides whether an expander shows; after listing, the real
    // children decide.
    return n->state == Node::Unlisted ? n->hasChildren : !n->children.empty();
}

bool FolderTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const Node *n = nodeOf(parent);
    // Only the first listing goes through fetchMore; later ones come from refresh() and change
    // notices.
    return n && !n->pending && !n->leaf && n->state == Node::Unlisted;
}

void FolderTreeModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        startListing(nodeOf(parent));
}

PIDL FolderTreeModel::pidlOf(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    return n && !n->pending ? n->pidl : PIDL();
}

QByteArray FolderTreeModel::pathOf(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    return n && !n->pending ? n->path : QByteArray();
}

bool FolderTreeModel::isPending(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    return n && n->pending;
}

bool FolderTreeModel::isListed(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    return n && n->state == Node::Listed;
}

void FolderTreeModel::startListing(Node *node)
{
    // A listing already under way is not started twice; its result will include the latest state
    // anyway.
    if (node->state == Node::Listing)
        return;
    const bool first = node->state == Node::Unlisted;
    node->state = Node::Listing;
    // The placeholder is added only on a first listing with no rows. A relisting leaves the
    // existing children on show until the merge.
    if (first && node->children.empty()) {
        beginInsertRows(indexOf(node), 0, 0);
        auto pending = std::make_unique<Node>();
        pending->pending = true;
        pending->parent = node;
        pending->hasChildren = false;
        node->children.push_back(std::move(pending));
        endInsertRows();
    }
    const quint64 id = m_nextId++;
    node->listingId = id;
    node->incoming.clear();
    // The callback captures the id rather than the node, so a wake after clearNode finds no entry
    // and does nothing.
    node->channel = std::make_shared<ListingChannel>(this, [this, id] { onListingWake(id); });
    m_listings.insert(id, node);
    // Detached: a folder on a dead mount may keep its thread for good, and neither this tree nor
    // the program's exit may wait for it. The thread holds the channel, never the model.
    std::thread([lister = m_lister, pidl = node->pidl, channel = node->channel] { lister(pidl, *channel); }).detach();
}

void FolderTreeModel::onListingWake(quint64 id)
{
    // Ids removed by clearNode or by an earlier finish give nullptr, which ends the call.
    Node *node = m_listings.value(id);
    if (!node)
        return;
    ListingChannel::Drained drained = node->channel->drain();
    node->incoming += drained.items;
    if (!drained.finished)
        return;
    m_listings.remove(id);
    node->channel.reset();
    finishListing(node, std::exchange(node->incoming, {}));
}

// Non-folders are always rejected. A folder carrying all four bits of Folder, Hidden, Link and
// Ghosted goes unless showHiddenLinks is set, and any other hidden folder goes unless showHidden
// is set.
bool FolderTreeModel::accepts(const ShellItemData &item) const
{
    if (!item.isFolder())
        return false;
    if (!m_showHiddenLinks) {
        constexpr quint32 hiddenLinkedFolder = Sfgao::Folder | Sfgao::Hidden | Sfgao::Link | Sfgao::Ghosted;
        if ((item.attributes() & hiddenLinkedFolder) == hiddenLinkedFolder)
            return false;
    }
    return m_showHidden || !item.isHidden();
}

void FolderTreeModel::finishListing(Node *node, QList<ShellItem> items)
{
    items.erase(std::remove_if(items.begin(), items.end(), [this](const ShellItem &i) { return !accepts(*i); }),
                items.end());
    std::sort(items.begin(), items.end(), [](const ShellItem &a, const ShellItem &b) { return compareItemNames(*a, *b) < 0; });
    const QModelIndex parentIndex = indexOf(node);

    // The pending row goes first.
    if (!node->children.empty() && node->children.front()->pending) {
        beginRemoveRows(parentIndex, 0, 0);
        node->children.erase(node->children.begin());
        renumber(node, 0);
        endRemoveRows();
    }
    // File-system children of a node with a path get the joined path. Other children are resolved
    // to a native path and bound, so that a Trash folder can be made a leaf.
    const auto makeChild = [&](const ShellItem &item) {
        auto child = std::make_unique<Node>();
        child->parent = node;
        child->item = item;
        child->pidl = node->pidl.appended(item->segment()).value_or(PIDL());
        child->name = item->displayName();
        if (item->segment().kind() == PidlSegment::Kind::FileSystem && !node->path.isEmpty()) {
            child->path = joinPath(node->path, item->name());
        } else {
            child->path = GetNativePathOf(child->pidl);
            const std::shared_ptr<const iShellFolder> bound = iShellFolder::BindToAbs(child->pidl);
            // The Trash holds objects, not folders one could browse into.
            child->leaf = bound && bound->kind() == FolderKind::Trash;
            child->hasChildren = !child->leaf;
        }
        return child;
    };

    // First listing: all the rows are inserted in one block.
    if (node->children.empty()) {
        if (!items.isEmpty()) {
            beginInsertRows(parentIndex, 0, int(items.size()) - 1);
            node->children.reserve(size_t(items.size()));
            for (const ShellItem &item : items)
                node->children.push_back(makeChild(item));
            renumber(node, 0);
            endInsertRows();
        }
    } else {
        // A listing again: children that went are removed, new ones inserted in order, and the
        // others kept with whatever is expanded below them.
        QSet<QString> names;
        // The merge matches by display name and relies on the children already being in the order
        // of this sort.
        for (const ShellItem &item : items)
            names.insert(item->displayName());
        // Removal runs from the end, so the rows still to be visited keep their indices.
        for (int row = int(node->children.size()) - 1; row >= 0; --row) {
            if (names.contains(node->children[size_t(row)]->name))
                continue;
            beginRemoveRows(parentIndex, row, row);
            // The subtree is released before it is erased, so its listings, settles and watches
            // are gone before the memory is freed.
            clearNode(node->children[size_t(row)].get());
            node->children.erase(node->children.begin() + row);
            renumber(node, row);
            endRemoveRows();
        }
        // A walk through both sorted lists: a matching name advances, and a missing one is
        // inserted here. Children [a, c] with items [a, b, c] keep a, insert b at 1 and keep c at
        // 2.
        size_t at = 0;
        for (const ShellItem &item : items) {
            if (at < node->children.size() && node->children[at]->name == item->displayName()) {
                ++at;
                continue;
            }
            beginInsertRows(parentIndex, int(at), int(at));
            node->children.insert(node->children.begin() + qsizetype(at), makeChild(item));
            renumber(node, int(at));
            endInsertRows();
            ++at;
        }
    }
    node->state = Node::Listed;
    // The expander now reflects the result, and dataChanged on the node lets views redraw it;
    // listed lets waiters such as a pending sync try again.
    node->hasChildren = !node->children.empty();
    setWatched(node, true);
    Q_EMIT dataChanged(parentIndex, parentIndex);
    Q_EMIT listed(parentIndex);
}

void FolderTreeModel::renumber(Node *node, int from)
{
    for (size_t i = size_t(from); i < node->children.size(); ++i)
        node->children[i]->row = int(i);
}

// Releases everything that refers to the subtree but frees nothing; the caller erases the nodes
// afterwards.
void FolderTreeModel::clearNode(Node *node)
{
    if (node->channel) {
        node->channel->cancel();
        node->channel.reset();
    }
    m_listings.remove(node->listingId);
    // Settle batches started for this node's children are cancelled and forgotten, so onSettled
    // never looks up this node.
    for (auto it = m_settling.begin(); it != m_settling.end();) {
        if (it.value() != node) {
            ++it;
            continue;
        }
        if (const std::shared_ptr<ListingChannel> channel = m_settleChannels.take(it.key()))
            channel->cancel();
        it = m_settling.erase(it);
    }
    setWatched(node, false);
    for (const std::unique_ptr<Node> &child : node->children)
        clearNode(child.get());
}

void FolderTreeModel::setWatched(Node *node, bool on)
{
    // Nothing happens when the state is unchanged, for virtual folders without a path, and for the
    // placeholder row.
    if (node->watched == on || node->path.isEmpty() || node->pending)
        return;
    node->watched = on;
    if (on)
        m_watched.insert(node->path, node);
    else
        m_watched.remove(node->path);
    if (m_hub) {
        if (on)
            m_hub->watchFolder(node->path);
        else
            m_hub->unwatchFolder(node->path);
    }
}

FolderTreeModel::Node *FolderTreeModel::nodeOfPath(const QByteArray &path) const
{
    return m_watched.value(path);
}

// The notices themselves are not read: a listed folder is simply read again and merged. Unlisted
// folders are not watched to begin with.
void FolderTreeModel::onFolderChanged(const QByteArray &path, const FolderNotices &)
{
    Node *node = nodeOfPath(path);
    if (node && node->state == Node::Listed)
        startListing(node);
}

void FolderTreeModel::refresh(const QModelIndex &index)
{
    Node *node = nodeOf(index);
    if (node && !node->pending && node->state == Node::Listed)
        startListing(node);
}

void FolderTreeModel::unlist(const QModelIndex &index)
{
    Node *node = nodeOf(index);
    // The root is never unlisted, so the tree always keeps its top level.
    if (!node || node->pending || node->state == Node::Unlisted || node == m_rootNode.get())
        return;
    clearNode(node);
    if (!node->children.empty()) {
        beginRemoveRows(index, 0, int(node->children.size()) - 1);
        node->children.clear();
        endRemoveRows();
    }
    node->state = Node::Unlisted;
    // Whatever it holds now is learnt again when it is seen.
    node->hasChildren = true;
    node->settled = false;
}

// Rows are grouped by parent and each group is probed on one detached thread. Only folders with a
// path that are still unlisted and not yet settled are sent.
void FolderTreeModel::settle(const QModelIndexList &rows)
{
    QHash<Node *, QList<QByteArray>> byParent;
    for (const QModelIndex &index : rows) {
        Node *n = nodeOf(index);
        if (!n || !n->parent || n->pending || n->leaf || n->settled || n->state != Node::Unlisted || n->path.isEmpty())
            continue;
        n->settled = true;
        byParent[n->parent].append(n->path);
    }
    for (auto it = byParent.cbegin(); it != byParent.cend(); ++it) {
        const quint64 id = m_nextId++;
        auto channel = std::make_shared<ListingChannel>(this, [this, id] { onSettled(id); });
        m_settling.insert(id, it.key());
        // The folders found without subfolders come back as their own records.
        std::thread([probe = m_probe, paths = it.value(), channel, hidden = m_showHidden] {
            for (const QByteArray &path : paths) {
                // Cancellation is checked between paths, so a cleared parent stops the batch after
                // at most one more probe.
                if (channel->cancelled())
                    break;
                if (probe(path, hidden))
                    continue;
                const qsizetype slash = path.lastIndexOf('/');
                // A slash at 0 keeps "/" as the folder, so "/x" gives "/" and "x".
                if (std::optional<ShellItem> item = makeFileItemAt(path.left(slash > 0 ? slash : 1), path.mid(slash + 1)))
                    channel->push({*item});
            }
            channel->finish(0);
        }).detach();
        m_settleChannels.insert(id, channel);
    }
}

// Once the batch is finished its id is forgotten. Each returned item is matched back to a child by
// joined path, and only children still unlisted are changed, because a listing already knows the
// truth.
void FolderTreeModel::onSettled(quint64 id)
{
    const std::shared_ptr<ListingChannel> channel = m_settleChannels.value(id);
    Node *parent = m_settling.value(id);
    if (!channel)
        return;
    const ListingChannel::Drained drained = channel->drain();
    if (drained.finished) {
        m_settleChannels.remove(id);
        m_settling.remove(id);
    }
    if (!parent)
        return;
    for (const ShellItem &item : drained.items) {
        const QByteArray path = joinPath(parent->path, item->name());
        for (const std::unique_ptr<Node> &child : parent->children) {
            if (child->path != path || child->state != Node::Unlisted)
                continue;
            child->hasChildren = false;
            const QModelIndex index = indexOf(child.get());
            Q_EMIT dataChanged(index, index);
            break;
        }
    }
}

// Walks down from the root through listed, non-pending children that equal or contain the target.
// With only the root and its child A listed, a target two levels below A returns A with exact
// false.
QModelIndex FolderTreeModel::find(const PIDL &target, bool *exact) const
{
    *exact = false;
    Node *node = m_rootNode.get();
    if (!node || (PIDL::CompareAbs(node->pidl, target) != 0 && !node->pidl.isAncestorOf(target)))
        return {};
    for (;;) {
        if (PIDL::CompareAbs(node->pidl, target) == 0) {
            *exact = true;
            return indexOf(node);
        }
        Node *next = nullptr;
        for (const std::unique_ptr<Node> &child : node->children) {
            if (!child->pending
                && (PIDL::CompareAbs(child->pidl, target) == 0 || child->pidl.isAncestorOf(target))) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return indexOf(node);
        node = next;
    }
}

} // namespace korv
