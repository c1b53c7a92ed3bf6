/*
 * Tests FolderCompare::Walk on trees built by the fixture. Each call walks the first folder
 * against the second and returns the top-level names in the first folder that meet the criteria,
 * so a difference deep inside selects its top-level folder. Options set descent into subfolders,
 * time tolerance and daylight-saving handling, byte-by-byte contents comparison, and reporting of
 * every difference through a callback. A CoreIO option lets a fault hook inject open and read
 * errors. Unreadable folders and cancellation are reported by the compare object, not as hits.
 */
#include "compare/comparewalk.h"

#include "companion/progress.h"
#include "compare_fixture.h"
#include "testmain.h"

#include <QtTest>

using namespace korv;

namespace {

// Turns comma-separated words into CompareCriteria; for example "newer,same" sets newer and
// sameTime. An empty spec leaves every criterion unset, and an unknown word aborts the run.
CompareCriteria criteria(const QString &spec)
{
    CompareCriteria c;
    for (const QString &w : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (w == QLatin1String("unique")) c.unique = true;
        else if (w == QLatin1String("newer")) c.newer = true;
        else if (w == QLatin1String("same")) c.sameTime = true;
        else if (w == QLatin1String("older")) c.older = true;
        else if (w == QLatin1String("larger")) c.larger = true;
        else if (w == QLatin1String("samesize")) c.sameSize = true;
        else if (w == QLatin1String("smaller")) c.smaller = true;
        else qFatal("unknown criterion");
    }
    return c;
}

// The panels' defaults: unique, newer, larger and smaller on both sides.
const QString kDefault = QStringLiteral("unique,newer,larger,smaller");

// Decodes, sorts and comma-joins the names so that a hit list compares as one string whatever the
// walk order; an empty list gives "".
QString joined(const QList<QByteArray> &names)
{
    QStringList s;
    for (const QByteArray &n : names)
        s.append(QFile::decodeName(n));
    s.sort();
    return s.join(QLatin1Char(','));
}

} // namespace

class TestCompareWalk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void walk_data();
    void walk();
    void unreadableFolder();
    void cancelled();
    void reportAll();
    void contents_data();
    void contents();
    void contentsFaults();
};

