/*
 * Compares two files by modification time, size and contents, and checks pairs of files for equal
 * contents. FindFileDifferences writes a three-section report through env.append, then reads both
 * files in equal chunks via compareOpen. compareOpen stops at the first differing byte, a read
 * error or a cancel. SameFileContents and ContentsComparer::Same use the same chunked comparison
 * to answer yes or no over a size the caller gives, and the comparer keeps its buffers across
 * calls. All reads go through a CoreIO, either the caller's or a local default.
 */
#include "compare/filediff.h"

#include "companion/fileop/coreio.h"
#include "companion/fileop/job.h"
#include "companion/fileop/textcodec.h"
#include "companion/progress.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace korv {

namespace {

// At most this many bytes, from the first difference on, are kept for the report.
constexpr int kKeptBytes = 10;

struct FileFacts
{
    bool known = false;
    bool regular = false;
    qint64 size = 0;
    qint64 mtime100ns = 0;
};

FileFacts diffFactsOf(const QByteArray &path)
{
    FileFacts f;
    struct stat st;
    // stat follows symbolic links, so a link is described by its target. A failed stat leaves
    // known false.
    if (::stat(path.constData(), &st) != 0)
        return f;
    f.known = true;
    f.regular = S_ISREG(st.st_mode);
    // Only regular files get a size; any other kind counts as 0.
    f.size = f.regular ? qint64(st.st_size) : 0;
    // Time in 100 ns units: 1 s and 250 ns give 10000002, and any remainder below 100 ns is
    // dropped.
    f.mtime100ns = qint64(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
    return f;
}

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Opens a regular file for reading; a FIFO must not block the open, and a device, FIFO or socket
// is never read.
UniqueFd openRegular(CoreIO &io, const QByteArray &path)
{
    UniqueFd fd(io.openAt(AT_FDCWD, path, kOpenFlags, 0, path));
    struct stat st;
    // fstat checks the object actually opened rather than the name, which may have changed since
    // diffFactsOf looked.
    if (fd.valid() && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))
        fd.reset();
    return fd;
}

// Reads exactly `length` bytes at `offset`: 0, the errno of a failed read, or -1 for a file that
// ended early (it shrank since its size was read).
int readFully(CoreIO &io, int fd, char *buffer, qint64 length, qint64 offset, const QByteArray &path)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = io.pread(fd, buffer + done, size_t(length - done), offset + done, path);
        if (n < 0) {
            // A read interrupted by a signal is retried at the same place.
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A zero-byte read before length is reached means the file ended.
        if (n == 0)
            return -1;
        done += n;
    }
    return 0;
}

// The offset of the first differing byte of two equal-length blocks, or -1. The blocks are
// compared whole first (the common case: no difference at all), then four bytes at a time.
qint64 firstDifference(const char *a, const char *b, qint64 length)
{
    if (std::memcmp(a, b, size_t(length)) == 0)
        return -1;
    qint64 i = 0;
    // Word steps find the word holding the first difference, and the byte loop starts at that
    // word. For a difference at byte 6 of 10, the word loop stops at 4 and the byte loop returns
    // 6. Bytes after the last whole word are always left to the byte loop.
    for (; i + 4 <= length; i += 4) {
        quint32 x, y;
        std::memcpy(&x, a + i, 4);
        std::memcpy(&y, b + i, 4);
        if (x != y)
            break;
    }
    for (; i < length; ++i) {
        if (a[i] != b[i])
            return i;
    }
    return -1;
}

QString bytesText(const char *bytes, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QStringLiteral(" %1").arg(quint8(bytes[i]), 2, 16, QLatin1Char('0'));
    s += QStringLiteral(" [");
    for (int i = 0; i < count; ++i) {
        const quint8 b = quint8(bytes[i]);
        s += QLatin1Char(' ');
        s += (b < 32 || b == 127) ? QChar(u'.') : QChar(Cp1252ToUnicode(b));
    }
    s += QStringLiteral(" ]");
    return s;
}

struct Contents
{
    FileDiffOutcome outcome = FileDiffOutcome::NoDifference;
    qint64 offset = -1;
    QByteArray kept1, kept2;
    int readError = 0;   // errno of a failed read; -1 for a file that ended early
};

