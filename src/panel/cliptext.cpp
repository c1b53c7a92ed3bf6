/*
 * Turns a list of native paths into clipboard text for the name, path and time commands.
 * ReadFileTimes gets each object's times with statx and converts them to milliseconds.
 * ClipTimeText formats one time in the given locale. ClipTexts picks the text for the command and
 * skips objects that are gone. JoinClipTexts joins the pieces with line breaks.
 */
#include "panel/cliptext.h"

#include "mainframe/commands.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>

namespace korv {

namespace {

qint64 msecsOf(const struct statx_timestamp &t)
{
    // Nanoseconds are cut to whole milliseconds: 2 s and 1500000 ns give 2001.
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

std::optional<FileTimes> ReadFileTimes(const QByteArray &path)
{
    // statx reads a NUL-terminated path, so an embedded NUL would silently cut it short.
    if (path.isEmpty() || path.contains('\0'))
        return std::nullopt;
    struct statx sx;
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_ATIME | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    FileTimes times;
    times.modified = msecsOf(sx.stx_mtime);
    times.accessed = msecsOf(sx.stx_atime);
    // The birth time is used only when statx reports that it filled it in.
    if (sx.stx_mask & STATX_BTIME)
        times.created = msecsOf(sx.stx_btime);
    return times;
}

QString ClipTimeText(qint64 msecs, bool longForm, const QLocale &locale)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
    // The long time format with seconds; its time-zone name would only repeat what local time is.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    // Trimming drops the space the removed zone letter leaves at the end.
    timeFormat = timeFormat.trimmed();
    return locale.toString(local.date(), longForm ? QLocale::LongFormat : QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(local.time(), timeFormat);
}

QStringList ClipTexts(int command, const QList<QByteArray> &paths, const QLocale &locale)
{
    QStringList texts;
    for (const QByteArray &path : paths) {
        const std::optional<FileTimes> times = ReadFileTimes(path);
        if (!times)
            continue; // not a file or folder (any more)
        switch (command) {
        // No short (alias) names exist here: the alias forms give the names themselves.
        case cmd::ClipName:
        case cmd::ClipNameAlias:
            // lastIndexOf gives -1 when there is no slash, so the whole path becomes the name.
            texts << QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
            break;
        case cmd::ClipPath:
        case cmd::ClipPathAlias:
            texts << QFile::decodeName(path);
            break;
        case cmd::ClipTimeShortCreated:
        case cmd::ClipTimeLongCreated:
            // Where the file system keeps no birth time, the object gives no text.
            if (times->created)
                texts << ClipTimeText(*times->created, command == cmd::ClipTimeLongCreated, locale);
            break;
        case cmd::ClipTimeShortModified:
        case cmd::ClipTimeLongModified:
            texts << ClipTimeText(times->modified, command == cmd::ClipTimeLongModified, locale);
            break;
        case cmd::ClipTimeShortAccessed:
        case cmd::ClipTimeLongAccessed:
            texts << ClipTimeText(times->accessed, command == cmd::ClipTimeLongAccessed, locale);
            break;
        default:
            break;
        }
    }
    return texts;
}

QString JoinClipTexts(const QStringList &texts, int selectedCount)
{
    // For example, one selected object with text "a" gives "a", while two objects give "a\nb\n".
    // One selected object with no text gives an empty string.
    if (selectedCount == 1 && texts.size() == 1)
        return texts.first();
    QString joined;
    for (const QString &t : texts)
        joined += t + QLatin1Char('\n');
    return joined;
}

} // namespace korv