// In each row the active criteria drive Walk(A, B) and the passive criteria drive Walk(B, A). The
// hits are the sorted top-level names selected on each side.
void TestCompareWalk::walk_data()
{
    QTest::addColumn<QStringList>("active");
    QTest::addColumn<QStringList>("passive");
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<bool>("dst");
    QTest::addColumn<QString>("activeCriteria");
    QTest::addColumn<QString>("passiveCriteria");
    QTest::addColumn<QString>("activeHits");
    QTest::addColumn<QString>("passiveHits");

    const QStringList same{"f a 10 1000", "d sub", "f sub/deep 5 1000"};
    QTest::newRow("identical folders select nothing") << same << same << true << 0 << false << kDefault << kDefault
                                                      << "" << "";
    QTest::newRow("unique in the passive folder")
        << same << (same + QStringList{"f only 1 1000"}) << true << 0 << false << kDefault << kDefault << "" << "only";
    // With unique cleared on B's side, "only" is not selected, because every remaining criterion
    // needs a counterpart.
    QTest::newRow("unique off leaves it")
        << same << (same + QStringList{"f only 1 1000"}) << true << 0 << false << kDefault
        << "newer,larger,smaller" << "" << "";
    // sub/x/deep is newer in A (2000 against 1000), and only the top-level "sub" is reported.
    QTest::newRow("a deep difference selects the subfolder")
        << QStringList{"d sub", "d sub/x", "f sub/x/deep 5 2000"} << QStringList{"d sub", "d sub/x", "f sub/x/deep 5 1000"}
        << true << 0 << false << kDefault << kDefault << "sub" << "";
    // B's copy is older, so B, asking for "older", selects "sub" too.
    QTest::newRow("older side selects by older")
        << QStringList{"d sub", "f sub/deep 5 2000"} << QStringList{"d sub", "f sub/deep 5 1000"}
        << true << 0 << false << kDefault << "older" << "sub" << "sub";
    // Without descent, nothing inside the folders is compared. "sub" exists on both sides and
    // meets "same", while "mine" exists only in A and is not selected because unique is not asked.
    QTest::newRow("without subfolders, same time selects common folders")
        << QStringList{"d sub", "f sub/deep 5 2000", "d mine"} << QStringList{"d sub", "f sub/deep 5 1000"}
        << false << 0 << false << "same" << "same" << "sub" << "sub";
    QTest::newRow("without subfolders nothing else looks inside")
        << QStringList{"d sub", "f sub/deep 5 2000"} << QStringList{"d sub", "f sub/deep 5 1000"}
        << false << 0 << false << kDefault << kDefault << "" << "";
    // With a 2-second tolerance, 1001 and 1000 count as equal, so A matches "same"; B asks only
    // for "older" and gets nothing.
    QTest::newRow("1 s apart within 2 s is the same time")
        << QStringList{"f a 1 1001"} << QStringList{"f a 1 1000"} << true << 2 << false << "newer,same" << "older"
        << "a" << "";
    // With no tolerance, A is newer and B is older, so each side selects "a".
    QTest::newRow("1 s apart without tolerance is newer")
        << QStringList{"f a 1 1001"} << QStringList{"f a 1 1000"} << true << 0 << false << "newer" << "older,same"
        << "a" << "a";
    // 4600 - 1000 = 3600 seconds, exactly one hour. With dst on, that hour is ignored and neither
    // side counts as newer or older; with dst off, both sides are selected.
    QTest::newRow("daylight saving hour ignored")
        << QStringList{"f a 1 4600"} << QStringList{"f a 1 1000"} << true << 0 << true << "newer" << "older" << "" << "";
    QTest::newRow("daylight saving hour counted")
        << QStringList{"f a 1 4600"} << QStringList{"f a 1 1000"} << true << 0 << false << "newer" << "older" << "a" << "a";
    // "big" is larger in A (9 against 2). "eq" has the same size on B, and "small" is larger on B
    // (5 against 1), so B does not select it as same size.
    QTest::newRow("sizes")
        << QStringList{"f big 9 1000", "f small 1 1000", "f eq 3 1000"} << QStringList{"f big 2 1000", "f small 5 1000", "f eq 3 1000"}
        << true << 0 << false << "larger" << "samesize" << "big" << "eq";
    // A file and a folder of the same name count as unique on both sides.
    QTest::newRow("file against folder is a clash")
        << QStringList{"f x 1 1000"} << QStringList{"d x"} << true << 0 << false << "unique" << "unique" << "x" << "x";
    // *, ? and brackets are matched literally: no name has a counterpart on the other side, so all
    // five are unique.
    QTest::newRow("mask characters are names")
        << QStringList{"f a* 1 1000", "f a? 1 1000", "f [a] 1 1000"} << QStringList{"f ab 1 1000", "f a 1 1000"}
        << true << 0 << false << "unique" << "unique" << "[a],a*,a?" << "a,ab";
    // sub/loop and up point to "..", which would recurse without end if followed; identical links
    // on both sides give no hits.
    QTest::newRow("link loops are not followed")
        << QStringList{"d sub", "l sub/loop .. 1000", "l up .. 1000"} << QStringList{"d sub", "l sub/loop .. 1000", "l up .. 1000"}
        << true << 0 << false << kDefault << kDefault << "" << "";
    // A link to / set against a real folder is unique on both sides, which selects "sub".
    QTest::newRow("a link against a folder is a clash")
        << QStringList{"d sub", "l sub/x /"} << QStringList{"d sub", "d sub/x"}
        << true << 0 << false << "unique" << "unique" << "sub" << "sub";
}

void TestCompareWalk::walk()
{
    QFETCH(QStringList, active);
    QFETCH(QStringList, passive);
    QFETCH(bool, subfolders);
    QFETCH(int, tolerance);
    QFETCH(bool, dst);
    QFETCH(QString, activeCriteria);
    QFETCH(QString, passiveCriteria);
    QFETCH(QString, activeHits);
    QFETCH(QString, passiveHits);

    // Walks A against B and then B against A with the same FolderCompare, then checks that neither
    // walk was cancelled or met an unreadable folder.
    fixture::WorkDir dir;
    const QByteArray a = dir.path() + "/A", b = dir.path() + "/B";
    fixture::buildTree(a, active);
    fixture::buildTree(b, passive);
    CompareOptions o;
    o.includeSubfolders = subfolders;
    // The daylight-saving flag goes first, then the tolerance in seconds.
    o.time = FileTimeCompare(dst, tolerance);
    FolderCompare cmp(o);
    QCOMPARE(joined(cmp.Walk(a, b, criteria(activeCriteria))), activeHits);
    QCOMPARE(joined(cmp.Walk(b, a, criteria(passiveCriteria))), passiveHits);
    QVERIFY(!cmp.Cancelled());
    QVERIFY(cmp.Unreadable().isEmpty());
}

