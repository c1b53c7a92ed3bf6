// Stamp: date and time parsing per locale, and stamping objects and trees.
#include "../companion/test_fileop_fixture.h"

#include "companion/fileop/coreio.h"
#include "fileops/stamp.h"
#include "testmain.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QtTest>

#include <sys/stat.h>

using namespace korv;
using namespace fixture;

// Registering StampLocale as a metatype lets the QTest data table below carry it in a column.
Q_DECLARE_METATYPE(korv::StampLocale)

namespace {

// Only twelveHour is set here; the date order and "/" separator come from the StampLocale
// defaults, which the hint test expects to read as MM/DD/YYYY.
StampLocale usLocale()
{
    StampLocale l;
    l.twelveHour = true;
    return l;
}

StampLocale germanLocale()
{
    StampLocale l;
    l.dateOrder = StampLocale::DayMonthYear;
    l.dateSeparator = QStringLiteral(".");
    return l;
}

StampLocale isoLocale()
{
    StampLocale l;
    l.dateOrder = StampLocale::YearMonthDay;
    l.dateSeparator = QStringLiteral("-");
    return l;
}

// Builds on the twelve-hour US locale but puts the AM/PM marker before the time and uses different
// marker words; the parse rows show these markers match regardless of case.
StampLocale designatorFirst()
{
    StampLocale l = usLocale();
    l.designatorFirst = true;
    l.am = QStringLiteral("vorm.");
    l.pm = QStringLiteral("nachm.");
    return l;
}

// lstat reads a symbolic link's own time rather than its target's; -1 on failure can never equal a
// real stamp, so a missing path fails the comparison.
qint64 mtimeOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? qint64(st.st_mtim.tv_sec) : -1;
}

// Sets the access and modification times to the same whole second; AT_SYMLINK_NOFOLLOW makes this
// act on a link itself, so links and their targets can carry different times.
void setTimes(const QByteArray &path, qint64 seconds)
{
    const struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.constData(), t, AT_SYMLINK_NOFOLLOW);
}

} // namespace

