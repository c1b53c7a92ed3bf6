#pragma once

#include "companion/pidl.h"
#include "companion/shell/volumes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace korv {

// What changed inside one watched folder during one coalescing period.
struct FolderNotices
{
    QList<QByteArray> created;
    QList<QByteArray> deleted;
    QList<QByteArray> changed;
    QList<std::pair<QByteArray, QByteArray>> renamed; // old name, new name
    // The kernel dropped events: the folder must be read again.
    bool overflow = false;
    bool isEmpty() const
    {
        return created.isEmpty() && deleted.isEmpty() && changed.isEmpty() && renamed.isEmpty() && !overflow;
    }
};

// Change notices for every view of this process: one inotify instance for the shown folders and
// their ancestors, the mount table watched for volumes coming and going, and notices our own
// operations post directly. Events are coalesced for about 50 ms and handed out per folder; views
// of the same folder share one watch.
//
// Another program may make or remove tens of thousands of files at once. The work per wake-up is
// bounded so the thread keeps answering: events are read a few buffers at a time, and a folder
// with more changed names in one period than a view could examine quickly is handed out as an
// overflow (read the folder again, off this thread) instead of name by name.
//
// Network file systems report no changes made elsewhere; their views refresh instead.
class NotifyHub : public QObject
{
    Q_OBJECT

public:
    explicit NotifyHub(QObject *parent = nullptr);
    ~NotifyHub() override;

    // Past this many names in one period a folder's notices become an overflow.
    static constexpr int kMaxNamesPerFolder = 1000;

    bool isValid() const { return m_fd >= 0; }
    void setCoalesceMs(int ms) { m_timer.setInterval(ms); }
    // Reference counted: a folder shown by two views is watched once. Without `kernel` the folder
    // only hears our own notices: for network folders, where the kernel reports nothing done
    // elsewhere and looking the path up could hang on a dead server.
    void watchFolder(const QByteArray &path, bool kernel = true);
    void unwatchFolder(const QByteArray &path, bool kernel = true);
    bool isWatched(const QByteArray &path) const { return m_shown.contains(path); }

    // A notice from our own operation (Shcne event, the item, the new item of a rename). Its
    // folder hears of it with the next batch, without waiting for the kernel.
    void post(quint32 event, const PIDL &first, const PIDL &second = {});

Q_SIGNALS:
    void folderChanged(const QByteArray &folderPath, const korv::FolderNotices &notices);
    // A shown folder (or one of its ancestors) was renamed: `newPath` is where it is now, empty
    // when it went somewhere no watch sees.
    void folderMoved(const QByteArray &oldPath, const QByteArray &newPath);
    void folderGone(const QByteArray &path);
    void mountsChanged();
    // Every change in the shell's terms, for whoever keeps other state (trees, title bars).
    void notice(quint32 event, const korv::PIDL &first, const korv::PIDL &second);

private:
    struct Watch
    {
        int wd = -1;
        quint32 mask = 0;
    };
    struct PendingMove
    {
        QByteArray folder;
        QByteArray name;
        bool isDir = false;
    };
    // One folder's notices of the period: the last word on each name, so a name is looked up
    // once however often it changed.
    struct PendingFolder
    {
        QHash<QByteArray, quint32> names;
        QList<std::pair<QByteArray, QByteArray>> renamed;
        bool overflow = false;
    };

    void readEvents();
    void readMounts();
    void flush();
    void rewatch();
    void handleEvent(int wd, quint32 mask, quint32 cookie, const QByteArray &name);
    void schedule();
    void addNotice(const QByteArray &folder, quint32 what, const QByteArray &name, const QByteArray &other = {});
    void ancestorLost(const QByteArray &ancestor, const QByteArray &name, const QByteArray &newPath);
    // A notice in the shell's terms about an object in `folder`; past a bound the folder gets one
    // UpdateDir instead of one notice per object.
    void addShellNotice(const QByteArray &folder, quint32 event, const QByteArray &path,
                        const QByteArray &other = {});

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QList<MountEntry> m_mounts;
    QHash<QByteArray, int> m_shown;              // path -> views showing it
    QHash<QByteArray, int> m_kernelShown;        // the same, for those the kernel watches
    QHash<QByteArray, Watch> m_watches;          // path -> watch (shown folders and ancestors)
    QHash<int, QList<QByteArray>> m_pathsOfWd;   // a folder reached by two paths has one wd
    QHash<quint32, PendingMove> m_moves;         // IN_MOVED_FROM waiting for its IN_MOVED_TO
    QHash<QByteArray, PendingFolder> m_pending;
    QList<std::tuple<quint32, PIDL, PIDL>> m_notices;
    QSet<QByteArray> m_updatedDirs; // folders whose notices went past the bound
    QTimer m_timer;
};

} // namespace korv

Q_DECLARE_METATYPE(korv::FolderNotices)
