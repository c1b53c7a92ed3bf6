#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QSet>

#include <atomic>
#include <memory>
#include <optional>

namespace korv {

// Thumbnails for the large icon modes, through the freedesktop thumbnail cache
// ($XDG_CACHE_HOME/thumbnails): a cached thumbnail is used when its URI and modification time
// match the file; otherwise pictures are scaled down here and stored in the cache for every
// program. Everything is read and decoded on a worker; the view only gets finished pixmaps.
class ThumbnailLoader : public QObject
{
    Q_OBJECT

public:
    explicit ThumbnailLoader(QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    void setActive(bool active);
    // Replaces whatever is still waiting: the paths the view shows now, the first ones first.
    void request(const QList<QByteArray> &paths, int size);
    // A finished thumbnail; nothing while it is not (yet) there or the file has none.
    std::optional<QPixmap> thumbnail(const QByteArray &path) const;

    // The cache file's name of a path (MD5 of its file URI) and the folder for a size.
    static QByteArray cacheName(const QByteArray &path);
    static QString cacheFolder(int size);
    // Reads a cached thumbnail that is still valid for `path`, or makes one (pictures only).
    static QImage loadOrCreate(const QByteArray &path, int size, bool store);

Q_SIGNALS:
    void thumbnailReady(const QByteArray &path);

private:
    struct Shared;
    void deliver(const QByteArray &path, const QImage &image);

    std::shared_ptr<Shared> m_shared;
    QCache<QByteArray, QPixmap> m_pixmaps;
    QSet<QByteArray> m_none;
    bool m_active = false;
};

} // namespace korv