class TestStamp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The "wrong" column names the first field ValidateStamp rejects, or is empty when both
    // strings pass; an invalid QDate or QTime in a row means that half is not parsed.
    void parsing_data()
    {
        QTest::addColumn<StampLocale>("locale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("wrong");
        QTest::addColumn<QDate>("parsedDate");
        QTest::addColumn<QTime>("parsedTime");
        const StampLocale us = usLocale();
        // The century comes from the two digits: "15" gives 2015 in this row and "85" gives 1985
        // in the next.
        QTest::newRow("us 2-digit year 15") << us << "7/4/15" << "" << "" << QDate(2015, 7, 4) << QTime();
        QTest::newRow("us 2-digit year 85") << us << "7/4/85" << "" << "" << QDate(1985, 7, 4) << QTime();
        QTest::newRow("us month 13") << us << "13/4/2015" << "" << "month" << QDate() << QTime();
        QTest::newRow("us day 32") << us << "1/32/2015" << "" << "day" << QDate() << QTime();
        QTest::newRow("us one separator") << us << "7/4" << "" << "date" << QDate() << QTime();
        QTest::newRow("us not a number") << us << "7/x/15" << "" << "date" << QDate() << QTime();
        // In twelve-hour parsing, 12 PM stays noon while 12 AM maps to hour 0, and the designator
        // is accepted in lower case.
        QTest::newRow("us 12:30 PM") << us << "" << "12:30:00 PM" << "" << QDate() << QTime(12, 30);
        QTest::newRow("us 12:30 AM") << us << "" << "12:30:00 am" << "" << QDate() << QTime(0, 30);
        QTest::newRow("us 3 PM") << us << "" << "3:05:09 PM" << "" << QDate() << QTime(15, 5, 9);
        // A twelve-hour locale rejects a time that has no designator as a whole "time" error.
        QTest::newRow("us no designator") << us << "" << "09:15:00" << "time" << QDate() << QTime();
        QTest::newRow("german date") << germanLocale() << "4.7.2015" << "" << "" << QDate(2015, 7, 4) << QTime();
        QTest::newRow("german 24-hour") << germanLocale() << "" << "23:59:58" << "" << QDate() << QTime(23, 59, 58);
        QTest::newRow("german hour 24") << germanLocale() << "" << "24:00:00" << "hour" << QDate() << QTime();
        QTest::newRow("german minute 60") << germanLocale() << "" << "10:60:00" << "minute" << QDate() << QTime();
        QTest::newRow("german second 60") << germanLocale() << "" << "10:00:60" << "second" << QDate() << QTime();
        // Both fields are bad, yet only "month" is reported, so the date is checked before the
        // time.
        QTest::newRow("date checked first") << germanLocale() << "1.13.2015" << "99:00:00" << "month" << QDate() << QTime();
        QTest::newRow("iso date") << isoLocale() << "2015-07-04" << "" << "" << QDate(2015, 7, 4) << QTime();
        QTest::newRow("designator first") << designatorFirst() << "" << "nachm. 1:02:03" << "" << QDate() << QTime(13, 2, 3);
        QTest::newRow("designator first, AM 12") << designatorFirst() << "" << "VORM. 12:00:00" << "" << QDate() << QTime(0, 0);
    }
    void parsing()
    {
        QFETCH(StampLocale, locale);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, wrong);
        QFETCH(QDate, parsedDate);
        QFETCH(QTime, parsedTime);
        QCOMPARE(ValidateStamp(date, time, locale), wrong);
        // Parsing is checked only for rows that expect a value, since ParseStampDate would fail on
        // the invalid rows.
        if (parsedDate.isValid()) {
            StampDate d;
            QVERIFY(ParseStampDate(date, locale, &d));
            QCOMPARE(QDate(d.year, d.month, d.day), parsedDate);
        }
        if (parsedTime.isValid()) {
            StampTime t;
            QVERIFY(ParseStampTime(time, locale, &t));
            QCOMPARE(QTime(t.hour, t.minute, t.second), parsedTime);
        }
    }

    // Hints use lower-case hh with the designator alternatives for twelve-hour locales, placed
    // before or after the time as the locale says, and upper-case HH for 24-hour ones.
    void hintsAndSystemLocales()
    {
        QCOMPARE(StampDateHint(usLocale()), QStringLiteral("MM/DD/YYYY"));
        QCOMPARE(StampTimeHint(usLocale()), QStringLiteral("hh:mm:ss AM|PM"));
        QCOMPARE(StampDateHint(germanLocale()), QStringLiteral("DD.MM.YYYY"));
        QCOMPARE(StampTimeHint(germanLocale()), QStringLiteral("HH:mm:ss"));
        QCOMPARE(StampTimeHint(designatorFirst()), QStringLiteral("vorm.|nachm. hh:mm:ss"));

        const StampLocale us = StampLocale::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(us.dateOrder, int(StampLocale::MonthDayYear));
        QCOMPARE(us.dateSeparator, QStringLiteral("/"));
        QVERIFY(us.twelveHour);
        QVERIFY(!us.designatorFirst);
        const StampLocale de = StampLocale::FromLocale(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(de.dateOrder, int(StampLocale::DayMonthYear));
        QCOMPARE(de.dateSeparator, QStringLiteral("."));
        QVERIFY(!de.twelveHour);
        QCOMPARE(de.timeSeparator, QStringLiteral(":"));
    }

    // A tree with a link to a folder outside it: the link is stamped, never what it points to.
    void treeWithLinkOutside()
    {
        WorkDir w;
        const QByteArray tree = w.path() + "/tree", outside = w.path() + "/outside";
        QVERIFY(::mkdir(tree.constData(), 0755) == 0);
        QVERIFY(::mkdir(QByteArray(tree + "/sub").constData(), 0755) == 0);
        QVERIFY(::mkdir(outside.constData(), 0755) == 0);
        writeFile(tree + "/sub/a.txt", "a");
        writeFile(outside + "/o.txt", "o");
        QVERIFY(::symlink(outside.constData(), QByteArray(tree + "/sub/link").constData()) == 0);
        // Every object in and outside the tree starts at the same old time, so any change made by
        // the run is visible.
        for (const QByteArray &p : QList<QByteArray>{tree + "/sub/a.txt", tree + "/sub/link", tree + "/sub", outside + "/o.txt", outside})
            setTimes(p, 1000000000);

        StampParams p;
        p.locale = isoLocale();
        p.date = QStringLiteral("2015-07-04");
        p.time = QStringLiteral("10:20:30");
        CoreIO io;
        int failures = 0;
        // The failure callback counts errors; the test expects StampRun to return 1 for this
        // single root and to report no failures.
        QCOMPARE(StampRun(io, {tree}, p, [&](const QByteArray &) { ++failures; return true; }, {}), 1);
        QCOMPARE(failures, 0);
        // The typed date and time are read as local time, so the expected seconds are computed in
        // the system time zone.
        const qint64 stamped = QDateTime(QDate(2015, 7, 4), QTime(10, 20, 30), QTimeZone::systemTimeZone()).toSecsSinceEpoch();
        for (const QByteArray &in : QList<QByteArray>{tree, tree + "/sub", tree + "/sub/a.txt", tree + "/sub/link"})
            QCOMPARE(mtimeOf(in), stamped);
        // The link's target folder and its file keep the old time, which shows the link was not
        // followed.
        QCOMPARE(mtimeOf(outside + "/o.txt"), 1000000000);
        QCOMPARE(mtimeOf(outside), 1000000000);
    }

    // Only the chosen times change, only the parts typed; a date that does not exist fails the
    // object and leaves it alone.
    void partsAndImpossibleDates()
    {
        WorkDir w;
        const QByteArray f = w.path() + "/f";
        writeFile(f, "x");
        const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), QTimeZone::systemTimeZone());
        setTimes(f, old.toSecsSinceEpoch());
        StampParams p;
        p.locale = isoLocale();
        // With accessed off and no date typed, only the modification time changes, and it keeps
        // its old date: 2001-02-03 04:05:06 becomes 2001-02-03 07:08:09.
        p.accessed = false;
        p.time = QStringLiteral("07:08:09");
        CoreIO io;
        QCOMPARE(StampObject(io, f, p), 0);
        struct stat st;
        QVERIFY(::stat(f.constData(), &st) == 0);
        QCOMPARE(qint64(st.st_atim.tv_sec), old.toSecsSinceEpoch());
        QCOMPARE(qint64(st.st_mtim.tv_sec), QDateTime(QDate(2001, 2, 3), QTime(7, 8, 9), QTimeZone::systemTimeZone()).toSecsSinceEpoch());

        // February 31 passes ValidateStamp, which checks each field on its own range, but
        // StampObject rejects it with EINVAL.
        p.date = QStringLiteral("2015-02-31");
        QCOMPARE(ValidateStamp(p.date, p.time, p.locale), QString());
        QCOMPARE(StampObject(io, f, p), EINVAL);
        int asked = 0;
        // The callback is asked once for the failing object; returning false here makes StampRun
        // return 0.
        QCOMPARE(StampRun(io, {f}, p, [&](const QByteArray &) { ++asked; return false; }, {}), 0);
        QCOMPARE(asked, 1);
        QVERIFY(::stat(f.constData(), &st) == 0);
        // The failed stamp must leave the access time as it was.
        QCOMPARE(qint64(st.st_atim.tv_sec), old.toSecsSinceEpoch());
    }
};

KORV_TEST_GUILESS_MAIN(TestStamp)
#include "test_stamp.moc"
