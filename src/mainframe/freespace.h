#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace korv {

// The free space the status bar shows for the active panel's volume.
//
// statvfs on a network file system whose server is gone can wait for minutes, so the bar never
// reads on its own thread: a question answers at once with what is known, and a read, when one is
// due, runs on a thread of its own and reports through `changed()`. A volume whose read has not
// come back gets no second one, so a dead mount ties up one thread, not one a second.
//
// Removable and network volumes keep their figure for the last volume asked until another volume
// is asked or the cache is cleared (reading them may wake a drive or a server); other volumes are
// read again at every question.
class FreeSpaceProbe : public QObject
{
    Q_OBJECT

public:
    // Free bytes for this user on the file system of a path; nothing when it cannot be read or
    // holds no blocks at all (a pseudo file system).
    using Reader = std::function<std::optional<quint64>(const QByteArray &path)>;

    explicit FreeSpaceProbe(QObject *parent = nullptr);
    ~FreeSpaceProbe() override;

    void SetReader(Reader reader) { m_reader = std::move(reader); }
    static std::optional<quint64> ReadFreeBytes(const QByteArray &path);

    // The free KB of `volume` (a mount point) as known now, read through `path`; nothing until a
    // first read came back or when the volume cannot be read. `keep` is true for the volumes whose
    // figure is kept (removable, network).
    std::optional<quint64> FreeKB(const QByteArray &path, const QByteArray &volume, bool keep);
    // Forgets the kept figure: the next question reads again.
    void ClearCache();
    // Reads that have not come back, stuck ones included.
    int RunningReads() const { return int(m_running.size()); }

Q_SIGNALS:
    // A read came back with a figure for the volume last asked.
    void changed();

private:
    struct Channel;

    void startRead(const QByteArray &path, const QByteArray &volume);
    void readEnded(const QByteArray &volume, std::optional<quint64> bytes);

    std::shared_ptr<Channel> m_channel;
    Reader m_reader;
    QByteArray m_volume;
    std::optional<quint64> m_kb;
    // A figure has come back for m_volume since it was asked first or the cache was cleared.
    bool m_read = false;
    QSet<QByteArray> m_running;
};

} // namespace korv
