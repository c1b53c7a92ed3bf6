/*
 * Turns raw file facts into the texts of the folder view's columns: sizes, times, permission
 * strings, account names and type names. sizeText and bigSizeText format byte counts through the
 * current QLocale. timeText converts nanoseconds since the epoch to local time, and takes a
 * cheaper path through localtime_r when the locale's short format names no zone. AccountNames
 * keeps each name-service answer per id. TypeNames interns type texts so that an item needs only a
 * 16-bit index; index 1 is the folder type, which is added on first use.
 */
#include "companion/folderview/itemtext.h"
#include "companion/shell/mimebyname.h"
#include "companion/shell/shellitem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMimeDatabase>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <vector>

namespace korv {

QString sizeText(qint64 bytes)
{
    // A negative count yields an empty text, so an unknown size shows a blank cell.
    if (bytes < 0)
        return {};
    // Rounds up to whole kilobytes: 1 byte and 1024 bytes both give 1, 1025 bytes give 2, and only
    // exactly 0 gives 0.
    const qint64 kb = bytes == 0 ? 0 : (bytes + 1023) / 1024;
    return QCoreApplication::translate("korv::ItemText", "%1 KB").arg(QLocale().toString(kb));
}

QString bigSizeText(qint64 bytes)
{
    if (bytes < 0)
        return {};
    // One decimal place, with powers of 1024 shown under the traditional unit names (KB, MB, GB).
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

namespace {

// Rounds toward negative infinity, where C++ division truncates toward zero: floorDiv(-1500, 1000)
// gives -1 from a / b, the remainder is nonzero and the signs differ, so the result is -2.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Qt has the C library load the time zone again for every local time it converts, and glibc
// then looks up /etc/localtime: one path walk per date shown, the main cost of the dates of a
// 100,000-row list. localtime_r works from the loaded zone; reloading it at most once a second
// still follows a change of the system's zone.
bool localWallTime(qint64 seconds, struct tm *out)
{
    // Monotonic milliseconds of the last tzset; the minimum value means the zone was never loaded,
    // so the first call always loads it.
    static std::atomic<qint64> lastLoad{std::numeric_limits<qint64>::min()};
    struct timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    qint64 last = lastLoad.load(std::memory_order_relaxed);
    // compare_exchange lets only one of several concurrent callers reload the zone. A caller that
    // loses the race skips tzset and converts with the zone already loaded.
    if ((last == std::numeric_limits<qint64>::min() || nowMs - last >= 1000)
        && lastLoad.compare_exchange_strong(last, nowMs, std::memory_order_relaxed))
        ::tzset();
    const time_t t = time_t(seconds);
    // Fails when the seconds do not survive the round trip through time_t or localtime_r cannot
    // convert them; timeText then uses Qt's path.
    return qint64(t) == seconds && ::localtime_r(&t, out) != nullptr;
}

} // namespace

QString timeText(qint64 nanoseconds)
{
    if (nanoseconds == kNoTime)
        return {};
    // Both divisions floor, so ms - seconds * 1000 always lies in 0..999: -1 ns gives ms -1 and
    // seconds -1, and the millisecond part is 999.
    const qint64 ms = floorDiv(nanoseconds, 1000000);
    const qint64 seconds = floorDiv(ms, 1000);
    const QLocale locale;
    const QString format = locale.dateTimeFormat(QLocale::ShortFormat);
    struct tm wall = {};
    // The wall-clock fields are formatted as they are; only a zone name in the format needs the
    // zone-aware path.
    if (!format.contains(QLatin1Char('t')) && localWallTime(seconds, &wall)) {
        // tm_year counts from 1900 and tm_mon from 0.
        const QDate date(wall.tm_year + 1900, wall.tm_mon + 1, wall.tm_mday);
        // A leap second can give tm_sec 60, which QTime rejects, so it is capped at 59.
        const QTime time(wall.tm_hour, wall.tm_min, qMin(wall.tm_sec, 59), int(ms - seconds * 1000));
        // Tagging the local wall-clock fields as UTC stops toString from shifting them again
        // through a time zone.
        const QDateTime fields(date, time, Qt::UTC);
        if (fields.isValid())
            return locale.toString(fields, format);
    }
    // Zone-aware path, used when the format names a zone, when the seconds do not fit time_t, or
    // when the fields form no valid date and time.
    return locale.toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat);
}

QString permissionsText(quint32 mode)
{
    // Mode 0 stands for unknown and gives an empty text.
    if (mode == 0)
        return {};
    QString s(10, QLatin1Char('-'));
    // Regular files and unknown types keep '-' in the type slot.
    switch (mode & S_IFMT) {
    case S_IFDIR: s[0] = QLatin1Char('d'); break;
    case S_IFLNK: s[0] = QLatin1Char('l'); break;
    case S_IFCHR: s[0] = QLatin1Char('c'); break;
    case S_IFBLK: s[0] = QLatin1Char('b'); break;
    case S_IFIFO: s[0] = QLatin1Char('p'); break;
    case S_IFSOCK: s[0] = QLatin1Char('s'); break;
    default: break;
    }
    const char *letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) {
        // 0400 >> i steps from owner read (0400) down to others execute (01): i = 0 sets 'r' at
        // s[1], and i = 8 sets 'x' at s[9].
        if (mode & (0400 >> i))
            s[i + 1] = QLatin1Char(letters[i]);
    }
    // Set-id and sticky bits replace the letter in the matching execute slot, lower case when
    // execute is also set and upper case when it is not: 04644 gives "-rwSr--r--".
    if (mode & S_ISUID)
        s[3] = (mode & S_IXUSR) ? QLatin1Char('s') : QLatin1Char('S');
    if (mode & S_ISGID)
        s[6] = (mode & S_IXGRP) ? QLatin1Char('s') : QLatin1Char('S');
    if (mode & S_ISVTX)
        s[9] = (mode & S_IXOTH) ? QLatin1Char('t') : QLatin1Char('T');
    return s;
}

