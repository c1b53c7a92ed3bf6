#include "companion/fileop/syncphoto.h"

#include "companion/fileop/fileopdata.h"
#include "companion/fileop/job.h"
#include "companion/picture/picture.h"
#include "companion/picture/picturesave.h"
#include "companion/progress.h"
#include "companion/shell/masks.h"

#include <QFile>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

bool writableType(int type)
{
    return type == IMAGE_BMP || type == IMAGE_JPEG || type == IMAGE_PNG || type == IMAGE_TIFF;
}

bool needsWork(const PhotoOptions &o, QSize size, int orientation)
{
    const bool turn = o.rotate && orientation >= 2;
    const bool larger = o.reduce && o.pixels > 0 && qMax(size.width(), size.height()) > o.pixels;
    return turn || larger;
}

int errorOf(PictureError e)
{
    return e == PictureError::TooLarge ? kErrImageTooLarge : kErrImageDamaged;
}

// The whole of a regular file, never blocking on anything else.
int readRegular(const QByteArray &path, QByteArray *data, struct stat *st)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno;
    UniqueFd guard(fd);
    if (::fstat(fd, st) != 0)
        return errno;
    if (!S_ISREG(st->st_mode))
        return kErrSpecialFile;
    // A picture too large to decode is not read whole either.
    if (st->st_size > iPicture::AllocationLimit())
        return kErrImageTooLarge;
    data->resize(qsizetype(st->st_size));
    qint64 got = 0;
    while (got < st->st_size) {
        const ssize_t r = ::pread(fd, data->data() + got, size_t(st->st_size - got), got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return errno;
        if (r == 0)
            break;
        got += r;
    }
    data->truncate(got);
    return 0;
}

struct PhotoOutcome
{
    int error = 0;
    QByteArray path; // what the error speaks of
};

// Takes the picture steps of a run: each one a task on a pool of threads, at most a few more
// under way than there are threads, so a folder of large photos never sits in memory at once.
// The questions about failures are asked on the run's own thread, in the order of the steps.
class PhotoTaker : public SyncFileTaker
{
public:
    PhotoTaker(const PhotoOptions &options, IoFaultHook *hook)
        : m_options(options)
        , m_hook(hook)
    {
        m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
    }
    ~PhotoTaker() override
    {
        m_cancel.store(true);
        m_pool.waitForDone();
    }

    std::optional<Flow> take(FileOpJob &job, const SyncItem &, const QByteArray &srcPath,
                             const QByteArray &dstPath) override
    {
        if (ClassifyPhoto(srcPath, m_options) == PhotoNeed::Nothing)
            return std::nullopt;
        while (m_pending.size() >= size_t(m_pool.maxThreadCount()) + 2) {
            if (!collect(job, true))
                return Flow::Stop;
        }
        if (m_stop || job.cancelled())
            return Flow::Stop;
        auto promise = std::make_shared<std::promise<PhotoOutcome>>();
        m_pending.push_back(Pending{promise->get_future(), srcPath, dstPath});
        const PhotoOptions options = m_options;
        IoFaultHook *hook = m_hook;
        const std::atomic_bool *cancel = &m_cancel;
        // The task is built here and run on a pooled thread after the pool's own hand-over, which
        // is inside Qt where thread checkers cannot see it; the lock states it in the language. It
        // is a static, so the task reaches it before reading anything of its own.
        static std::mutex handOverLock;
        std::unique_lock handOver(handOverLock);
        m_pool.start([promise, srcPath, dstPath, options, hook, cancel] {
            { std::lock_guard taken(handOverLock); }
            PhotoOutcome o;
            o.error = cancel->load() ? ECANCELED : WritePhoto(srcPath, dstPath, options, hook, cancel, &o.path);
            promise->set_value(o);
        });
        handOver.unlock();
        // What has ended meanwhile is answered for now, so a question comes close to its cause.
        while (!m_pending.empty() && ready(m_pending.front())) {
            if (!collect(job, false))
                return Flow::Stop;
        }
        return Flow::Done;
    }