// The chunk two files of which `length` bytes are compared are read in: 256 KiB, or the whole
// length rounded up to 4 bytes.
qint64 chunkFor(qint64 length)
{
    // 10 bytes give 12. A length of 0 would give a chunk of 0 and a division by zero in
    // compareOpen, so each caller returns before this for size 0.
    return length < kFileDiffChunk ? (length + 3) / 4 * 4 : kFileDiffChunk;
}

// Compares the first `length` bytes of two open files chunk by chunk, in buffers of at least
// chunkFor(length) bytes.
Contents compareOpen(CoreIO &io, int fd1, int fd2, const QByteArray &p1, const QByteArray &p2, qint64 length,
                     char *buffer1, char *buffer2, Progress *progress, const std::function<void()> &processEvents)
{
    Contents r;
    const qint64 chunk = chunkFor(length);
    // Rounded up: a length of two and a half chunks gives 3 chunks, the last one half full.
    const qint64 chunks = (length + chunk - 1) / chunk;
    if (progress)
        progress->setRange(1, chunks + 1);
    for (qint64 i = 0; i < chunks; ++i) {
        // Cancel is checked before each chunk, so it takes effect at the next chunk boundary.
        if (progress && progress->isCancelled()) {
            r.outcome = FileDiffOutcome::Aborted;
            return r;
        }
        if (processEvents)
            processEvents();
        const qint64 at = i * chunk;
        const qint64 n = qMin(chunk, length - at);
        int e = readFully(io, fd1, buffer1, n, at, p1);
        // The second file is read only after the first read succeeded. Either failure ends the
        // comparison with its code.
        if (e == 0)
            e = readFully(io, fd2, buffer2, n, at, p2);
        if (e != 0) {
            // Bytes that were never read cannot be told equal or not: no verdict after this.
            r.outcome = FileDiffOutcome::Error;
            r.readError = e;
            return r;
        }
        const qint64 d = firstDifference(buffer1, buffer2, n);
        if (d >= 0) {
            // Kept bytes stop at the chunk's end: a difference at 8 in a 12-byte chunk keeps 4
            // bytes, even if the files go on.
            const int keep = int(qMin<qint64>(kKeptBytes, n - d));
            r.outcome = FileDiffOutcome::Different;
            r.offset = at + d;
            r.kept1 = QByteArray(buffer1 + d, keep);
            r.kept2 = QByteArray(buffer2 + d, keep);
            return r;
        }
        if (progress)
            progress->step();
    }
    // Reaching here means every byte up to length matched, so the outcome stays NoDifference.
    return r;
}

} // namespace

// d is in 100 ns units: 15000000 gives " 1.500 seconds", and 0 gives an empty string. Days, hours
// and minutes appear only when nonzero. The seconds show only as many three-digit groups as their
// last nonzero digit needs, so d = 1 gives " 0.0000001 seconds".
QString TimeDifferenceText(quint64 d)
{
    QString s;
    const quint64 days = d / 864000000000ull;
    const quint64 hours = d / 36000000000ull % 24;
    const quint64 minutes = d / 600000000ull % 60;
    const quint64 secs = d / 10000000ull % 60;
    const quint64 ms = d / 10000ull % 1000;
    const quint64 us = d / 10ull % 1000;
    const quint64 t = d % 10;
    if (days)
        s += QStringLiteral(" %1 day(s)").arg(days);
    if (hours)
        s += QStringLiteral(" %1 hour(s)").arg(hours);
    if (minutes)
        s += QStringLiteral(" %1 minute(s)").arg(minutes);
    const auto three = [](quint64 v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); };
    if (t)
        s += QStringLiteral(" %1.%2%3%4 seconds").arg(secs).arg(three(ms), three(us)).arg(t);
    else if (us)
        s += QStringLiteral(" %1.%2%3 seconds").arg(secs).arg(three(ms), three(us));
    else if (ms)
        s += QStringLiteral(" %1.%2 seconds").arg(secs).arg(three(ms));
    else if (secs)
        s += QStringLiteral(" %1 second(s)").arg(secs);
    return s;
}

