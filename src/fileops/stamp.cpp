/*
 * Reads the date and time typed into Stamp's boxes in the form a locale uses, checks them, and
 * sets the access and modification times of files and folders to them. FromLocale derives the
 * field order, separators and 12-hour designators from the locale's short formats. The hints, both
 * parsers and ValidateStamp all follow that one StampLocale, so text that passes the check on OK
 * is parsed the same way when stamping. StampRun stamps each listed object through StampObject,
 * and with includeSubfolders everything below each folder. StampObject keeps whichever part of
 * each time was left empty.
 */
#include "fileops/stamp.h"

#include "companion/fileop/coreio.h"
#include "companion/fileop/fileservices.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace korv {

namespace {

// A whole number as typed: blanks around it allowed, nothing else.
bool wholeNumber(const QString &text, int *value)
{
    bool ok = false;
    const QString t = text.trimmed();
    *value = t.toInt(&ok);
    // toInt accepts a sign, so a typed "+5" or "-5" is refused here; an empty text already fails
    // toInt.
    return ok && !t.startsWith(u'-') && !t.startsWith(u'+');
}

// The text cut at the first two separators into three numbers.
bool threeNumbers(const QString &text, const QString &sep, int *a, int *b, int *c)
{
    if (sep.isEmpty())
        return false;
    const qsizetype first = text.indexOf(sep);
    const qsizetype second = first < 0 ? -1 : text.indexOf(sep, first + sep.size());
    if (second < 0)
        return false;
    // The third number takes the rest of the text, so any further separator makes it fail.
    // "12/31/2024" gives 12, 31 and 2024, but "1/2/3/4" is refused.
    return wholeNumber(text.left(first), a) && wholeNumber(text.mid(first + sep.size(), second - first - sep.size()), b)
        && wholeNumber(text.mid(second + sep.size()), c);
}

// The first run of non-letters in a format between two field letters: the separator.
QString separatorOf(const QString &format, const QString &letters)
{
    QString sep;
    bool seenField = false;
    // Characters before the first field letter and quote marks are skipped. Example: "dd.MM.yyyy"
    // gives "." and "h:mm AP" gives ":".
    for (const QChar c : format) {
        if (letters.contains(c)) {
            if (!sep.isEmpty())
                return sep;
            seenField = true;
        } else if (seenField && c != u'\'') {
            sep += c;
        }
    }
    return sep;
}

} // namespace

StampLocale StampLocale::FromLocale(const QLocale &locale)
{
    StampLocale loc;
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype d = date.indexOf(u'd'), m = date.indexOf(u'M'), y = date.indexOf(u'y');
    // The field that comes first decides: "yyyy-MM-dd" is year first and "dd.MM.yy" day first. Any
    // other order, or a format without these letters, falls back to month first.
    if (y >= 0 && y < m && y < d)
        loc.dateOrder = YearMonthDay;
    else if (d >= 0 && d < m)
        loc.dateOrder = DayMonthYear;
    else
        loc.dateOrder = MonthDayYear;
    const QString dsep = separatorOf(date, QStringLiteral("dMy"));
    if (!dsep.isEmpty())
        loc.dateSeparator = dsep;
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype ap = time.indexOf(QLatin1String("AP"), 0, Qt::CaseInsensitive);
    loc.twelveHour = ap >= 0;
    const qsizetype h = time.indexOf(u'h', 0, Qt::CaseInsensitive);
    loc.designatorFirst = loc.twelveHour && ap < h;
    const QString tsep = separatorOf(time, QStringLiteral("hHms"));
    // The parser trims each number, so blanks typed beside the trimmed separator are still
    // accepted.
    if (!tsep.trimmed().isEmpty())
        loc.timeSeparator = tsep.trimmed();
    if (!locale.amText().isEmpty())
        loc.am = locale.amText();
    if (!locale.pmText().isEmpty())
        loc.pm = locale.pmText();
    return loc;
}