    void finish(FileOpJob &job, SyncRunResult &result) override
    {
        // A run that ends early leaves the steps that have not started alone.
        if (m_stop || job.cancelled())
            m_cancel.store(true);
        while (!m_pending.empty())
            collect(job, true);
        result.done -= m_notDone;
        m_notDone = 0;
    }

private:
    struct Pending
    {
        std::future<PhotoOutcome> outcome;
        QByteArray srcPath;
        QByteArray dstPath;
    };

    static bool ready(const Pending &p)
    {
        return p.outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    // Ends the oldest step under way; false once the run is to stop.
    bool collect(FileOpJob &job, bool wait)
    {
        Pending &p = m_pending.front();
        while (wait && !ready(p)) {
            if (job.cancelled())
                m_cancel.store(true);
            p.outcome.wait_for(std::chrono::milliseconds(50));
        }
        PhotoOutcome o = p.outcome.get();
        const QByteArray srcPath = p.srcPath;
        const QByteArray dstPath = p.dstPath;
        m_pending.pop_front();
        while (o.error != 0) {
            if (o.error == ECANCELED || m_stop) {
                ++m_notDone;
                break;
            }
            // A picture that does not decode stays so: trying again cannot help.
            const bool canRetry = o.error != kErrImageDamaged && o.error != kErrImageTooLarge;
            const ErrorChoice choice = job.reportError(o.path.isEmpty() ? srcPath : o.path, o.error, canRetry);
            if (choice == ErrorChoice::Retry) {
                o = PhotoOutcome{};
                o.error = WritePhoto(srcPath, dstPath, m_options, m_hook, &m_cancel, &o.path);
                continue;
            }
            ++m_notDone;
            if (choice == ErrorChoice::Cancel) {
                m_stop = true;
                m_cancel.store(true);
            }
            break;
        }
        return !m_stop && !job.cancelled();
    }

    const PhotoOptions m_options;
    IoFaultHook *m_hook;
    std::atomic_bool m_cancel{false};
    bool m_stop = false;
    int m_notDone = 0;
    std::deque<Pending> m_pending;
    QThreadPool m_pool;
};

} // namespace

PhotoNeed ClassifyPhoto(const QByteArray &path, const PhotoOptions &options, PhotoFacts *facts)
{
    PhotoFacts f;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        if (facts)
            *facts = f;
        return PhotoNeed::Nothing;
    }
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    f.type = iPicture::ImageTypeOfHeader(file.peek(32));
    if (writableType(f.type)) {
        QImageReader reader(&file);
        reader.setAutoTransform(false);
        f.size = reader.size();
        const QImageIOHandler::Transformations said = reader.transformation();
        for (int t = 2; t <= 8; ++t) {
            if (TransformationOfOrientation(t) == said)
                f.orientation = t;
        }
    }
    if (facts)
        *facts = f;
    if (!writableType(f.type))
        return PhotoNeed::Nothing;
    // A header that does not say its size is a damaged picture: it is tried, and named.
    if (!f.size.isValid())
        return PhotoNeed::Rewrite;
    return needsWork(options, f.size, f.orientation) ? PhotoNeed::Rewrite : PhotoNeed::Nothing;
}

