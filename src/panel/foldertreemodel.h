#pragma once

#include "companion/pidl.h"
#include "companion/shell/shellitem.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace korv {

class ListingChannel;
class NotifyHub;
struct FolderNotices;

// The folders of the namespace as a lazy tree: one root (the Desktop, or the folder a panel is
// confined to), and only the folders a user expanded are ever listed, each on a thread of its own
// with folders alone read. A folder starts out expandable; whether it really has subfolders is
// settled off this thread for the rows the user sees, never by opening every child before the
// children show. A folder that is being read shows one pending row, so a folder on a dead mount
// keeps the rest of the tree usable, and nothing ever waits for such a thread (not even exit).
// Listed folders hear their changes through the hub and merge them, keeping what is expanded.
class FolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // How a folder is read: the folders in it (and links to folders) into the channel, finishing it.
    using Lister = std::function<void(const PIDL &folder, ListingChannel &channel)>;
    // Whether a folder holds at least one subfolder (may block: runs on a worker).
    using SubfolderProbe = std::function<bool(const QByteArray &path, bool showHidden)>;

    explicit FolderTreeModel(QObject *parent = nullptr);
    ~FolderTreeModel() override;

    void setRoot(const PIDL &root);
    const PIDL &root() const { return m_root; }
    QModelIndex rootIndex() const;
    // Hidden folders shown as the list shows them; hidden ghosted folder links only when asked.
    void setFilter(bool showHidden, bool showHiddenLinks);
    void setNotifyHub(NotifyHub *hub);
    // Test seams.
    void setLister(Lister lister) { m_lister = std::move(lister); }
    void setSubfolderProbe(SubfolderProbe probe) { m_probe = std::move(probe); }

    PIDL pidlOf(const QModelIndex &index) const;
    // The item as its folder listed it; none for the root and a pending row.
    ShellItem itemOf(const QModelIndex &index) const;
    QByteArray pathOf(const QModelIndex &index) const;
    bool isPending(const QModelIndex &index) const;
    bool isListed(const QModelIndex &index) const;
    // The item of `target` among what is listed: exact, or else the deepest listed ancestor
    // (`exact` says which). Invalid when not even the root contains it.
    QModelIndex find(const PIDL &target, bool *exact) const;
    // Lists a node (again): missing children go, new ones come, the rest stay with what they hold.
    void refresh(const QModelIndex &index);
    // Forgets the children of a collapsed node: they are read again at the next expansion, so
    // a collapsed node is never watched nor stale.
    void unlist(const QModelIndex &index);
    // Settles the has-children marks of these rows off this thread.
    void settle(const QModelIndexList &rows);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Renames a folder (never replacing anything); it keeps what is open below it.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // A node's listing has arrived and is shown (also after an error, with what there was).
    void listed(const QModelIndex &index);
    // A rename was refused, with the message for the user.
    void renameFailed(const QString &message);

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(Node *node) const;
    void startListing(Node *node);
    void onListingWake(quint64 id);
    void finishListing(Node *node, QList<ShellItem> items);
    void onSettled(quint64 id);
    bool accepts(const ShellItemData &item) const;
    bool canRename(const Node *node) const;
    void rebase(Node *node, const PIDL &pidl, const QByteArray &path);
    void clearNode(Node *node);
    void renumber(Node *node, int from);
    void setWatched(Node *node, bool on);
    void onFolderChanged(const QByteArray &path, const FolderNotices &notices);
    Node *nodeOfPath(const QByteArray &path) const;

    PIDL m_root;
    std::unique_ptr<Node> m_rootNode;
    bool m_showHidden = false;
    bool m_showHiddenLinks = false;
    Lister m_lister;
    SubfolderProbe m_probe;
    QPointer<NotifyHub> m_hub;
    quint64 m_nextId = 1;
    QHash<quint64, Node *> m_listings;
    QHash<quint64, Node *> m_settling;
    QHash<quint64, std::shared_ptr<ListingChannel>> m_settleChannels;
    QHash<QByteArray, Node *> m_watched;
};

// Whether the folder at `path` holds a subfolder (hidden ones only with `showHidden`); reads the
// directory until it finds one, examining only entries whose type is not known.
bool hasSubfolder(const QByteArray &path, bool showHidden);

} // namespace korv
