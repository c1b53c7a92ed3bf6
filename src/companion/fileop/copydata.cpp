// The data part of copying one file: a clone where the file systems share blocks, otherwise
// kernel copies, otherwise a read and write loop; holes stay holes.

#include "companion/fileop/copyengine.h"
#include "companion/fileop/targetfile.h"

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
    Span span;
    span.in = in;
    span.inOffset = offset;
    span.out = out;
    span.outOffset = offset;
    span.length = end < 0 ? -1 : end - offset;
    span.srcDev = st.st_dev;
    span.dstDev = dstDev;
    span.sourceEmpty = st.st_size == 0;
    span.srcPath = srcPath;
    span.dstPath = dstPath;
    return korv::copySpan(m_job, span, failedPath);
}

int copySpan(FileOpJob &job, const Span &span, QByteArray *failedPath, qint64 *copied)
{
    CoreIO &io = job.io;
    qint64 done = 0;
    const qint64 length = span.length;
    const auto finish = [&](int e) {
        if (copied)
            *copied = done;
        return e;
    };
    *failedPath = span.dstPath;
    if (job.copyRangeWorks(span.srcDev, span.dstDev)) {
        size_t chunk = kRangeChunk;
        QElapsedTimer timer;
        for (;;) {
            if (job.cancelled())
                return finish(ECANCELED);
            if (length >= 0 && done >= length)
                return finish(0);
            const size_t want = length < 0 ? chunk : size_t(qMin<qint64>(qint64(chunk), length - done));
            qint64 inOff = span.inOffset + done, outOff = span.outOffset + done;
            timer.start();
            const ssize_t n = io.copyRange(span.in, &inOff, span.out, &outOff, want, span.srcPath, span.dstPath);
            if (n > 0) {
                done += n;
                job.addProgress(n);
                // Fewer, larger kernel copies are faster (and let a network file system copy on
                // the server in one go); the chunk grows while it stays quick enough for Cancel
                // and the progress to answer within a fraction of a second.
                if (size_t(n) == chunk && chunk < kMaxRangeChunk && timer.elapsed() < 25)
                    chunk *= 2;
                continue;
            }
            if (n == 0 && (done > 0 || span.sourceEmpty))
                return finish(0);
            if (n < 0 && done == 0 && unsupported(errno))
                job.copyRangeFails(span.srcDev, span.dstDev);
            // Anything else goes on with the plain loop from where the kernel stopped: a kernel
            // copy that fails cannot say whether reading or writing failed, the loop can (and
            // when nothing was copied although the file has a size, the loop decides).
            break;
        }
    }
    CSBuf *buf = job.buffer();
    if (!buf)
        return finish(ENOMEM);
    for (;;) {
        if (job.cancelled())
            return finish(ECANCELED);
        if (length >= 0 && done >= length)
            return finish(0);
        const size_t want = length < 0 ? size_t(buf->capacity()) : size_t(qMin<qint64>(buf->capacity(), length - done));
        const ssize_t n = io.pread(span.in, buf->data(), want, span.inOffset + done, span.srcPath);
        if (n < 0) {
            *failedPath = span.srcPath;
            return finish(errno);
        }
        if (n == 0)
            return finish(0);
        if (io.pwriteAll(span.out, buf->data(), size_t(n), span.outOffset + done, span.dstPath) != n)
            return finish(errno ? errno : ENOSPC);
        done += n;
        job.addProgress(n);
    }
}

} // namespace korv
