/*
 * Imports and exports the application's part of the settings store as option files. Reading an
 * option file takes three steps: a size-bounded read of a regular file, a parse against the option
 * header, then a check that every key lies at or under the application key. An import snapshots
 * the subtree, writes the parsed values, syncs, and then reads the store file back. If the values
 * did not reach the disk, it restores the snapshot. An export writes through a save file, after
 * parsing its own output back. Each public function logs its failures, shows a warning box unless
 * quiet, and passes the reason out through `error`.
 */
#include "companion/optfile.h"

#include "companion/log.h"
#include "companion/regformat.h"
#include "companion/regkey.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

// The application key in the store's backslash-separated form.
QString appKey()
{
    return QString::fromLatin1(kAppKeyPath);
}

// The same key with slashes, which is the separator QSettings groups use.
QString appGroup()
{
    return appKey().replace(u'\\', u'/');
}

// Accepts the key itself or a descendant. The character right after the prefix must be a
// backslash, so a sibling whose last component merely starts with the same text is refused. A path
// that starts with the key and is not equal to it is longer, so `at(app.size())` stays in range.
bool isUnderAppKey(const QString &path)
{
    const QString app = appKey();
    return path == app || (path.startsWith(app) && path.at(app.size()) == u'\\');
}

// Always returns false, so callers can write `return setError(...)`. A null `error` is ignored.
bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Reads at most `maxBytes` of a regular file. The type is checked before opening, so a FIFO or a
// device is never opened for reading, and again on the open descriptor, so a file swapped in
// between cannot slip through (O_NONBLOCK keeps that open from hanging on a FIFO).
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, QString *error)
{
    // These checks run on the path before any open, so a missing file, a non-regular file or an
    // oversize file each get their own message.
    const QFileInfo info(path);
    if (!info.exists()) {
        setError(error, QStringLiteral("The file does not exist."));
        return std::nullopt;
    }
    if (!info.isFile()) {
        setError(error, QStringLiteral("It is not a regular file."));
        return std::nullopt;
    }
    if (info.size() > maxBytes) {
        setError(error, QStringLiteral("The file is larger than %1 bytes.").arg(maxBytes));
        return std::nullopt;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, QStringLiteral("The file cannot be opened: %1.").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, QStringLiteral("It is not a regular file."));
        return std::nullopt;
    }
    QFile file;
    // AutoCloseHandle makes the QFile own the descriptor once open succeeds. On failure it is
    // still ours, hence the explicit close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(error, QStringLiteral("The file cannot be opened: %1.").arg(file.errorString()));
        return std::nullopt;
    }
    // Asks for at most one byte past the limit. If fstat already sees more than `maxBytes`, the
    // read returns `maxBytes + 1` bytes and the check below refuses it. Example: with a limit of
    // 1000 and an fstat size of 400, it asks for 401 bytes.
    QByteArray data = file.read(qBound<qint64>(0, qint64(st.st_size), maxBytes) + 1);
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("The file cannot be read: %1.").arg(file.errorString()));
        return std::nullopt;
    }
    if (data.size() > maxBytes) {
        setError(error, QStringLiteral("The file is larger than %1 bytes.").arg(maxBytes));
        return std::nullopt;
    }
    return data;
}

// Stops at the first key outside the application key. The message names that key.
bool checkKeys(const RegDocument &doc, QString *error)
{
    for (auto it = doc.keys.cbegin(); it != doc.keys.cend(); ++it) {
        if (!isUnderAppKey(it.key()))
            return setError(error, QStringLiteral("The key [%1] lies outside %2.").arg(it.key(), appKey()));
    }
    return true;
}

std::optional<RegDocument> readOptionFile(const QString &path, QString *error)
{
    // Default limits supply both the byte cap for the read and the parser's own limits.
    const RegParseLimits limits;
    const std::optional<QByteArray> text = readRegularFile(path, limits.maxFileBytes, error);
    if (!text)
        return std::nullopt;
    QString why;
    std::optional<RegDocument> doc = RegFormat::parse(*text, kOptionFileHeader, &why, limits);
    if (!doc) {
        // Capitalises the parser's reason and appends a full stop, to match the other messages.
        if (!why.isEmpty())
            why[0] = why.at(0).toUpper();
        setError(error, why + u'.');
        return std::nullopt;
    }
    // A file that parses but names any key outside the application key is refused as a whole.
    if (!checkKeys(*doc, error))
        return std::nullopt;
    return doc;
}

void warn(QWidget *owner, const QString &text)
{
    QMessageBox::warning(owner, QStringLiteral("Korvane"), text);
}

