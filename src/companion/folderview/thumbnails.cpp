/*
 * Supplies thumbnails to the view through a detached worker thread per loader and the freedesktop
 * cache folders. request refills a shared queue under its mutex. The worker pops one path at a
 * time, runs loadOrCreate, and posts the image back with a queued call to deliver. deliver adds
 * the pixmap to a cost-limited cache, or records that the path has none. The Shared block is held
 * by both sides. The destructor clears the receiver and sets stop under the mutex, so the worker
 * posts nothing more and exits when it next checks.
 */
#include "companion/folderview/thumbnails.h"
#include "companion/shell/dataobject.h"
#include "companion/shell/folderentries.h"
#include "companion/shell/mimebyname.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

// Pictures larger than 64 MiB on disk are not decoded.
constexpr qint64 kMaxSourceBytes = 64 * 1024 * 1024;
// Kilobytes of pixmaps kept (the cache's cost unit).
constexpr int kPixmapCacheKb = 64 * 1024;

} // namespace

// The queue between the view and its worker. The worker holds it too, so it outlives the loader.
struct ThumbnailLoader::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QByteArray> queue;
    // Thumbnail edge, 128 or 256, set by request and read by the worker together with each path.
    int size = 128;
    bool stop = false;
    // Set to null by the destructor; the worker checks it under the mutex before posting a result.
    ThumbnailLoader *receiver = nullptr;
};

ThumbnailLoader::ThumbnailLoader(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    // Costs are counted in kilobytes, so the cache holds about 64 MiB of pixmaps.
    m_pixmaps.setMaxCost(kPixmapCacheKb);
    m_shared->receiver = this;
    std::thread([shared = m_shared] {
        for (;;) {
            QByteArray path;
            int size = 0;
            {
                std::unique_lock lock(shared->mutex);
                // Sleeps until a path is queued or stop is set; stop wins even when paths are
                // still waiting.
                shared->wake.wait(lock, [&] { return shared->stop || !shared->queue.empty(); });
                if (shared->stop)
                    return;
                path = shared->queue.front();
                shared->queue.pop_front();
                size = shared->size;
            }
            // Runs without the lock, so request can replace the queue while a thumbnail is being
            // made.
            const QImage image = loadOrCreate(path, size, true);
            std::lock_guard lock(shared->mutex);
            if (shared->receiver) {
                ThumbnailLoader *receiver = shared->receiver;
                QMetaObject::invokeMethod(receiver, [receiver, path, image] { receiver->deliver(path, image); },
                                          Qt::QueuedConnection);
            }
        }
    }).detach();
}

ThumbnailLoader::~ThumbnailLoader()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
    m_shared->stop = true;
    m_shared->queue.clear();
    m_shared->wake.notify_all();
}

void ThumbnailLoader::setActive(bool active)
{
    // An inactive loader drops what is waiting and ignores requests; finished pixmaps stay cached.
    m_active = active;
    if (!active) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->queue.clear();
    }
}

void ThumbnailLoader::request(const QList<QByteArray> &paths, int size)
{
    if (!m_active)
        return;
    // Sizes up to 128 use 128 and larger ones 256, matching the two cache folders.
    const int wanted = size <= 128 ? 128 : 256;
    std::lock_guard lock(m_shared->mutex);
    if (wanted != m_shared->size) {
        m_shared->size = wanted;
        // Cached pixmaps and the paths marked as having none hold only for one size, so both are
        // cleared when it changes.
        m_pixmaps.clear();
        m_none.clear();
    }
    // The waiting paths are replaced rather than added to, in the order the view gives them.
    m_shared->queue.clear();
    for (const QByteArray &path : paths) {
        // Paths that already have a pixmap or are known to have none are not queued again.
        if (!m_pixmaps.contains(path) && !m_none.contains(path))
            m_shared->queue.push_back(path);
    }
    m_shared->wake.notify_all();
}

std::optional<QPixmap> ThumbnailLoader::thumbnail(const QByteArray &path) const
{
    // The cache keeps the pixmap; the caller gets a copy.
    if (const QPixmap *p = m_pixmaps.object(path))
        return *p;
    return std::nullopt;
}

