#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QLocale;

namespace korv {

class CoreIO;

// What the date and time boxes of Stamp follow: taken from the system locale, or given by a test.
struct StampLocale
{
    enum Order { MonthDayYear = 0, DayMonthYear = 1, YearMonthDay = 2 };
    int dateOrder = MonthDayYear;
    QString dateSeparator = QStringLiteral("/");
    bool twelveHour = false;
    bool designatorFirst = false; // "PM 3:00:00" rather than "3:00:00 PM"
    QString timeSeparator = QStringLiteral(":");
    QString am = QStringLiteral("AM");
    QString pm = QStringLiteral("PM");

    // The order and separator of the locale's short date format, its 12-hour clock (a time
    // format with AP or ap) and designators.
    static StampLocale FromLocale(const QLocale &locale);
};

QString StampDateHint(const StampLocale &loc);
QString StampTimeHint(const StampLocale &loc);

struct StampDate
{
    int year = 0;
    int month = 0;
    int day = 0;
};
struct StampTime
{
    int hour = 0;
    int minute = 0;
    int second = 0;
};
bool ParseStampDate(const QString &text, const StampLocale &loc, StampDate *date);
bool ParseStampTime(const QString &text, const StampLocale &loc, StampTime *time);

// The check on OK (the date first): the name of the field that is wrong ("date", "month", "day",
// "time", "hour", "minute", "second"), or an empty text. Empty boxes are fine.
QString ValidateStamp(const QString &date, const QString &time, const StampLocale &loc);

struct StampParams
{
    QString date; // empty: the date part stays
    QString time; // empty: the time part stays
    bool accessed = true;
    bool modified = true;
    bool includeSubfolders = true;
    StampLocale locale;
};

// Sets the chosen times of one object in local time; a link is stamped itself, never its target.
// Returns 0 or an errno value (EINVAL for a date that passes the checks but does not exist).
int StampObject(CoreIO &io, const QByteArray &path, const StampParams &params);

// Stamps the objects and, with `includeSubfolders`, everything below each folder (links are not
// followed). `failed` is asked after an object of the list fails: true goes on, false ends the
// run (result 0). `progress` is told of each object (may be null).
int StampRun(CoreIO &io, const QList<QByteArray> &objects, const StampParams &params,
             const std::function<bool(const QByteArray &path)> &failed,
             const std::function<bool(const QByteArray &path)> &progress);

} // namespace korv