int WritePhoto(const QByteArray &srcPath, const QByteArray &dstPath, const PhotoOptions &o, IoFaultHook *hook,
               const std::atomic_bool *cancel, QByteArray *failedPath)
{
    QByteArray dummy;
    QByteArray &failed = failedPath ? *failedPath : dummy;
    failed = srcPath;
    QByteArray original;
    struct stat st;
    if (const int e = readRegular(srcPath, &original, &st))
        return e;
    iPicture picture;
    const QSize fit = o.reduce && o.pixels > 0 ? QSize(o.pixels, o.pixels) : QSize();
    if (!picture.LoadData(original, fit))
        return errorOf(picture.Error());
    const int tag = picture.GetOrientation();
    const bool inPlace = srcPath == dstPath;
    const bool turn = o.rotate && tag >= 2;
    const bool larger = fit.isValid() && qMax(picture.GetImageSize().width(), picture.GetImageSize().height()) > o.pixels;
    QByteArray written;
    QString why;
    if (!turn && !larger) {
        // Nothing to change after all: a copy is the file as it is, an original stays.
        if (inPlace)
            return 0;
        written = original;
    } else if (!larger) {
        // Only turned: without loss where the picture's size allows it.
        std::optional<QByteArray> data = TurnedPictureData(original, picture.Type(), TurnOfOrientation(tag),
                                                           picture.GetJpegQuality(), &why);
        if (!data)
            return kErrImageDamaged;
        written = std::move(*data);
    } else {
        QImage image = picture.Image();
        if (turn)
            image = iPicture::Transformed(image, TurnOfOrientation(tag));
        std::optional<QByteArray> data = EncodePicture(image, picture.Type(), picture.GetJpegQuality(), &why);
        if (!data)
            return EIO;
        if (picture.Type() == IMAGE_JPEG) {
            // Pixels left as stored keep the tag that turns them.
            data = CarryJpegMetadata(original, *data, image.size(), &why, turn || tag < 2);
            if (!data)
                return kErrImageDamaged;
        }
        written = std::move(*data);
    }
    failed = dstPath;
    // A copy takes the source's mode and times (so the next run finds the two equal), never its
    // owner; a picture made over keeps all of its own.
    return WritePictureFile(QFile::decodeName(dstPath), written, st, inPlace, hook, cancel);
}

QList<QByteArray> PhotoSelection(const QByteArray &folder, const QList<QByteArray> &selection, const QString &mask)
{
    const Filter filter(mask);
    QList<QByteArray> out;
    for (const QByteArray &name : selection) {
        struct stat st;
        const QByteArray path = folder.endsWith('/') ? QByteArray(folder + name) : QByteArray(folder + '/' + name);
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode) || filter.isEmpty() || filter.Match(QFile::decodeName(name)))
            out.append(name);
    }
    return out;
}

SyncPlan PlanPhotosInPlace(const QByteArray &folder, const QList<QByteArray> &selection, const QString &mask,
                           const PhotoOptions &options, Progress *progress)
{
    SyncPlan plan;
    const Filter filter(mask);
    const auto join = [](const QByteArray &a, const QByteArray &b) {
        return a.endsWith('/') ? QByteArray(a + b) : QByteArray(a + '/' + b);
    };
    const auto cancelled = [&] {
        if (!plan.cancelled && progress && progress->isCancelled())
            plan.cancelled = true;
        return plan.cancelled;
    };
    std::function<void(const QByteArray &, const QByteArray &, const FileEnumEntry &)> visit;
    visit = [&](const QByteArray &dir, const QByteArray &rel, const FileEnumEntry &e) {
        if (cancelled())
            return;
        const QByteArray path = join(dir, e.name);
        if (e.kind == FileKind::Folder) {
            FileEnum inner;
            if (const int error = inner.Read(path)) {
                plan.unreadable.append({path, error});
                return;
            }
            for (const FileEnumEntry &child : inner.entries())
                visit(path, rel + '/' + child.name, child);
            return;
        }
        if (e.kind != FileKind::File || (!filter.isEmpty() && !filter.Match(QFile::decodeName(e.name))))
            return;
        if (progress) {
            progress->setLine(1, QFile::decodeName(rel));
            progress->step();
        }
        if (ClassifyPhoto(path, options) == PhotoNeed::Rewrite)
            plan.items.append(SyncItem{SyncAction::Rewrite, rel, e, e, true});
    };
    FileEnum top;
    if (const int error = top.Read(folder)) {
        plan.unreadable.append({folder, error});
        return plan;
    }
    for (const QByteArray &name : selection) {
        if (const FileEnumEntry *e = top.Find(name))
            visit(folder, name, *e);
    }
    return plan;
}

int DoSyncPhoto(QWidget *owner, FileOpData &request, const FileOpEnv *env)
{
    IoFaultHook *hook = env && env->io ? env->io->hook() : nullptr;
    PhotoTaker taker(request.sync ? request.sync->photo : PhotoOptions{}, hook);
    return DoSync(owner, request, env, &taker);
}

} // namespace korv