void ThumbnailLoader::deliver(const QByteArray &path, const QImage &image)
{
    // A null image marks the path as having none, so it is not queued again until the size
    // changes.
    if (image.isNull()) {
        m_none.insert(path);
        return;
    }
    // Cost is the image's size in kilobytes, at least 1: a 256x256 32-bit image is 262144 bytes,
    // which gives 256.
    m_pixmaps.insert(path, new QPixmap(QPixmap::fromImage(image)), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    Q_EMIT thumbnailReady(path);
}

QByteArray ThumbnailLoader::cacheName(const QByteArray &path)
{
    // The file name is the hex MD5 of the file URI plus ".png", as the freedesktop cache names its
    // entries.
    return QCryptographicHash::hash(fileUrlOf(path), QCryptographicHash::Md5).toHex() + ".png";
}

QString ThumbnailLoader::cacheFolder(int size)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + (size <= 128 ? QStringLiteral("/thumbnails/normal") : QStringLiteral("/thumbnails/large"));
}

QImage ThumbnailLoader::loadOrCreate(const QByteArray &path, int size, bool store)
{
    struct stat st;
    // Only regular files: a FIFO or device must never be opened for reading, nor a kernel file
    // that only looks regular.
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || IsOnPseudoFileSystem(path))
        return {};
    // The URI and the whole-second modification time are compared with the ones stored in the
    // cached PNG's text fields.
    const QByteArray uri = fileUrlOf(path);
    const QByteArray mtime = QByteArray::number(qint64(st.st_mtim.tv_sec));
    const QString cached = cacheFolder(size) + QLatin1Char('/') + QString::fromLatin1(cacheName(path));
    {
        // A cached image whose URI or modification time differs is stale and is made again below.
        QImageReader reader(cached, "png");
        QImage image;
        if (reader.read(&image) && image.text(QStringLiteral("Thumb::URI")).toUtf8() == uri
            && image.text(QStringLiteral("Thumb::MTime")).toUtf8() == mtime)
            return image;
    }
    const QByteArray baseName = path.mid(path.lastIndexOf('/') + 1);
    const QMimeType mime = mimeTypeOfFileName(QFile::decodeName(baseName));
    // Only names whose MIME type is an image, and files within the size limit, are decoded.
    if (!mime.name().startsWith(QLatin1String("image/")) || st.st_size > kMaxSourceBytes)
        return {};
    QImageReader reader(QFile::decodeName(path));
    reader.setAutoTransform(true);
    // The size is known before any pixels are decoded, so pictures above 200 megapixels are
    // refused.
    const QSize full = reader.size();
    if (!full.isValid() || qint64(full.width()) * full.height() > 200LL * 1000 * 1000)
        return {};
    const int edge = size <= 128 ? 128 : 256;
    // Only downscaling, with the aspect ratio kept: 4000x3000 at edge 256 is decoded as 256x192.
    if (full.width() > edge || full.height() > edge)
        reader.setScaledSize(full.scaled(edge, edge, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (store) {
        image.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
        image.setText(QStringLiteral("Thumb::MTime"), QString::fromLatin1(mtime));
        image.setText(QStringLiteral("Software"), QStringLiteral("Korvane"));
        // Written under a temporary name and renamed, private to the user, as the cache's rules ask.
        const QString folder = cacheFolder(size);
        // Checked before mkpath, so owner-only permissions are set only on a folder this call
        // creates, and on its parent.
        const bool existed = QFileInfo::exists(folder);
        if (QDir().mkpath(folder)) {
            if (!existed) {
                const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
                QFile::setPermissions(folder, owner);
                QFile::setPermissions(QFileInfo(folder).absolutePath(), owner);
            }
            // The process id in the temporary name keeps separate processes from writing the same
            // temporary file; the rename then replaces the cached file in one step, so readers
            // never see a partly written file.
            const QString temp = cached + QStringLiteral(".%1.tmp").arg(::getpid());
            QImageWriter writer(temp, "png");
            if (writer.write(image)) {
                QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
                // If the rename fails, the temporary file is removed.
                if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(cached).constData()) != 0)
                    QFile::remove(temp);
            } else {
                QFile::remove(temp);
            }
        }
    }
    return image;
}

} // namespace korv
