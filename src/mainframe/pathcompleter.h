#pragma once

#include <QCompleter>
#include <QSet>

#include <memory>

class QStandardItemModel;

namespace korv {

// Completes typed absolute paths from the folder the text names so far ("/usr/li" lists "/usr/").
//
// Folders are listed on a thread of their own and only by name and kind (no entry is opened, so
// FIFOs and kernel files such as /proc/kmsg cannot block anything); the user-interface thread never
// waits for a listing. A folder whose listing has not come back gets no second one, so a dead
// network mount ties up one thread, not one per key press; its completions simply never appear.
class PathCompleter : public QCompleter
{
    Q_OBJECT

public:
    enum class Offer { Everything, Folders };

    explicit PathCompleter(Offer offer, QObject *parent = nullptr);
    ~PathCompleter() override;

    // Only what lies physically at or under `root` is offered (links followed); empty: everything.
    void SetRoot(const QString &root);
    QString Root() const { return m_root; }

    // The text changed: its folder is listed unless its entries are known or on their way.
    void Update(const QString &text);
    // The folder text ("/usr/") whose entries the completer holds.
    QString ListedFolder() const { return m_listed; }
    // Listings that have not come back, stuck ones included.
    int RunningListings() const { return int(m_running.size()); }

Q_SIGNALS:
    // The entries of the folder last asked for arrived.
    void listed(const QString &folder);

private:
    struct Channel;
    struct Row;

    void startListing(const QString &folder);
    void listingEnded(const QString &folder, const QString &root, const QList<Row> &rows);

    std::shared_ptr<Channel> m_channel;
    QStandardItemModel *m_model = nullptr;
    Offer m_offer;
    QString m_root;
    QString m_wanted;
    QString m_listed;
    QSet<QString> m_running;
};

} // namespace korv
