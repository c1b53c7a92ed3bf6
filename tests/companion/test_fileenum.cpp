/*
 * Checks FileEnum, which reads a folder's entries once and finds them by exact name, together with
 * FileTimeCompare, IsSamePath and GetFileSysName. The time rows compare two nanosecond times under
 * a tolerance in seconds and an option that ignores a difference of one hour; the folder tests
 * build small trees with links, wildcard characters in names and set times inside a temporary
 * folder.
 */
#include "companion/fileenum.h"

#include "test_fileop_fixture.h"
#include "testmain.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace korv;

class TestFileEnum : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeCompare_data();
    void timeCompare();
    void readsFolderOnce();
    void unreadableFolder();
    void samePath();
};

void TestFileEnum::timeCompare_data()
{
    QTest::addColumn<bool>("dst");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<qint64>("diffNs");
    QTest::addColumn<int>("expected");

    // Times are in nanoseconds, so ms is one millisecond of them.
    constexpr qint64 ms = 1000000;
    QTest::newRow("equal") << false << 0 << qint64(0) << 0;
    QTest::newRow("newer by 1 ns counts without tolerance") << false << 0 << qint64(1) << 1;
    QTest::newRow("1 s within 2 s") << false << 2 << 1000 * ms << 0;
    QTest::newRow("1 s without tolerance") << false << 0 << 1000 * ms << 1;
    // A difference equal to the tolerance already counts: 2000 ms against 2 s gives 1.
    QTest::newRow("2 s is not less than 2 s") << false << 2 << 2000 * ms << 1;
    QTest::newRow("older by 1.5 s within 2 s") << false << 2 << -1500 * ms << 0;
    QTest::newRow("older by 3 s") << false << 2 << -3000 * ms << -1;
    QTest::newRow("an hour, daylight saving ignored") << true << 0 << 3600000 * ms << 0;
    QTest::newRow("minus an hour, daylight saving ignored") << true << 0 << -3600000 * ms << 0;
    // With daylight saving ignored the hour is taken off first: 3601 s leaves 1 s, inside 2 s,
    // while 3605 s leaves 5 s and counts.
    QTest::newRow("an hour and a second within 2 s") << true << 2 << 3601000 * ms << 0;
    QTest::newRow("an hour and 5 s") << true << 2 << 3605000 * ms << 1;
    QTest::newRow("an hour counts when not ignored") << false << 9 << 3600000 * ms << 1;
    // Only a single hour is ignored; two hours count even with a 9 s tolerance.
    QTest::newRow("two hours") << true << 9 << 7200000 * ms << 1;
}

void TestFileEnum::timeCompare()
{
    QFETCH(bool, dst);
    QFETCH(int, tolerance);
    QFETCH(qint64, diffNs);
    QFETCH(int, expected);
    const FileTimeCompare cmp(dst, tolerance);
    const qint64 base = 1700000000LL * 1000000000LL;
    QCOMPARE(cmp.Compare(base + diffNs, base), expected);
    // Swapping the arguments must negate the result.
    QCOMPARE(cmp.Compare(base, base + diffNs), -expected);
}

void TestFileEnum::readsFolderOnce()
{
    fixture::WorkDir dir;
    const QByteArray root = dir.path();
    fixture::writeFile(root + "/plain.txt", "12345");
    fixture::writeFile(root + "/star*?[x].txt", "1");
    QVERIFY(::mkdir(QByteArray(root + "/sub").constData(), 0755) == 0);
    QVERIFY(::symlink("sub", QByteArray(root + "/loop").constData()) == 0);
    QVERIFY(::symlink("/nonexistent", QByteArray(root + "/dangling").constData()) == 0);
    const struct timespec times[2] = {{1600000000, 250}, {1600000000, 250}};
    QVERIFY(::utimensat(AT_FDCWD, QByteArray(root + "/plain.txt").constData(), times, 0) == 0);

    FileEnum e;
    QCOMPARE(e.Read(root), 0);
    // Five entries: plain.txt, the wildcard name, sub, loop and dangling, with no dot entries.
    QCOMPARE(e.count(), 5);
    const FileEnumEntry *plain = e.Find("plain.txt");
    QVERIFY(plain);
    QCOMPARE(plain->kind, FileKind::File);
    QCOMPARE(plain->size, 5);
    // mtime is nanoseconds since the epoch: 1600000000 s and 250 ns give 1600000000000000250.
    QCOMPARE(plain->mtime, 1600000000LL * 1000000000LL + 250);
    QCOMPARE(e.Find("sub")->kind, FileKind::Folder);
    // Links are objects of their own, never what they point to.
    QCOMPARE(e.Find("loop")->kind, FileKind::Link);
    QCOMPARE(e.Find("dangling")->kind, FileKind::Link);
    // Mask characters are plain characters of a name.
    QVERIFY(e.Find("star*?[x].txt"));
    QVERIFY(!e.Find("star*"));
    QVERIFY(!e.Find("plain.tx?"));
    // Finding is exact and case-sensitive.
    QVERIFY(!e.Find("PLAIN.TXT"));
}

void TestFileEnum::unreadableFolder()
{
    FileEnum e;
    // Read returns the errno value and leaves no entries.
    QCOMPARE(e.Read("/nonexistent-korvane-folder"), ENOENT);
    QCOMPARE(e.count(), 0);
    fixture::WorkDir dir;
    fixture::writeFile(dir.path() + "/f", "x");
    // A path to a file instead of a folder fails with ENOTDIR.
    QCOMPARE(e.Read(dir.path() + "/f"), ENOTDIR);
}

void TestFileEnum::samePath()
{
    fixture::WorkDir dir;
    const QByteArray root = dir.path();
    QVERIFY(::mkdir(QByteArray(root + "/a").constData(), 0755) == 0);
    QVERIFY(::mkdir(QByteArray(root + "/b").constData(), 0755) == 0);
    QVERIFY(::symlink("a", QByteArray(root + "/link").constData()) == 0);
    const QString r = QFile::decodeName(root);
    // A trailing slash, a link and a dot-dot path all name the same folder as a.
    QVERIFY(IsSamePath(r + QStringLiteral("/a"), r + QStringLiteral("/a/")));
    QVERIFY(IsSamePath(r + QStringLiteral("/a"), r + QStringLiteral("/link")));
    QVERIFY(IsSamePath(r + QStringLiteral("/a"), r + QStringLiteral("/b/../a")));
    QVERIFY(!IsSamePath(r + QStringLiteral("/a"), r + QStringLiteral("/b")));
    // Two paths that do not exist are not the same, even though both fail the same way.
    QVERIFY(!IsSamePath(r + QStringLiteral("/gone1"), r + QStringLiteral("/gone2")));
    QVERIFY(!GetFileSysName(r).isEmpty());
}

KORV_TEST_GUILESS_MAIN(TestFileEnum)
#include "test_fileenum.moc"
