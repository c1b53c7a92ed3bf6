#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QLocale;

namespace korv {

// The times of a file or folder in milliseconds since the epoch; the birth time only where the
// file system keeps one.
struct FileTimes
{
    std::optional<qint64> created;
    qint64 modified = 0;
    qint64 accessed = 0;
};

// The times of the object itself (a link's own, not its target's); none when nothing is there.
std::optional<FileTimes> ReadFileTimes(const QByteArray &path);

// A time as the clipboard gets it: the locale's short or long date, a space and the locale's time
// with seconds, in the offset local time had at that moment (so a summer time stays a summer time
// when read in winter).
QString ClipTimeText(qint64 msecs, bool longForm, const QLocale &locale);

// The text of one Copy to Clipboard command (names, paths, times) for each path, in order; objects
// that are not there, and times the file system does not keep, are left out.
QStringList ClipTexts(int command, const QList<QByteArray> &paths, const QLocale &locale);

// With one object selected its text stands bare; with several, each text ends in a line break,
// the last one too.
QString JoinClipTexts(const QStringList &texts, int selectedCount);

} // namespace korv