FileDiffOutcome FindFileDifferences(const QString &file1, const QString &file2, FileDiffEnv &env)
{
    const auto out = [&](const QString &piece) {
        if (env.append)
            env.append(piece);
    };
    const QByteArray p1 = QFile::encodeName(file1);
    const QByteArray p2 = QFile::encodeName(file2);
    const FileFacts f1 = diffFactsOf(p1);
    const FileFacts f2 = diffFactsOf(p2);

    out(QStringLiteral("Last Modification: "));
    // If either stat failed, the time and size sections say ERROR. Neither file then counts as
    // regular, so the contents section reports that a file cannot be opened.
    if (!f1.known || !f2.known) {
        out(QStringLiteral("ERROR\r\n"));
    } else if (f1.mtime100ns == f2.mtime100ns) {
        out(QStringLiteral("No Difference\r\n"));
    } else {
        const bool firstNewer = f1.mtime100ns > f2.mtime100ns;
        // Always the larger value minus the smaller, so d is never negative.
        const quint64 d = firstNewer ? quint64(f1.mtime100ns - f2.mtime100ns) : quint64(f2.mtime100ns - f1.mtime100ns);
        out(QStringLiteral("\r\n   File %1 is newer by").arg(firstNewer ? 1 : 2));
        out(TimeDifferenceText(d));
        out(QStringLiteral("\r\n"));
    }

    out(QStringLiteral("\r\nFile sizes: "));
    if (!f1.known || !f2.known) {
        out(QStringLiteral("ERROR\r\n"));
    } else if (f1.size == f2.size) {
        out(QStringLiteral("No Difference\r\n"));
    } else {
        const bool firstLarger = f1.size > f2.size;
        out(QStringLiteral("\r\n   File %1 is larger by %2 byte(s)\r\n")
                .arg(firstLarger ? 1 : 2)
                .arg(quint64(firstLarger ? f1.size - f2.size : f2.size - f1.size)));
    }

    out(QStringLiteral("\r\nContents: "));
    // Empty regular files are judged by their sizes without being opened: two empty files match,
    // and one empty file against a non-empty one differs.
    if (f1.known && f2.known && f1.regular && f2.regular && (f1.size == 0 || f2.size == 0)) {
        if (f1.size == 0 && f2.size == 0)
            out(QStringLiteral("\r\n   Both files are empty\r\n"));
        else
            out(QStringLiteral("\r\n   File %1 is empty\r\n").arg(f1.size == 0 ? 1 : 2));
        return f1.size == f2.size ? FileDiffOutcome::NoDifference : FileDiffOutcome::Different;
    }
    CoreIO defaultIo;
    // env.io replaces the local CoreIO when it is set.
    CoreIO &io = env.io ? *env.io : defaultIo;
    UniqueFd fd1, fd2;
    if (f1.regular && f2.regular) {
        fd1 = openRegular(io, p1);
        // The second file is opened only after the first opened, and only when both were regular
        // at stat time.
        if (fd1.valid())
            fd2 = openRegular(io, p2);
    }
    if (!fd1.valid() || !fd2.valid()) {
        out(QStringLiteral("ERROR: cannot open file\r\n"));
        return FileDiffOutcome::Error;
    }
    if (env.progress) {
        env.progress->setLine(0, QStringLiteral("File 1:"));
        env.progress->setLine(1, file1);
        env.progress->setLine(2, QStringLiteral("File 2:"));
        env.progress->setLine(3, file2);
    }
    // Only the shorter length is compared; bytes past it show only in the size section.
    const qint64 shorter = qMin(f1.size, f2.size);
    Contents c;
    const size_t chunk = size_t(chunkFor(shorter));
    std::unique_ptr<char[]> b1(new (std::nothrow) char[chunk]);
    std::unique_ptr<char[]> b2(new (std::nothrow) char[chunk]);
    // A failed allocation is handled like a failed read, with ENOMEM as its code.
    if (!b1 || !b2) {
        c.outcome = FileDiffOutcome::Error;
        c.readError = ENOMEM;
    } else {
        c = compareOpen(io, fd1.get(), fd2.get(), p1, p2, shorter, b1.get(), b2.get(), env.progress,
                        env.processEvents);
    }
    switch (c.outcome) {
    case FileDiffOutcome::Aborted:
        out(QStringLiteral("Aborted\r\n"));
        break;
    case FileDiffOutcome::Error:
        if (c.readError == ENOMEM) {
            if (env.showError)
                env.showError(ENOMEM);
            out(QStringLiteral("ERROR: not enough memory\r\n"));
        } else {
            // A readError of -1 means a file ended early and is no errno, so showError is called
            // only for positive codes.
            if (c.readError > 0 && env.showError)
                env.showError(c.readError);
            out(QStringLiteral("ERROR: cannot read from file\r\n"));
        }
        break;
    case FileDiffOutcome::Different:
        out(QStringLiteral("\r\n   Found difference at byte offset %1 (0x%2):")
                .arg(quint64(c.offset))
                .arg(QString::number(quint64(c.offset), 16).toUpper()));
        out(QStringLiteral("\r\n   File 1:") + bytesText(c.kept1.constData(), int(c.kept1.size())));
        out(QStringLiteral("\r\n   File 2:") + bytesText(c.kept2.constData(), int(c.kept2.size())));
        out(QStringLiteral("\r\n"));
        break;
    case FileDiffOutcome::NoDifference:
        // An equal prefix with different sizes still returns NoDifference; the text says it covers
        // only the shorter length.
        out(f1.size != f2.size ? QStringLiteral("No Difference (up to the length of the shortest file)\r\n")
                               : QStringLiteral("No Difference\r\n"));
        break;
    }
    return c.outcome;
}

