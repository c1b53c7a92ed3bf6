/*
 * Exercises PanelHistory, which keeps two lists for a panel: a visited list of distinct folders,
 * used by the History menu, and a back-and-forward trail that grows with each recorded step.
 * RecordVisit feeds both lists and, when going up, returns the child folder to focus. StepBack,
 * StepForward and the Set...Position calls move the current entries; SetSize trims the visited
 * list, and Clear cuts both lists to their current entries. Store and Load keep the visited list
 * under the panel's index. The last test writes stored counts, positions and entry bytes directly
 * and checks that loading keeps only what parses.
 */
#include "companion/pidllist.h"
#include "companion/regkey.h"
#include "panel/panelhistory.h"
#include "testenv.h"
#include "testmain.h"

#include <QTest>

using namespace korv;

namespace {

// Converts a path to a PIDL and dereferences the result, so the path is expected to convert.
PIDL p(const QString &path)
{
    return *PIDL::fromPath(path);
}

// "/A,/B,/C*" style: the entries of a list, the current one starred.
QString describe(const FolderList &l)
{
    QStringList out;
    for (int i = 0; i < l.entries.size(); ++i)
        out << l.entries.at(i).toPath() + (i == l.current ? QStringLiteral("*") : QString());
    return out.join(QLatin1Char(','));
}

} // namespace

class TestPanelHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Visits in order ("-" before a name: with record off; "#N": the History menu makes entry N
    // current and browses there), then both lists.
    void recordVisits_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("visits");
        QTest::addColumn<QString>("visited");
        QTest::addColumn<QString>("backForward");

        QTest::newRow("in order") << 20 << QStringList{"/a", "/b", "/c"} << "/a,/b,/c*" << "/a,/b,/c*";
        QTest::newRow("same folder twice changes nothing")
            << 20 << QStringList{"/a", "/b", "/b"} << "/a,/b*" << "/a,/b*";
        // #1 makes /b current and revisits it: the visited list is unchanged, but the trail gains
        // a second /b. /d then goes into the visited list right after /b, ahead of /c, and at the
        // end of the trail.
        QTest::newRow("history jump then a new folder inserts after it")
            << 20 << QStringList{"/a", "/b", "/c", "#1", "/d"} << "/a,/b,/d*,/c" << "/a,/b,/c,/b,/d*";
        // /a leaves the front of the visited list and goes in after the current /c.
        QTest::newRow("revisit moves the entry")
            << 20 << QStringList{"/a", "/b", "/c", "/a"} << "/b,/c,/a*" << "/a,/b,/c,/a*";
        // The visited list drops /a to stay at three entries, while the trail still holds all
        // four.
        QTest::newRow("size 3, current at the end drops the first")
            << 3 << QStringList{"/a", "/b", "/c", "/d"} << "/b,/c,/d*" << "/a,/b,/c,/d*";
        // #0 makes /a current, so /x goes in after it and the list, now five long, loses its last
        // entry /d. The trail, six steps long, drops its first /a and holds five.
        QTest::newRow("size 4, current near the front drops the last")
            << 4 << QStringList{"/a", "/b", "/c", "/d", "#0", "/x"} << "/a,/x*,/b,/c" << "/b,/c,/d,/a,/x*";
        // With record off the folder enters the visited list but not the trail.
        QTest::newRow("record off leaves back-and-forward alone")
            << 20 << QStringList{"/a", "/b", "-/c"} << "/a,/b,/c*" << "/a,/b*";
    }

    void recordVisits()
    {
        QFETCH(int, size);
        QFETCH(QStringList, visits);
        PanelHistory h(0, size);
        // v is a copy, so the leading - can be stripped from it.
        for (QString v : visits) {
            if (v.startsWith(QLatin1Char('#'))) {
                const int index = v.mid(1).toInt();
                QVERIFY(h.SetVisitedPosition(index));
                // A history jump: the entry at index becomes current, then the browse to it is
                // recorded.
                h.RecordVisit(h.Visited().entries.at(index), true, false);
                continue;
            }
            const bool record = !v.startsWith(QLatin1Char('-'));
            if (!record)
                v.remove(0, 1);
            h.RecordVisit(p(v), record, false);
        }
        QTEST(describe(h.Visited()), "visited");
        QTEST(describe(h.BackForward()), "backForward");
    }

    void goingUpFocusesTheFolderOneCameFrom()
    {
        PanelHistory h(0);
        h.RecordVisit(p("/data/a"), true, false);
        h.RecordVisit(p("/data/a/b/c"), true, false);
        // Going up from /data/a/b/c to /data/a/b returns c, the child one came from. Going up
        // again to /data returns a, the child of /data on the way to /data/a/b.
        QCOMPARE(h.RecordVisit(p("/data/a/b"), true, false), std::optional<QByteArray>("c"));
        QCOMPARE(h.RecordVisit(p("/data"), true, false), std::optional<QByteArray>("a"));
        // Already chosen by someone else: left alone.
        QCOMPARE(h.RecordVisit(p("/"), true, true), std::nullopt);
        // Nothing visited below the new folder: nothing to focus.
        PanelHistory fresh(1);
        QCOMPARE(fresh.RecordVisit(p("/usr"), true, false), std::nullopt);
    }

    void previousNext()
    {
        PanelHistory h(0);
        for (const char *f : {"/a", "/b", "/c"})
            h.RecordVisit(p(QString::fromLatin1(f)), true, false);
        QVERIFY(!h.CanGoForward());
        // StepBack returns the entry to go to. The browse there is recorded with record off, so
        // the trail keeps its later entries.
        QCOMPARE(h.StepBack()->toPath(), QStringLiteral("/b"));
        h.RecordVisit(p("/b"), false, false);
        QCOMPARE(h.StepBack()->toPath(), QStringLiteral("/a"));
        QVERIFY(!h.CanGoBack());
        QVERIFY(h.CanGoForward());
        // A failed navigation puts the position back.
        const int before = h.BackForward().current;
        // StepForward succeeds because /b and /c lie ahead; restoring the saved index undoes the
        // step, as a failed browse would.
        QVERIFY(h.StepForward());
        h.SetBackForwardPosition(before);
        QCOMPARE(h.BackForward().current, before);
        // After going back twice a new visit discards the forward part.
        h.RecordVisit(p("/d"), true, false);
        QVERIFY(!h.CanGoForward());
        // /b and /c, which lay ahead of /a, are gone.
        QCOMPARE(describe(h.BackForward()), QStringLiteral("/a,/d*"));
    }

    void trimKeepsWindowAroundCurrent_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("newSize");
        QTest::addColumn<QString>("expected");
        // Ten entries /0 .. /9.
        QTest::newRow("current near the end") << 8 << 4 << "/6,/7,/8*,/9";
        QTest::newRow("current at the front") << 0 << 3 << "/0*,/1,/2";
        QTest::newRow("current in the middle") << 5 << 4 << "/4,/5*,/6,/7";
        QTest::newRow("size 1") << 5 << 1 << "/5*";
    }

    void trimKeepsWindowAroundCurrent()
    {
        QFETCH(int, current);
        QFETCH(int, newSize);
        PanelHistory h(0, 100);
        // Ten visits leave /9 current; the position is then moved before the list is trimmed.
        for (int i = 0; i < 10; ++i)
            h.RecordVisit(p(QStringLiteral("/%1").arg(i)), true, false);
        QVERIFY(h.SetVisitedPosition(current));
        h.SetSize(newSize);
        QTEST(describe(h.Visited()), "expected");
    }

    void clearKeepsCurrent()
    {
        PanelHistory h(0);
        // There is nothing to clear while the history is empty or holds a single entry.
        QVERIFY(!h.CanClear());
        h.RecordVisit(p("/a"), true, false);
        QVERIFY(!h.CanClear());
        h.RecordVisit(p("/b"), true, false);
        h.RecordVisit(p("/c"), true, false);
        // This steps back in the trail only; the visited list keeps /c current.
        h.StepBack();
        QVERIFY(h.CanClear());
        // Each list is cut to its own current entry.
        h.Clear();
        QCOMPARE(describe(h.Visited()), QStringLiteral("/c*"));
        QCOMPARE(describe(h.BackForward()), QStringLiteral("/b*"));
        QVERIFY(!h.CanClear());
    }

    void storedRoundTrip()
    {
        test::TempStore store;
        PanelHistory h(1);
        for (const char *f : {"/a", "/b", "/c"})
            h.RecordVisit(p(QString::fromLatin1(f)), true, false);
        h.SetVisitedPosition(1);
        // Store saves the visited list and its position; Load does not bring back the trail.
        h.Store();
        PanelHistory back(1);
        QVERIFY(back.Load());
        QCOMPARE(describe(back.Visited()), QStringLiteral("/a,/b*,/c"));
        QCOMPARE(back.BackForward().entries.size(), 0);
        // Panel 0 has nothing stored, so its list stays empty; the result of this Load is not
        // checked.
        PanelHistory other(0);
        other.Load();
        QCOMPARE(other.Visited().entries.size(), 0);
    }

    // Counts and positions in the store are outside input: they never exceed what parses.
    void hostileStoredValues_data()
    {
        QTest::addColumn<quint32>("count");
        QTest::addColumn<quint32>("index");
        QTest::addColumn<int>("goodEntries");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<int>("expectedCurrent");
        // Count and position are held to what parses: a huge count still yields three entries, and
        // an index past the end lands on the last entry, 2.
        QTest::newRow("huge count") << 0xFFFFFFFFu << 1u << 3 << QByteArray() << 3 << 1;
        QTest::newRow("count below entries") << 2u << 1u << 3 << QByteArray() << 2 << 1;
        QTest::newRow("index past the end") << 3u << 999999u << 3 << QByteArray() << 3 << 2;
        // When the bytes after the good entries don't parse as an entry, loading keeps the good
        // ones and still succeeds.
        QTest::newRow("truncated block") << 10u << 0u << 2 << QByteArray("\xff\xff\xff\x7f" "abc", 7) << 2 << 0;
        QTest::newRow("junk entry") << 10u << 0u << 1 << QByteArray("\x04\x00\x00\x00junk", 8) << 1 << 0;
        // With a count of 500, the 150 good entries are cut to 20 for a history built without a
        // size.
        QTest::newRow("more than the cap") << 500u << 0u << 150 << QByteArray() << 20 << 0;
    }

    void hostileStoredValues()
    {
        QFETCH(quint32, count);
        QFETCH(quint32, index);
        QFETCH(int, goodEntries);
        QFETCH(QByteArray, tail);
        test::TempStore store;
        QList<PIDL> list;
        for (int i = 0; i < goodEntries; ++i)
            list << p(QStringLiteral("/f%1").arg(i));
        // Writes the raw values that the panel 0 history reads as its stored list: the count, the
        // current index and the entry bytes.
        RegKey key;
        QVERIFY(key.OpenApp(QString(), true));
        key.SetDWORD(QStringLiteral("MRVF1Count"), count);
        key.SetDWORD(QStringLiteral("MRVF1Ind"), index);
        key.SetBinary(QStringLiteral("MRVF1"), PutPIDLList(list) + tail);
        PanelHistory h(0);
        // Load reports success in every row, including those with junk.
        QVERIFY(h.Load());
        QTEST(int(h.Visited().entries.size()), "expectedCount");
        QTEST(h.Visited().current, "expectedCurrent");
    }
};

KORV_TEST_MAIN(TestPanelHistory)
#include "test_panelhistory.moc"