QString StampDateHint(const StampLocale &loc)
{
    static const char *const formats[] = {"MM%1DD%1YYYY", "DD%1MM%1YYYY", "YYYY%1MM%1DD"};
    // Example: day first with "." gives "DD.MM.YYYY". An order outside 0 to 2 is clamped instead
    // of indexing past the table.
    return QString::fromLatin1(formats[qBound(0, loc.dateOrder, 2)]).arg(loc.dateSeparator);
}

QString StampTimeHint(const StampLocale &loc)
{
    if (!loc.twelveHour)
        return QStringLiteral("HH%1mm%1ss").arg(loc.timeSeparator);
    const QString clock = QStringLiteral("hh%1mm%1ss").arg(loc.timeSeparator);
    const QString designators = loc.am + u'|' + loc.pm;
    return loc.designatorFirst ? designators + u' ' + clock : clock + u' ' + designators;
}

bool ParseStampDate(const QString &text, const StampLocale &loc, StampDate *date)
{
    int a = 0, b = 0, c = 0;
    if (loc.dateOrder < 0 || loc.dateOrder > 2 || !threeNumbers(text, loc.dateSeparator, &a, &b, &c))
        return false;
    switch (loc.dateOrder) {
    // StampDate holds year, month and day in that order, so month-first "3/4/24" gives month 3,
    // day 4 and year 24.
    case StampLocale::MonthDayYear: *date = {c, a, b}; break;
    case StampLocale::DayMonthYear: *date = {c, b, a}; break;
    default: *date = {a, b, c}; break;
    }
    // Two-digit years pivot at 80: 24 becomes 2024, 99 becomes 1999 and 0 becomes 2000. Years of
    // 100 and above stay as typed.
    if (date->year < 80)
        date->year += 2000;
    else if (date->year < 100)
        date->year += 1900;
    return true;
}

bool ParseStampTime(const QString &text, const StampLocale &loc, StampTime *time)
{
    // Upper-casing both the text and the locale's designators makes the match ignore case.
    const QString upper = text.toUpper();
    const QString am = loc.am.toUpper(), pm = loc.pm.toUpper();
    QString numbers = upper;
    int designator = 0; // 1 AM, 2 PM
    // With the designator first, only the text after it holds the numbers. AM is looked for before
    // PM, and a 12-hour time without either is refused.
    if (loc.twelveHour && loc.designatorFirst) {
        qsizetype at = am.isEmpty() ? -1 : upper.indexOf(am);
        if (at >= 0) {
            designator = 1;
            numbers = upper.mid(at + am.size());
        } else if (at = pm.isEmpty() ? -1 : upper.indexOf(pm); at >= 0) {
            designator = 2;
            numbers = upper.mid(at + pm.size());
        } else {
            return false;
        }
    }
    const QString &sep = loc.timeSeparator;
    const qsizetype first = numbers.indexOf(sep);
    const qsizetype second = first < 0 ? -1 : numbers.indexOf(sep, first + sep.size());
    if (second < 0)
        return false;
    // With a trailing designator the seconds part is cut just before it: "3:05:09 PM" leaves "09
    // ", which wholeNumber trims to 9.
    QString secondsPart = numbers.mid(second + sep.size());
    if (loc.twelveHour && !loc.designatorFirst) {
        qsizetype at = am.isEmpty() ? -1 : secondsPart.indexOf(am);
        if (at >= 0) {
            designator = 1;
        } else if (at = pm.isEmpty() ? -1 : secondsPart.indexOf(pm); at >= 0) {
            designator = 2;
        } else {
            return false;
        }
        secondsPart = secondsPart.left(at);
    }
    if (!wholeNumber(numbers.left(first), &time->hour)
        || !wholeNumber(numbers.mid(first + sep.size(), second - first - sep.size()), &time->minute)
        || !wholeNumber(secondsPart, &time->second))
        return false;
    // Example: "3:05:09 PM" gives hour 15, "12:00:00 AM" gives 0, and "12:00:00 PM" stays 12.
    if (designator == 2 && time->hour < 12)
        time->hour += 12;
    else if (designator == 1 && time->hour == 12)
        time->hour = 0;
    return true;
}