// Opening A/locked fails with EACCES, so the size difference in locked/x is never seen. There are
// no hits, and the folder is listed once by its full path with its errno.
void TestCompareWalk::unreadableFolder()
{
    fixture::WorkDir dir;
    const QByteArray a = dir.path() + "/A", b = dir.path() + "/B";
    fixture::buildTree(a, {"d locked", "f locked/x 1 1000"});
    fixture::buildTree(b, {"d locked", "f locked/x 2 1000"});
    fixture::FaultHook hook;
    hook.rules.append({IoCall::Open, "A/locked", 0, EACCES});
    CoreIO io(&hook);
    CompareOptions o;
    o.io = &io;
    FolderCompare cmp(o);
    const QList<QByteArray> hits = cmp.Walk(a, b, criteria(kDefault));
    QVERIFY(hits.isEmpty());
    QCOMPARE(cmp.Unreadable().size(), 1);
    QCOMPARE(cmp.Unreadable().first().first, a + "/locked");
    QCOMPARE(cmp.Unreadable().first().second, EACCES);
}

// Progress is cancelled before the walk starts. Walk then returns no hits even though x and y
// exist only in A, and Cancelled reports it.
void TestCompareWalk::cancelled()
{
    fixture::WorkDir dir;
    const QByteArray a = dir.path() + "/A", b = dir.path() + "/B";
    fixture::buildTree(a, {"f x 1 1000", "f y 1 1000"});
    fixture::buildTree(b, {});
    Progress progress;
    progress.cancel();
    FolderCompare cmp(CompareOptions{}, &progress);
    QVERIFY(cmp.Walk(a, b, criteria(QStringLiteral("unique"))).isEmpty());
    QVERIFY(cmp.Cancelled());
}

// With reportAll, the callback gets each differing entry by path relative to the root, including
// entries inside subfolders, while the hits stay top-level names. s/same and top are equal and go
// unreported, and s/new exists only in A.
void TestCompareWalk::reportAll()
{
    fixture::WorkDir dir;
    const QByteArray a = dir.path() + "/A", b = dir.path() + "/B";
    fixture::buildTree(a, {"d s", "f s/one 1 2000", "f s/two 1 2000", "f s/same 1 1000", "d s/new", "f top 1 1000"});
    fixture::buildTree(b, {"d s", "f s/one 1 1000", "f s/two 1 1000", "f s/same 1 1000", "f top 1 1000"});
    CompareOptions o;
    o.reportAll = true;
    FolderCompare cmp(o);
    QStringList reported;
    const QList<QByteArray> hits = cmp.Walk(a, b, criteria(kDefault), [&](const QByteArray &rel, const FileEnumEntry &) {
        reported.append(QFile::decodeName(rel));
    });
    reported.sort();
    QCOMPARE(joined(hits), QStringLiteral("s"));
    QCOMPARE(reported, (QStringList{"s/new", "s/one", "s/two"}));
}

// Every difference the contents comparison reports, both sides walked as the benchmark does.
static QStringList contentsDifferences(const QByteArray &a, const QByteArray &b, CoreIO *io = nullptr)
{
    CompareOptions o;
    o.reportAll = true;
    o.contents = true;
    o.io = io;
    FolderCompare cmp(o);
    QStringList reported;
    const CompareReport note = [&](const QByteArray &rel, const FileEnumEntry &) {
        reported.append(QFile::decodeName(rel));
    };
    // Walk(B, A) with only "unique" adds what exists in B alone, so a pair that differs on both
    // sides is reported once, from A's walk.
    cmp.Walk(a, b, criteria(kDefault), note);
    cmp.Walk(b, a, criteria(QStringLiteral("unique")), note);
    reported.sort();
    return reported;
}