// Everything under the application key, in QSettings' map form with full keys.
QVariantMap appSubtree()
{
    // Lists keys inside the group so they come back relative, then leaves the group before
    // reading. Each key is prefixed with the group, so `value()` and `writeMap` work from the root
    // with full paths.
    QSettings &s = RegStore::settings();
    const QString group = appGroup();
    s.beginGroup(group);
    const QStringList keys = s.allKeys();
    s.endGroup();
    QVariantMap map;
    for (const QString &key : keys)
        map.insert(group + u'/' + key, s.value(group + u'/' + key));
    return map;
}

// Only sets values and never removes any, so keys absent from `map` keep their current values.
void writeMap(const QVariantMap &map)
{
    QSettings &s = RegStore::settings();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        s.setValue(it.key(), *it);
}

// QSettings' status stays at its first error for the handle's life, so whether this sync reached
// the disk is judged by reading the file back.
bool storeFileHolds(const QVariantMap &expected)
{
    QFile file(RegStore::filePath());
    // A store file that cannot be opened counts as holding an import only when nothing was to be
    // written.
    if (!file.open(QIODevice::ReadOnly))
        return expected.isEmpty();
    const RegParseLimits limits;
    // Reads at most one byte past the parser's size limit.
    const qint64 wanted = qBound<qint64>(0, file.size(), limits.maxFileBytes) + 1;
    const std::optional<RegDocument> doc = RegFormat::parse(file.read(wanted), kRegHeader, nullptr, limits);
    if (!doc)
        return false;
    const QVariantMap actual = RegFormat::toSettingsMap(*doc);
    // Only the expected keys are compared, so extra keys in the store (as after a Merge) do not
    // fail the check. Values are compared in RegFormat's typed form, not as raw variants.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto found = actual.constFind(it.key());
        if (found == actual.cend() || RegFormat::fromVariant(*found) != RegFormat::fromVariant(*it))
            return false;
    }
    return true;
}

} // namespace

bool CheckImportFileFmtValid(QWidget *owner, const QString &path, bool quiet, QString *error)
{
    QString why;
    if (readOptionFile(path, &why))
        return true;
    // The reason is logged whether or not `quiet` is set.
    qCInfo(lcCompanion).noquote() << "not an option file:" << path << "-" << why;
    if (!quiet)
        warn(owner, QStringLiteral("\"%1\" is not a valid Korvane option file.\n\n%2").arg(path, why));
    return setError(error, why);
}

bool DoImportOpts(QWidget *owner, const QString &path, bool quiet, ImportMode mode, QString *error)
{
    QString why;
    const std::optional<RegDocument> doc = readOptionFile(path, &why);
    if (doc) {
        // Synced before taking the snapshot that a failed import is rolled back to.
        RegStore::sync();
        const QVariantMap before = appSubtree();
        const QVariantMap imported = RegFormat::toSettingsMap(*doc);
        // Replace empties the application key before writing. Merge writes over what is there.
        if (mode == ImportMode::Replace)
            RegKey::DeleteKey(appKey());
        writeMap(imported);
        RegStore::sync();
        if (storeFileHolds(imported)) {
            qCInfo(lcCompanion).noquote() << "imported settings from" << path;
            return true;
        }
        // Put the handle back as it was, so that a later sync cannot write half an import.
        RegKey::DeleteKey(appKey());
        // The key was deleted first, so keys that only the import added are gone before the
        // snapshot is written back.
        writeMap(before);
        RegStore::sync();
        // Only reached on the rollback path. On a parse failure `why` already holds the reader's
        // reason.
        why = QStringLiteral("The settings store could not be written.");
    }
    qCWarning(lcCompanion).noquote() << "settings not imported from" << path << "-" << why;
    if (!quiet)
        warn(owner, QStringLiteral("The settings could not be imported from \"%1\".\n\n%2").arg(path, why));
    return setError(error, why);
}

bool DoExportOpts(QWidget *owner, const QString &path, bool quiet, QString *error)
{
    RegStore::sync();
    // Serialises the synced subtree under the option header.
    const QByteArray text = RegFormat::write(RegFormat::fromSettingsMap(appSubtree()), kOptionFileHeader);
    QString why;
    // The text is parsed back before anything is written, so a subtree that would not read back as
    // an option file is never saved.
    if (!RegFormat::parse(text, kOptionFileHeader, &why)) {
        why = QStringLiteral("The settings cannot be written as an option file: %1.").arg(why);
    } else {
        QSaveFile file(path);
        // QSaveFile replaces the target only on a successful commit. A short write also counts as
        // failure, and the existing file stays as it was.
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) {
            qCInfo(lcCompanion).noquote() << "exported settings to" << path;
            return true;
        }
        why = file.errorString();
    }
    qCWarning(lcCompanion).noquote() << "settings not exported to" << path << "-" << why;
    if (!quiet)
        warn(owner, QStringLiteral("The settings could not be exported to \"%1\".\n\n%2").arg(path, why));
    return setError(error, why);
}

} // namespace korv