QString ValidateStamp(const QString &date, const QString &time, const StampLocale &loc)
{
    // Only upper bounds are checked here. A day missing from its month, such as 31 April, passes
    // and later makes StampObject return EINVAL.
    if (!date.isEmpty()) {
        StampDate d;
        if (!ParseStampDate(date, loc, &d))
            return QStringLiteral("date");
        if (d.month > 12)
            return QStringLiteral("month");
        if (d.day >= 32)
            return QStringLiteral("day");
    }
    if (!time.isEmpty()) {
        StampTime t;
        if (!ParseStampTime(time, loc, &t))
            return QStringLiteral("time");
        if (t.hour > 23)
            return QStringLiteral("hour");
        if (t.minute >= 60)
            return QStringLiteral("minute");
        if (t.second >= 60)
            return QStringLiteral("second");
    }
    return {};
}

namespace {

// One time of the object with the date and/or time replaced, in local time; false when the
// fields do not make a real date.
bool restamp(struct timespec *ts, const StampParams &p)
{
    // The kept part of the time is taken in the system time zone, the local time the boxes are
    // read in.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(ts->tv_sec, QTimeZone::systemTimeZone());
    QDate date = old.date();
    QTime time = old.time();
    if (!p.date.isEmpty()) {
        StampDate d;
        if (!ParseStampDate(p.date, p.locale, &d))
            return false;
        date = QDate(d.year, d.month, d.day);
    }
    if (!p.time.isEmpty()) {
        StampTime t;
        if (!ParseStampTime(p.time, p.locale, &t))
            return false;
        time = QTime(t.hour, t.minute, t.second);
    }
    // QDate and QTime do not roll over into the next day or month: 31 April or hour 24 makes them
    // invalid, and that ends here.
    if (!date.isValid() || !time.isValid())
        return false;
    const QDateTime stamped(date, time, QTimeZone::systemTimeZone());
    if (!stamped.isValid())
        return false;
    ts->tv_sec = stamped.toSecsSinceEpoch();
    // The fraction of a second stays only where the time of day was kept.
    if (!p.time.isEmpty())
        ts->tv_nsec = 0;
    return true;
}

} // namespace

int StampObject(CoreIO &io, const QByteArray &path, const StampParams &params)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return errno;
    // UTIME_OMIT leaves a time as it is, so a time whose box is unchecked keeps its value. Index 0
    // is the access time and index 1 the modification time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (params.accessed) {
        times[0] = st.st_atim;
        if (!restamp(&times[0], params))
            return EINVAL;
    }
    if (params.modified) {
        times[1] = st.st_mtim;
        if (!restamp(&times[1], params))
            return EINVAL;
    }
    // AT_SYMLINK_NOFOLLOW acts on a link itself, matching the lstat above, which read the link's
    // own times.
    return io.utimensAt(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW, path) == 0 ? 0 : errno;
}

int StampRun(CoreIO &io, const QList<QByteArray> &objects, const StampParams &params,
             const std::function<bool(const QByteArray &)> &failed,
             const std::function<bool(const QByteArray &)> &progress)
{
    for (const QByteArray &path : objects) {
        // A false from progress stops the run but still returns 1. A false from failed returns 0.
        if (progress && !progress(path))
            return 1;
        // Without a failed callback, a failing object is passed over. A folder whose own stamp
        // failed is still walked.
        if (StampObject(io, path, params) != 0 && failed && !failed(path))
            return 0;
        struct stat st;
        // Because this uses lstat, a link to a folder is not walked.
        if (params.includeSubfolders && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // Below the folder failures are passed over, as the objects were not chosen one by one.
            ForEachFileObject(FEFO_REPORT_FOLDERS | FEFO_FOLDERS_AFTER, path, QString(),
                              [&](const QByteArray &folder, const QByteArray &name, void *) {
                                  StampObject(io, folder + '/' + name, params);
                                  // Each object below the folder reports progress with an empty
                                  // path. The walk gets progress's answer, or 1 when there is no
                                  // progress callback.
                                  return progress ? int(progress(QByteArray())) : 1;
                              }, nullptr);
        }
    }
    return 1;
}

} // namespace korv