void TestCompareWalk::contents_data()
{
    QTest::addColumn<QStringList>("active");
    QTest::addColumn<QStringList>("passive");
    QTest::addColumn<QStringList>("differences");

    // With contents on, times do not count: the same bytes at 1000 and at 2000 are equal.
    QTest::newRow("same bytes at other times are equal")
        << QStringList{"f a 5 1000 hello"} << QStringList{"f a 5 2000 hello"} << QStringList{};
    QTest::newRow("the last byte differs")
        << QStringList{"f a 5 1000 hello"} << QStringList{"f a 5 1000 hellO"} << QStringList{"a"};
    QTest::newRow("sizes differ")
        << QStringList{"f a 5 1000 hello"} << QStringList{"f a 4 1000 hell"} << QStringList{"a"};
    // Two empty files are equal although their times differ by 4000 seconds.
    QTest::newRow("empty files are equal")
        << QStringList{"f e 0 1000"} << QStringList{"f e 0 5000"} << QStringList{};
    QTest::newRow("deep, one of several")
        << QStringList{"d s", "d s/t", "f s/t/x 3 1000 abc", "f s/t/y 3 1000 abc", "f s/z 3 1000 abc"}
        << QStringList{"d s", "d s/t", "f s/t/x 3 1000 abc", "f s/t/y 3 1000 abd", "f s/z 3 1000 abc"}
        << QStringList{"s/t/y"};
    QTest::newRow("unique on both sides")
        << QStringList{"f mine 1 1000"} << QStringList{"f theirs 1 1000"} << QStringList{"mine", "theirs"};
    // Links are compared by their target text. "other" points to t1 in A and t2 in B and differs.
    // "loop" points to "." on both sides, so it is equal and is never walked into.
    QTest::newRow("links by their targets, never followed")
        << QStringList{"f t1 1 1000 a", "f t2 1 1000 b", "l same t1", "l other t1", "l loop ."}
        << QStringList{"f t1 1 1000 a", "f t2 1 1000 b", "l same t1", "l other t2", "l loop ."}
        << QStringList{"other"};
    // In B, x is a link whose target "t." is 2 characters long, matching the 2-byte file x; it
    // still differs, since a link does not equal a file.
    QTest::newRow("a file against a link of its size")
        << QStringList{"f t 2 1000 ab", "f x 2 1000 ab"} << QStringList{"f t 2 1000 ab", "l x t."} << QStringList{"x"};
}

void TestCompareWalk::contents()
{
    QFETCH(QStringList, active);
    QFETCH(QStringList, passive);
    QFETCH(QStringList, differences);
    fixture::WorkDir dir;
    const QByteArray a = dir.path() + "/A", b = dir.path() + "/B";
    fixture::buildTree(a, active);
    fixture::buildTree(b, passive);
    QCOMPARE(contentsDifferences(a, b), differences);
}

void TestCompareWalk::contentsFaults()
{
    // Files past one 256 KiB chunk, differing only behind it, next to small ones: the buffers
    // serve pairs of every size. A file that cannot be read never counts as equal.
    fixture::WorkDir dir;
    const QByteArray a = dir.path() + "/A", b = dir.path() + "/B";
    fixture::buildTree(a, {"f small 3 1000 abc", "f unread 3 1000 abc", "f gone 3 1000 abc"});
    fixture::buildTree(b, {"f small 3 1000 abc", "f unread 3 1000 abc", "f gone 3 1000 abc"});
    // 300001 bytes; "late" differs only at index 300000, which lies past the first 262144 bytes.
    QByteArray big(300001, 'x');
    fixture::writeFile(a + "/big", big);
    fixture::writeFile(b + "/big", big);
    fixture::writeFile(a + "/late", big);
    big[300000] = 'y';
    fixture::writeFile(b + "/late", big);
    fixture::FaultHook hook;
    // B/unread fails on read with EIO and A/gone fails on open with ENOENT. Their bytes match, yet
    // both must be reported as differences.
    hook.rules.append({IoCall::Read, "B/unread", 0, EIO});
    hook.rules.append({IoCall::Open, "A/gone", 0, ENOENT});
    CoreIO io(&hook);
    QCOMPARE(contentsDifferences(a, b, &io), (QStringList{"gone", "late", "unread"}));
}

KORV_TEST_GUILESS_MAIN(TestCompareWalk)
#include "test_comparewalk.moc"
