#include "companion/pidl.h"

#include <QSet>
#include <QtEndian>
#include <QtTest>

using korv::PIDL;
using korv::PidlSegment;

namespace {

PIDL path(const char *p)
{
    const std::optional<PIDL> pidl = PIDL::fromNativePath(QByteArray(p));
    if (!pidl)
        qFatal("fixture path refused: %s", p);
    return *pidl;
}

QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray segment(quint8 kind, const QByteArray &name)
{
    return char(kind) + le32(quint32(name.size())) + name;
}

QByteArray blob(quint32 count, const QByteArray &segments, char version = 1)
{
    return QByteArrayLiteral("KPID") + version + le32(count) + segments;
}

} // namespace

class TestPidl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromPath_data();
    void fromPath();
    void fileSystemShape();
    void nonUtf8NameSurvives();
    void parentChain();
    void segmentFactoriesRefuseBadNames_data();
    void segmentFactoriesRefuseBadNames();
    void compare_data();
    void compare();
    void hashMatchesEquality();
    void persistRoundTrip_data();
    void persistRoundTrip();
    void persistedRefused_data();
    void persistedRefused();
};

void TestPidl::fromPath_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("count");

    QTest::newRow("root") << "/" << true << "/" << 2;
    QTest::newRow("plain") << "/home/user" << true << "/home/user" << 4;
    QTest::newRow("doubled and trailing slashes") << "//home///user/" << true << "/home/user" << 4;
    QTest::newRow("dot and dot-dot") << "/a/./b/../c" << true << "/a/c" << 4;
    QTest::newRow("dot-dot above root") << "/../../etc" << true << "/etc" << 3;
    QTest::newRow("relative") << "home/user" << false << "" << 0;
    QTest::newRow("dot relative") << "./x" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
    QTest::newRow("embedded NUL") << QString::fromLatin1("/a\0b", 4) << false << "" << 0;
}

void TestPidl::fromPath()
{
    QFETCH(QString, input);
    QFETCH(bool, valid);
    QFETCH(QString, path);
    QFETCH(int, count);

    const std::optional<PIDL> pidl = PIDL::fromPath(input);
    QCOMPARE(pidl.has_value(), valid);
    if (!valid)
        return;
    QVERIFY(pidl->isFileSystem());
    QCOMPARE(pidl->toPath(), path);
    QCOMPARE(pidl->count(), count);
    QCOMPARE(*PIDL::fromPath(pidl->toPath()), *pidl);
}

void TestPidl::fileSystemShape()
{
    const PIDL user = path("/home/user");
    QVERIFY(user.parent().parent().parent() == PIDL::computer());
    QVERIFY(user.at(1) == PidlSegment::fileSystemRoot());
    QCOMPARE(user.lastName(), QStringLiteral("user"));

    // Items that are not file-system folders have no path.
    QVERIFY(!PIDL::desktop().isFileSystem());
    QVERIFY(PIDL::desktop().toPath().isEmpty());
    QVERIFY(!PIDL::computer().isFileSystem());
    QVERIFY(PIDL::computer().toPath().isEmpty());
    QVERIFY(PIDL().isDesktop());

    // A file name hung below Computer or a second root is not a path.
    const auto stray = PIDL::computer().appended(*PidlSegment::fileName("etc"));
    QVERIFY(stray && !stray->isFileSystem());
    const auto twoRoots = user.appended(PidlSegment::fileSystemRoot());
    QVERIFY(twoRoots && !twoRoots->isFileSystem());

    const auto child = user.appended(*PidlSegment::fileName("docs"));
    QVERIFY(child);
    QCOMPARE(child->toPath(), QStringLiteral("/home/user/docs"));
    QCOMPARE(child->parent(), user);
}

void TestPidl::nonUtf8NameSurvives()
{
    const QByteArray raw("/tmp/caf\xe9-\xff\xfe");
    const PIDL pidl = path(raw.constData());
    QCOMPARE(pidl.toNativePath(), raw);
    QCOMPARE(pidl.at(pidl.count() - 1).name(), QByteArray("caf\xe9-\xff\xfe"));

    // Decoding for display must not make it equal to the list of its decoded text.
    const PIDL lossy = *PIDL::fromPath(pidl.toPath());
    QVERIFY(lossy != pidl);

    const std::optional<PIDL> back = PIDL::FromPersisted(pidl.Persist());
    QVERIFY(back);
    QCOMPARE(back->toNativePath(), raw);
}

void TestPidl::parentChain()
{
    PIDL p = path("/home/user");
    const QList<int> counts = {4, 3, 2, 1, 0, 0};
    for (int expected : counts) {
        QCOMPARE(p.count(), expected);
        p = p.parent();
    }
    QVERIFY(p.isDesktop());
}

void TestPidl::segmentFactoriesRefuseBadNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("asFileName");
    QTest::addColumn<bool>("asVirtual");

    QTest::newRow("ordinary") << QByteArray("notes.txt") << true << true;
    QTest::newRow("empty") << QByteArray() << false << false;
    QTest::newRow("dot") << QByteArray(".") << false << true;
    QTest::newRow("dot-dot") << QByteArray("..") << false << true;
    QTest::newRow("slash inside") << QByteArray("a/b") << false << true;
    QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << false << false;
    QTest::newRow("at the size cap") << QByteArray(PidlSegment::kMaxNameBytes, 'x') << true << true;
    QTest::newRow("past the size cap") << QByteArray(PidlSegment::kMaxNameBytes + 1, 'x') << false << false;
}

void TestPidl::segmentFactoriesRefuseBadNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, asFileName);
    QFETCH(bool, asVirtual);
    QCOMPARE(PidlSegment::fileName(name).has_value(), asFileName);
    QCOMPARE(PidlSegment::virtualItem(name).has_value(), asVirtual);
}

void TestPidl::compare_data()
{
    QTest::addColumn<PIDL>("a");
    QTest::addColumn<PIDL>("b");
    QTest::addColumn<int>("expected");

    QTest::newRow("same path") << path("/a/b") << path("/a//b/") << 0;
    QTest::newRow("desktop before computer") << PIDL::desktop() << PIDL::computer() << -1;
    QTest::newRow("parent before child") << path("/a") << path("/a/b") << -1;
    QTest::newRow("b before bc") << path("/a/b") << path("/a/bc") << -1;
    QTest::newRow("child of b before bc") << path("/a/b/z") << path("/a/bc") << -1;
    QTest::newRow("case matters") << path("/a/B") << path("/a/b") << -1;
    QTest::newRow("bytes, not text") << path("/a/\xff") << path("/a/\xef\xbf\xbd") << 1;
}

void TestPidl::compare()
{
    QFETCH(PIDL, a);
    QFETCH(PIDL, b);
    QFETCH(int, expected);
    QCOMPARE(PIDL::CompareAbs(a, b), expected);
    QCOMPARE(PIDL::CompareAbs(b, a), -expected);
    QCOMPARE(a == b, expected == 0);
}

void TestPidl::hashMatchesEquality()
{
    const QSet<PIDL> set = {path("/a/b"), path("/a/b/"), path("/a/bc"), PIDL::computer(), PIDL::desktop()};
    QCOMPARE(set.size(), 4);
    QVERIFY(set.contains(path("/a/./b")));
    QVERIFY(!set.contains(path("/a")));
}

void TestPidl::persistRoundTrip_data()
{
    QTest::addColumn<PIDL>("pidl");
    QTest::newRow("desktop") << PIDL::desktop();
    QTest::newRow("computer") << PIDL::computer();
    QTest::newRow("root") << path("/");
    QTest::newRow("deep path") << path("/home/user/a b/\xe2\x82\xac");
    QTest::newRow("virtual below desktop") << *PIDL::desktop().appended(*PidlSegment::virtualItem("trash"));
}

void TestPidl::persistRoundTrip()
{
    QFETCH(PIDL, pidl);
    const std::optional<PIDL> back = PIDL::FromPersisted(pidl.Persist());
    QVERIFY(back);
    QCOMPARE(*back, pidl);
}

void TestPidl::persistedRefused_data()
{
    QTest::addColumn<QByteArray>("data");

    const QByteArray good = path("/home/user").Persist();
    const QByteArray computer = segment(1, "computer");
    const QByteArray root = segment(2, "/");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("magic only") << QByteArray("KPID");
    QTest::newRow("bad magic") << QByteArray(QByteArray("XPID") + good.mid(4));
    QTest::newRow("bad version") << blob(2, computer + root, 2);
    QTest::newRow("version zero") << blob(2, computer + root, 0);
    QTest::newRow("truncated in a length") << good.left(good.size() - 6);
    QTest::newRow("truncated in a name") << good.left(good.size() - 1);
    QTest::newRow("truncated at a segment boundary") << blob(4, computer + root + segment(2, "home"));
    QTest::newRow("count larger than segments") << blob(3, computer + root);
    QTest::newRow("count smaller than segments") << blob(1, computer + root);
    QTest::newRow("huge count, no segments") << blob(0xffffffffu, QByteArray());
    QTest::newRow("huge length") << blob(1, char(2) + le32(0xffffffffu) + QByteArray("abc"));
    QTest::newRow("name over the cap")
        << blob(1, segment(2, QByteArray(PidlSegment::kMaxNameBytes + 1, 'x')));
    QTest::newRow("unknown kind") << blob(1, segment(7, "x"));
    QTest::newRow("dot-dot name") << blob(3, computer + root + segment(2, ".."));
    QTest::newRow("slash in name") << blob(3, computer + root + segment(2, "a/b"));
    QTest::newRow("empty name") << blob(1, segment(1, QByteArray()));
    QTest::newRow("trailing junk") << QByteArray(good + QByteArray("\x01", 1));

    QByteArray many;
    for (int i = 0; i <= PIDL::kMaxSegments; ++i)
        many += segment(2, "d");
    QTest::newRow("too many segments") << blob(quint32(PIDL::kMaxSegments + 1), many);
}

void TestPidl::persistedRefused()
{
    QFETCH(QByteArray, data);
    QVERIFY(!PIDL::FromPersisted(data).has_value());
}

QTEST_GUILESS_MAIN(TestPidl)
#include "test_pidl.moc"
