#include "mainframe/freespace.h"

#include "companion/shell/volumes.h"

#include <QCoreApplication>

#include <thread>

namespace korv {

// What a reader thread holds of the probe: cleared on the user-interface thread when the probe
// goes, and read only there, so a thread that comes back late finds nobody to tell.
struct FreeSpaceProbe::Channel
{
    FreeSpaceProbe *owner = nullptr;
};

FreeSpaceProbe::FreeSpaceProbe(QObject *parent)
    : QObject(parent)
    , m_channel(std::make_shared<Channel>())
    , m_reader(&FreeSpaceProbe::ReadFreeBytes)
{
    m_channel->owner = this;
}

FreeSpaceProbe::~FreeSpaceProbe()
{
    m_channel->owner = nullptr;
}

std::optional<quint64> FreeSpaceProbe::ReadFreeBytes(const QByteArray &path)
{
    qint64 freeBytes = 0;
    qint64 totalBytes = 0;
    // A file system without blocks (proc, sysfs, a tmpfs without a size limit) stores nothing that
    // could run out: "0 KB free" would be wrong there.
    if (!volumeSpace(path, &freeBytes, &totalBytes) || freeBytes < 0 || totalBytes <= 0)
        return std::nullopt;
    return quint64(freeBytes);
}

std::optional<quint64> FreeSpaceProbe::FreeKB(const QByteArray &path, const QByteArray &volume, bool keep)
{
    if (volume != m_volume) {
        // Another volume: the old figure says nothing about it.
        m_volume = volume;
        m_kb.reset();
        m_read = false;
        startRead(path, volume);
    } else if (!(keep && m_read)) {
        startRead(path, volume);
    }
    return m_kb;
}

void FreeSpaceProbe::ClearCache()
{
    m_read = false;
}

void FreeSpaceProbe::startRead(const QByteArray &path, const QByteArray &volume)
{
    if (m_running.contains(volume))
        return;
    m_running.insert(volume);
    std::thread([channel = m_channel, reader = m_reader, path, volume] {
        const std::optional<quint64> bytes = reader(path);
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [channel, volume, bytes] {
                if (channel->owner)
                    channel->owner->readEnded(volume, bytes);
            },
            Qt::QueuedConnection);
    }).detach();
}

void FreeSpaceProbe::readEnded(const QByteArray &volume, std::optional<quint64> bytes)
{
    m_running.remove(volume);
    // A figure read before the user went elsewhere and came back is still this volume's.
    if (volume != m_volume)
        return;
    const std::optional<quint64> kb = bytes ? std::optional<quint64>(*bytes / 1024) : std::nullopt;
    m_read = true;
    if (kb != m_kb) {
        m_kb = kb;
        Q_EMIT changed();
    }
}

} // namespace korv