QString AccountNames::user(quint32 uid)
{
    // Names already asked for, numeric fallbacks included, come from the hash without a new
    // lookup.
    auto it = m_users.constFind(uid);
    if (it != m_users.cend())
        return *it;
    // The decimal id stays as the name when the account is unknown or the lookup fails; it is
    // cached too, so the name service is asked once per id.
    QString name = QString::number(uid);
    // Holds the strings getpwuid_r fills in; when an entry does not fit, the call fails and the
    // number is shown.
    std::vector<char> buffer(16384);
    struct passwd pw;
    struct passwd *found = nullptr;
    if (::getpwuid_r(uid_t(uid), &pw, buffer.data(), buffer.size(), &found) == 0 && found)
        name = QString::fromLocal8Bit(found->pw_name);
    m_users.insert(uid, name);
    return name;
}

QString AccountNames::group(quint32 gid)
{
    // Same scheme as user, for groups.
    auto it = m_groups.constFind(gid);
    if (it != m_groups.cend())
        return *it;
    QString name = QString::number(gid);
    std::vector<char> buffer(16384);
    struct group gr;
    struct group *found = nullptr;
    if (::getgrgid_r(gid_t(gid), &gr, buffer.data(), buffer.size(), &found) == 0 && found)
        name = QString::fromLocal8Bit(found->gr_name);
    m_groups.insert(gid, name);
    return name;
}

quint16 TypeNames::intern(const QString &text, const QString &mimeName)
{
    // The MIME name is the key when there is one; otherwise "text:" plus the text, so the two
    // kinds of key cannot collide.
    const QString key = mimeName.isEmpty() ? QLatin1String("text:") + text : mimeName;
    auto it = m_byMime.constFind(key);
    if (it != m_byMime.cend())
        return *it;
    // When 0xFFFE texts are held, the table stops growing and every further new type gets index 1,
    // the folder text.
    if (m_texts.size() >= 0xFFFE)
        return 1;
    m_texts.append(text);
    m_mimeNames.append(mimeName);
    // An index is the position plus one, so the first entry gets 1 and 0 is never handed out.
    const quint16 index = quint16(m_texts.size());
    m_byMime.insert(key, index);
    return index;
}

quint16 TypeNames::indexOf(const ShellItemData &item)
{
    // Interning the folder first guarantees it index 1, which the folder case below returns
    // without a lookup.
    if (m_texts.isEmpty())
        intern(QCoreApplication::translate("korv::ItemText", "Folder"), QStringLiteral("inode/directory"));
    if (item.sortsAsFolder())
        return 1;
    const quint32 type = item.mode() & S_IFMT;
    static const QMimeDatabase db;
    // Types other than regular files, links and an unset type are mapped to inode MIME types;
    // whatever is not a character device, block device or FIFO is taken as a socket.
    if (type != 0 && type != S_IFREG && type != S_IFLNK) {
        // Devices, pipes and sockets: their name says nothing about them.
        const QMimeType mime = db.mimeTypeForName(type == S_IFCHR    ? QStringLiteral("inode/chardevice")
                                                  : type == S_IFBLK  ? QStringLiteral("inode/blockdevice")
                                                  : type == S_IFIFO  ? QStringLiteral("inode/fifo")
                                                                     : QStringLiteral("inode/socket"));
        return intern(mime.comment(), mime.name());
    }
    const QString name = item.displayName();
    // The type comes from the name alone; the content is not read.
    const QMimeType mime = mimeTypeOfFileName(name);
    if (mime.isDefault()) {
        // Nothing known about it: name it by its extension, as users know it ("BIN file").
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // dot > 0 keeps a hidden name such as ".profile" from being taken as an extension, and a
        // trailing dot gives none: "a.tar.bin" gives "BIN", while ".profile" and "notes." give
        // "File".
        const QString ext = dot > 0 && dot < name.size() - 1 ? name.mid(dot + 1).toUpper() : QString();
        const QString text = ext.isEmpty() ? QCoreApplication::translate("korv::ItemText", "File")
                                           : QCoreApplication::translate("korv::ItemText", "%1 file").arg(ext);
        // Keyed as "ext:" plus the extension, so unknown files with the same extension share one
        // entry; mimeName then returns that key.
        return intern(text, QLatin1String("ext:") + ext);
    }
    // Every file of a known type shares the index of its MIME name.
    return intern(mime.comment(), mime.name());
}

} // namespace korv
