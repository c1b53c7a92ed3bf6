#pragma once

#include "quickfind/fifdata.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korv {

class CoreIO;

// What became of a listed object.
enum QfKind : int {
    QF_FOUND = 0,
    QF_SKIP_SIZE = 1,       // too large, or gone
    QF_SKIP_NOT_TEXT = 2,
    QF_SKIP_UNREADABLE = 3, // a file or folder that could not be read, or a folder that is gone
};

// The record each result item carries.
struct QfResult
{
    QByteArray path;
    int occurrence = 0; // of the occurrences listed from the same file, from 0
    int kind = QF_FOUND;
};

struct QfItem
{
    QString markup;
    QfResult record;
};

struct QfCounters
{
    quint32 found = 0;    // files listed (names) or files with a match (text)
    quint32 matches = 0;  // occurrences listed (text)
    quint32 searched = 0;
    quint32 skipped = 0;
};

enum class QfEnd { Running, Finished, LimitReached, Stopped };

// What a search and its window share. The worker only appends and the window only takes, each
// under the lock for a moment; neither ever waits for the other. Whoever lets go last frees it, so
// a window may close while its search still runs.
class QfSearchState
{
public:
    void RequestStop() { m_stop.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return m_stop.load(std::memory_order_relaxed); }

    static constexpr size_t kChunk = 1024;

    // The worker's side. Items are handed over in chunks, so neither side ever moves or reallocates
    // many items while holding the lock.
    void Append(QfItem item);
    // Hands over what Append collected.
    void Flush();
    void SetStatus(const QString &markup);
    // Records the end and calls the wake function.
    void Finish(const QfCounters &counters, QfEnd end);

    // The window's side: `wake` is called on the worker's thread when the search ends, so it
    // must only post to the window. Setting an empty one (before the window goes) waits for a
    // call in progress, which only posts: the window is never reached after that.
    void SetWake(std::function<void()> wake);

    // The window's side: everything since the last call.
    struct Taken
    {
        std::vector<std::vector<QfItem>> chunks;
        std::optional<QString> status;
        QfEnd end = QfEnd::Running; // not Running once the search is over
        QfCounters counters;
    };
    Taken Take();

private:
    std::atomic<bool> m_stop{false};
    std::vector<QfItem> m_collecting; // the worker's own, not shared
    QMutex m_mutex;
    std::vector<std::vector<QfItem>> m_chunks;
    std::optional<QString> m_status;
    std::function<void()> m_wake;
    QfEnd m_end = QfEnd::Running;
    QfCounters m_counters;
};

// One search over a copy of the window's data: the selected files, the selected folders or the
// whole folder, by name masks (mode 1) or for a text inside the files (mode 2). The limit, the
// counters and the occurrence numbers are its own, so the list never holds more than the limit.
class QfSearch
{
public:
    static constexpr qint64 kMaxFileSize = 0x200000; // from this size on a file is not searched
    static constexpr int kStatusIntervalMs = 500;

    // `io` (for tests) must outlive the search.
    QfSearch(FIF_DATA data, std::shared_ptr<QfSearchState> state, CoreIO *io = nullptr);
    ~QfSearch();
    QfSearch(const QfSearch &) = delete;
    QfSearch &operator=(const QfSearch &) = delete;

    // The whole search, on the worker thread; ends with QfSearchState::Finish.
    void Run();

    int Mode() const;
    // The root relative to which items show their paths: the folder with a trailing '/'.
    const QByteArray &Root() const;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace korv
