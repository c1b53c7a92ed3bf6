#include "companion/shell/fslister.h"
#include "companion/log.h"
#include "companion/shell/fsitems.h"
#include "companion/shell/listing.h"

#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korv {

namespace {

constexpr size_t kDentsBuffer = 256 * 1024;
// The first batch is small so that a big folder shows its first rows at once; later ones are
// large so that the receiver merges few of them.
constexpr size_t kFirstChunk = 256;
constexpr size_t kChunk = 2048;
constexpr size_t kParallelFrom = 512;

struct linux_dirent64
{
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Every name of the folder in one arena: 100,000 names cost one allocation, not 100,000.
struct NameTable
{
    std::vector<char> arena;
    struct Entry
    {
        quint32 offset;
        quint32 length;
        unsigned char type;
    };
    std::vector<Entry> entries;

    QByteArray name(size_t i) const
    {
        return QByteArray(arena.data() + entries[i].offset, qsizetype(entries[i].length));
    }
};

int readNames(int fd, NameTable &table, const ListingChannel &channel, bool foldersOnly)
{
    std::vector<char> buffer(kDentsBuffer);
    for (;;) {
        if (channel.cancelled())
            return ECANCELED;
        const long n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        for (long pos = 0; pos < n;) {
            const auto *d = reinterpret_cast<const linux_dirent64 *>(buffer.data() + pos);
            pos += d->d_reclen;
            const size_t length = ::strlen(d->d_name);
            if ((length == 1 && d->d_name[0] == '.') || (length == 2 && d->d_name[0] == '.' && d->d_name[1] == '.'))
                continue;
            // Only an unknown type or a link may still turn out to be a folder.
            if (foldersOnly && d->d_type != DT_DIR && d->d_type != DT_LNK && d->d_type != DT_UNKNOWN)
                continue;
            table.entries.push_back({quint32(table.arena.size()), quint32(length), d->d_type});
            table.arena.insert(table.arena.end(), d->d_name, d->d_name + length);
        }
    }
}

} // namespace

int listerThreadCount()
{
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

namespace {

void listFolder(const QByteArray &path, ListingChannel &channel, bool foldersOnly)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        channel.finish(errno);
        return;
    }
    NameTable names;
    const int error = readNames(fd, names, channel, foldersOnly);
    if (error != 0) {
        ::close(fd);
        channel.finish(error);
        return;
    }
    const QSet<QByteArray> hidden = readHiddenList(fd);

    const size_t total = names.entries.size();
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (;;) {
            if (channel.cancelled())
                return;
            const size_t want = next.load(std::memory_order_relaxed) == 0 ? kFirstChunk : kChunk;
            const size_t begin = next.fetch_add(want);
            if (begin >= total)
                return;
            const size_t end = std::min(total, begin + want);
            QList<ShellItem> batch;
            batch.reserve(qsizetype(end - begin));
            for (size_t i = begin; i < end; ++i) {
                const unsigned char type = names.entries[i].type;
                // A folder tree needs no more of a folder than its entry says; only links and
                // entries of unknown type are examined, to learn whether they lead to a folder.
                std::optional<ShellItem> item = foldersOnly && type == DT_DIR
                    ? makeFolderEntryItem(names.name(i), hidden)
                    : makeFileItem(fd, names.name(i), hidden, type);
                if (item && (!foldersOnly || (*item)->isFolder()))
                    batch.append(std::move(*item));
            }
            channel.push(std::move(batch));
        }
    };

    const int threads = total >= kParallelFrom ? listerThreadCount() : 1;
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread &t : helpers)
        t.join();
    ::close(fd);
    channel.finish(channel.cancelled() ? ECANCELED : 0);
}

} // namespace

void listDirectory(const QByteArray &path, ListingChannel &channel)
{
    listFolder(path, channel, false);
}

void listSubfolders(const QByteArray &path, ListingChannel &channel)
{
    listFolder(path, channel, true);
}

} // namespace korv
