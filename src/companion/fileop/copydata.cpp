// The data part of copying one file: a clone where the file systems share blocks, otherwise
// kernel copies, otherwise a read and write loop; holes stay holes.

#include "companion/fileop/copyengine.h"

#include <QElapsedTimer>

#include <cerrno>
#include <unistd.h>

namespace korv {

namespace {

// The first kernel copy of a file is small enough that Cancel answers at once; later ones grow.
constexpr size_t kRangeChunk = 4u << 20;
constexpr size_t kMaxRangeChunk = 1u << 30;

// Errors that only say "this way of copying is not available here".
bool unsupported(int e)
{
    return e == EOPNOTSUPP || e == ENOTTY || e == EXDEV || e == EINVAL || e == ENOSYS || e == EBADF
        || e == EPERM;
}

} // namespace

int Copier::writeData(int in, int out, const struct stat &st, dev_t dstDev, const QByteArray &srcPath,
                      const QByteArray &dstPath, QByteArray *failedPath)
{
    *failedPath = dstPath;
    if (st.st_size > 0 && m_job.cloneWorks(st.st_dev, dstDev)) {
        // A clone shares the blocks, holes included.
        if (m_job.io.cloneFile(out, in, dstPath) == 0) {
            m_job.addProgress(st.st_size);
            return 0;
        }
        if (!unsupported(errno))
            return errno;
        m_job.cloneFails(st.st_dev, dstDev);
    }
    // Fewer allocated blocks than the size means holes. Kernel copies on ext4 and tmpfs write
    // them out as zeros, so such a file is copied region by region.
    if (st.st_size > 0 && qint64(st.st_blocks) * 512 < qint64(st.st_size))
        return copySparse(in, out, st, dstDev, srcPath, dstPath, failedPath);
    return copySpan(in, out, 0, -1, st, dstDev, srcPath, dstPath, failedPath);
}

int Copier::copySparse(int in, int out, const struct stat &st, dev_t dstDev, const QByteArray &srcPath,
                       const QByteArray &dstPath, QByteArray *failedPath)
{
    const qint64 size = qint64(st.st_size);
    qint64 pos = 0;
    while (pos < size) {
        qint64 data = ::lseek(in, pos, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {
                data = size; // nothing but a hole up to the end
            } else if (errno == EINVAL || errno == EOPNOTSUPP) {
                // The file system cannot tell holes: everything from here is copied as data.
                return copySpan(in, out, pos, -1, st, dstDev, srcPath, dstPath, failedPath);
            } else {
                *failedPath = srcPath;
                return errno;
            }
        }
        if (data >= size)
            break;
        qint64 hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > size)
            hole = size; // shrunk meanwhile or grown: the copy keeps the size it was listed with
        m_job.addProgress(data - pos);
        if (const int e = copySpan(in, out, data, hole, st, dstDev, srcPath, dstPath, failedPath))
            return e;
        pos = hole;
    }
    if (pos < size)
        m_job.addProgress(size - pos);
    // A hole at the end is made by the size alone.
    if (m_job.io.ftruncate(out, size, dstPath) != 0) {
        *failedPath = dstPath;
        return errno;
    }
    return 0;
}

int Copier::copySpan(int in, int out, qint64 offset, qint64 end, const struct stat &st, dev_t dstDev,
                     const QByteArray &srcPath, const QByteArray &dstPath, QByteArray *failedPath)
{
    CoreIO &io = m_job.io;
    const qint64 start = offset;
    *failedPath = dstPath;
    if (m_job.copyRangeWorks(st.st_dev, dstDev)) {
        size_t chunk = kRangeChunk;
        QElapsedTimer timer;
        for (;;) {
            if (m_job.cancelled())
                return ECANCELED;
            if (end >= 0 && offset >= end)
                return 0;
            const size_t want = end < 0 ? chunk : size_t(qMin<qint64>(qint64(chunk), end - offset));
            qint64 inOff = offset, outOff = offset;
            timer.start();
            const ssize_t n = io.copyRange(in, &inOff, out, &outOff, want, srcPath, dstPath);
            if (n > 0) {
                offset += n;
                m_job.addProgress(n);
                // Fewer, larger kernel copies are faster (and let a network file system copy on
                // the server in one go); the chunk grows while it stays quick enough for Cancel
                // and the progress to answer within a fraction of a second.
                if (size_t(n) == chunk && chunk < kMaxRangeChunk && timer.elapsed() < 25)
                    chunk *= 2;
                continue;
            }
            if (n == 0 && (offset > start || st.st_size == 0))
                return 0;
            if (n < 0 && offset == start && unsupported(errno))
                m_job.copyRangeFails(st.st_dev, dstDev);
            // Anything else goes on with the plain loop from where the kernel stopped: a kernel
            // copy that fails cannot say whether reading or writing failed, the loop can (and
            // when nothing was copied although the file has a size, the loop decides).
            break;
        }
    }
    CSBuf *buf = m_job.buffer();
    if (!buf)
        return ENOMEM;
    for (;;) {
        if (m_job.cancelled())
            return ECANCELED;
        if (end >= 0 && offset >= end)
            return 0;
        const size_t want = end < 0 ? size_t(buf->capacity())
                                    : size_t(qMin<qint64>(buf->capacity(), end - offset));
        const ssize_t n = io.pread(in, buf->data(), want, offset, srcPath);
        if (n < 0) {
            *failedPath = srcPath;
            return errno;
        }
        if (n == 0)
            return 0;
        if (io.pwriteAll(out, buf->data(), size_t(n), offset, dstPath) != n)
            return errno ? errno : ENOSPC;
        offset += n;
        m_job.addProgress(n);
    }
}

} // namespace korv
