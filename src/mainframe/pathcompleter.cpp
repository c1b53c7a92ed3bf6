#include "mainframe/pathcompleter.h"

#include "companion/pathutil.h"
#include "companion/shell/folderentries.h"
#include "companion/shell/mimebyname.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QStandardItemModel>
#include <QStyle>

#include <algorithm>
#include <thread>

namespace korv {

namespace {

// The folder part of a typed absolute path, up to and with its last slash; empty for anything else.
QString folderOf(const QString &text)
{
    if (!text.startsWith(u'/'))
        return {};
    return text.left(text.lastIndexOf(u'/') + 1);
}

} // namespace

// What a listing thread holds of the completer: cleared on the user-interface thread when the
// completer goes, and read only there, so a listing that comes back late finds nobody to tell.
struct PathCompleter::Channel
{
    PathCompleter *owner = nullptr;
};

struct PathCompleter::Row
{
    QString path;
    bool folder = false;
    QString iconName;
};

PathCompleter::PathCompleter(Offer offer, QObject *parent)
    : QCompleter(parent)
    , m_channel(std::make_shared<Channel>())
    , m_model(new QStandardItemModel(this))
    , m_offer(offer)
{
    m_channel->owner = this;
    setModel(m_model);
    setCaseSensitivity(Qt::CaseSensitive);
    setModelSorting(QCompleter::CaseSensitivelySortedModel);
    setCompletionMode(QCompleter::PopupCompletion);
}

PathCompleter::~PathCompleter()
{
    m_channel->owner = nullptr;
}

void PathCompleter::SetRoot(const QString &root)
{
    if (root == m_root)
        return;
    m_root = root;
    // What was listed was chosen for the old root.
    m_model->clear();
    m_listed.clear();
}

void PathCompleter::Update(const QString &text)
{
    const QString folder = folderOf(text);
    if (folder.isEmpty())
        return;
    m_wanted = folder;
    if (folder == m_listed || m_running.contains(folder))
        return;
    startListing(folder);
}

void PathCompleter::startListing(const QString &folder)
{
    m_running.insert(folder);
    const bool foldersOnly = m_offer == Offer::Folders;
    std::thread([channel = m_channel, folder, root = m_root, foldersOnly] {
        const QByteArray native = QFile::encodeName(folder);
        const QByteArray nativeRoot = QFile::encodeName(root);
        QList<Row> rows;
        if (const std::optional<QList<FolderEntry>> entries = ListFolderEntries(native)) {
            const bool inside = root.isEmpty() || isNativePathUnder(native, nativeRoot);
            for (const FolderEntry &e : *entries) {
                if (foldersOnly && !e.folder)
                    continue;
                // Outside the root only the way back in (the root itself, a link into it) counts.
                if (!root.isEmpty() && !(inside && !e.link) && !isNativePathUnder(native + e.name, nativeRoot))
                    continue;
                const QString name = QFile::decodeName(e.name);
                rows.append({folder + name, e.folder, e.folder ? QString() : mimeTypeOfFileName(name).iconName()});
            }
            std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.path < b.path; });
        }
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [channel, folder, root, rows = std::move(rows)] {
                if (channel->owner)
                    channel->owner->listingEnded(folder, root, rows);
            },
            Qt::QueuedConnection);
    }).detach();
}

void PathCompleter::listingEnded(const QString &folder, const QString &root, const QList<Row> &rows)
{
    m_running.remove(folder);
    if (root != m_root) {
        // The root changed while this ran: its choice of entries no longer holds.
        if (folder == m_wanted)
            startListing(folder);
        return;
    }
    if (folder != m_wanted)
        return;
    QHash<QString, QIcon> icons;
    const QIcon folderIcon = QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    const QIcon fileIcon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    m_model->clear();
    m_model->setRowCount(int(rows.size()));
    m_model->setColumnCount(1);
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        QIcon icon = folderIcon;
        if (!row.folder) {
            auto it = icons.constFind(row.iconName);
            if (it == icons.cend())
                it = icons.insert(row.iconName, QIcon::fromTheme(row.iconName, fileIcon));
            icon = *it;
        }
        auto *item = new QStandardItem(icon, row.path);
        item->setEditable(false);
        m_model->setItem(i, 0, item);
    }
    m_listed = folder;
    Q_EMIT listed(folder);
}

} // namespace korv