// Compares the first size bytes; the files' own lengths are not checked. A file shorter than size
// ends early and gives false, as does any open, allocation or read failure.
bool SameFileContents(const QByteArray &path1, const QByteArray &path2, qint64 size, CoreIO *ioIn)
{
    CoreIO defaultIo;
    CoreIO &io = ioIn ? *ioIn : defaultIo;
    UniqueFd fd1 = openRegular(io, path1);
    UniqueFd fd2 = fd1.valid() ? openRegular(io, path2) : UniqueFd();
    if (!fd1.valid() || !fd2.valid())
        return false;
    // Both files opened and no bytes are to be compared, so they count as equal; this also keeps
    // chunkFor(0) from being used.
    if (size == 0)
        return true;
    const size_t chunk = size_t(chunkFor(size));
    std::unique_ptr<char[]> b1(new (std::nothrow) char[chunk]);
    std::unique_ptr<char[]> b2(new (std::nothrow) char[chunk]);
    return b1 && b2
        && compareOpen(io, fd1.get(), fd2.get(), path1, path2, size, b1.get(), b2.get(), nullptr, {}).outcome
               == FileDiffOutcome::NoDifference;
}

ContentsComparer::ContentsComparer(CoreIO *io)
    : m_io(io)
{
}

ContentsComparer::~ContentsComparer() = default;

int ContentsComparer::open(CoreIO &io, const FileRef &file)
{
    // The caller's listing saw a regular file by this name, so there is no fstat to ask again
    // (on a tree of small files it costs as much as a tenth of the time): a link that took the
    // name since is not followed, and a FIFO or folder fails its read (ESPIPE, EISDIR), which
    // makes the pair differ.
    return io.openAt(file.dirFd, file.name, kOpenFlags | O_NOFOLLOW, 0, file.path);
}

bool ContentsComparer::Same(const FileRef &file1, const FileRef &file2, qint64 size)
{
    CoreIO defaultIo;
    CoreIO &io = m_io ? *m_io : defaultIo;
    const UniqueFd fd1(open(io, file1));
    // When the first open fails, fd2 holds -1 and the second file is never opened.
    const UniqueFd fd2(fd1.valid() ? open(io, file2) : -1);
    if (!fd1.valid() || !fd2.valid())
        return false;
    if (size == 0)
        return true;
    const size_t chunk = size_t(chunkFor(size));
    // Buffers are kept across calls and only grow, so a smaller pair after a larger one reuses
    // them. Resetting frees the old pair first. If either allocation fails, capacity drops to 0,
    // this call answers false, and the next call tries again.
    if (m_capacity < chunk) {
        m_buffer1.reset(new (std::nothrow) char[chunk]);
        m_buffer2.reset(new (std::nothrow) char[chunk]);
        m_capacity = m_buffer1 && m_buffer2 ? chunk : 0;
        if (!m_capacity)
            return false;
    }
    return compareOpen(io, fd1.get(), fd2.get(), file1.path, file2.path, size, m_buffer1.get(), m_buffer2.get(),
                       nullptr, {}).outcome == FileDiffOutcome::NoDifference;
}

} // namespace korv
