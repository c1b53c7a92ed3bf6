// The QSettings binding of the typed text format.

#include "companion/regformat.h"

#include "companion/log.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace korv {

namespace {

// QSettings goes on after a read error and writes its in-memory keys over the file, which would
// replace a damaged store (perhaps hand-edited, perhaps one bad line) with a nearly empty one.
// So every file whose last read failed is remembered here and writes to it are refused, which
// makes QSettings keep the file as it is. Format functions may run on any thread.
struct DamagedFiles
{
    QMutex mutex;
    QSet<QString> paths;
};

DamagedFiles &damagedFiles()
{
    // Never destroyed: a QSettings handle may still sync while statics are torn down.
    static auto *files = new DamagedFiles;
    return *files;
}

QString deviceFileName(const QIODevice &device)
{
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    return file ? QFileInfo(file->fileName()).absoluteFilePath() : QString();
}

void markDamaged(const QString &path, bool damaged)
{
    if (path.isEmpty())
        return;
    DamagedFiles &files = damagedFiles();
    const QMutexLocker lock(&files.mutex);
    if (damaged)
        files.paths.insert(path);
    else
        files.paths.remove(path);
}

bool isDamaged(const QString &path)
{
    DamagedFiles &files = damagedFiles();
    const QMutexLocker lock(&files.mutex);
    return files.paths.contains(path);
}

bool readStore(QIODevice &device, QSettings::SettingsMap &map)
{
    const RegParseLimits limits;
    const QString path = deviceFileName(device);
    // A file says how long it is: reading no more than that spares a buffer of the whole limit on
    // every sync. One byte more than the limit is still asked for, so an oversized file is refused.
    const qint64 wanted = device.isSequential() ? limits.maxFileBytes + 1
                                                : qBound<qint64>(0, device.bytesAvailable(), limits.maxFileBytes) + 1;
    const QByteArray text = device.read(wanted);
    QString error;
    const std::optional<RegDocument> doc = RegFormat::parse(text, kRegHeader, &error, limits);
    if (!doc) {
        qCWarning(lcCompanion).noquote() << "settings file" << path << "cannot be read:" << error;
        markDamaged(path, true);
        return false;
    }
    markDamaged(path, false);
    map = RegFormat::toSettingsMap(*doc);
    return true;
}

bool writeStore(QIODevice &device, const QSettings::SettingsMap &map)
{
    const QString path = deviceFileName(device);
    if (isDamaged(path)) {
        if (QFileInfo::exists(path)) {
            qCCritical(lcCompanion).noquote() << "not overwriting the unreadable settings file" << path
                                              << "- changes stay in memory only";
            return false;
        }
        markDamaged(path, false); // moved aside meanwhile: a new file may be written
    }
    const QByteArray text = RegFormat::write(RegFormat::fromSettingsMap(map), kRegHeader);
    // Never write what the next start could not read back.
    QString error;
    if (!RegFormat::parse(text, kRegHeader, &error)) {
        qCCritical(lcCompanion).noquote() << "settings not written to" << path << "-" << error;
        return false;
    }
    return device.write(text) == text.size();
}

} // namespace

QSettings::Format RegFormat::settingsFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("reg"), readStore, writeStore, Qt::CaseSensitive);
    return format;
}

} // namespace korv
