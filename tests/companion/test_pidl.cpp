/*
 * Tests PIDL and PidlSegment: parsing absolute paths, the shape of file-system lists, byte-exact
 * names, ordering and hashing, ancestry and canonical forms. It also tests the versioned binary
 * form that Persist and PersistList write and that FromPersisted and FromPersistedList read. The
 * helpers build lists from native paths or virtual ids, and they forge persisted bytes field by
 * field so each refusal row breaks one thing. Canonical-form and ancestry rows point HOME at a
 * temporary directory so home-relative paths are predictable.
 */
#include "companion/pidl.h"
#include "testmain.h"

#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using korv::PIDL;
using korv::PidlSegment;

namespace {

// Fixture paths are meant to be valid; a refusal ends the whole test run through qFatal rather
// than failing one row.
PIDL path(const char *p)
{
    const std::optional<PIDL> pidl = PIDL::fromNativePath(QByteArray(p));
    if (!pidl)
        qFatal("fixture path refused: %s", p);
    return *pidl;
}

// Four bytes little-endian, the integer layout these tests assume for persisted counts and
// lengths.
QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// One persisted segment as forged here: a kind byte, the name length as le32, then the raw name
// bytes.
QByteArray segment(quint8 kind, const QByteArray &name)
{
    return char(kind) + le32(quint32(name.size())) + name;
}

// A whole persisted list as forged here: the magic "KPID", one version byte, the count as le32,
// then the segments. The count is independent of the segments, so the two can be made to disagree.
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
    void canonicalForms_data();
    void canonicalForms();
    void ancestry_data();
    void ancestry();
    void persistedLists();
    void persistedListRefused_data();
    void persistedListRefused();

private:
    // Temporary directory that the canonical and ancestry rows set HOME to; it lives as long as
    // the test object.
    QTemporaryDir m_home;
};

void TestPidl::fromPath_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("count");

    // "/" is two segments, Computer and the file-system root, and each further name adds one, so
    // "/home/user" is 4. Extra and trailing slashes and "." vanish, and ".." drops a name but
    // never climbs above the root. Relative, empty and NUL-containing inputs are refused.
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
    // Parsing the printed path again must give an equal list.
    QCOMPARE(*PIDL::fromPath(pidl->toPath()), *pidl);
}

void TestPidl::fileSystemShape()
{
    // Three parents up from /home/user is Computer and index 1 is the root, so the chain is
    // Computer, root, then one segment per name.
    const PIDL user = path("/home/user");
    QVERIFY(user.parent().parent().parent() == PIDL::computer());
    QVERIFY(user.at(1) == PidlSegment::fileSystemRoot());
    QCOMPARE(user.lastName(), QStringLiteral("user"));

    // Items that are not file-system folders have no path.
    QVERIFY(!PIDL::desktop().isFileSystem());
    QVERIFY(PIDL::desktop().toPath().isEmpty());
    QVERIFY(!PIDL::computer().isFileSystem());
    QVERIFY(PIDL::computer().toPath().isEmpty());
    // A default-constructed list is the desktop, where every parent chain ends.
    QVERIFY(PIDL().isDesktop());

    // A file name hung below Computer or a second root is not a path.
    const auto stray = PIDL::computer().appended(*PidlSegment::fileName("etc"));
    QVERIFY(stray && !stray->isFileSystem());
    const auto twoRoots = user.appended(PidlSegment::fileSystemRoot());
    QVERIFY(twoRoots && !twoRoots->isFileSystem());

    // Appending a file name to a file-system list extends its path by that name, and parent()
    // undoes the append.
    const auto child = user.appended(*PidlSegment::fileName("docs"));
    QVERIFY(child);
    QCOMPARE(child->toPath(), QStringLiteral("/home/user/docs"));
    QCOMPARE(child->parent(), user);
}

void TestPidl::nonUtf8NameSurvives()
{
    // These bytes are not valid UTF-8. The native path, the last segment's name and a persist
    // round trip must keep them unchanged; only toPath, which yields text, may lose them, so
    // reparsing its result gives a different list.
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
    // The parent of the desktop stays the desktop, which is why the last two counts are both 0.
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

    // File names refuse ".", ".." and slashes, while virtual ids accept them. Both refuse empty
    // names, NUL bytes and any name longer than kMaxNameBytes; a name of exactly that length is
    // allowed.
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

    // Lists compare segment by segment on raw bytes. "/a/b/z" sorts before "/a/bc" because "b" is
    // a prefix of "bc" in the segment after "a", whatever follows. "B" (0x42) sorts before "b"
    // (0x62), and 0xFF sorts after 0xEF in the last row.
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
    // Swapping the arguments must negate the result, and operator== must agree with a result of 0.
    QCOMPARE(PIDL::CompareAbs(a, b), expected);
    QCOMPARE(PIDL::CompareAbs(b, a), -expected);
    QCOMPARE(a == b, expected == 0);
}

void TestPidl::hashMatchesEquality()
{
    // "/a/b" and "/a/b/" parse to the same list, so five inserts give four entries, and an equal
    // list built another way must be found.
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

    // Each row breaks one thing in otherwise well-formed bytes; the version rows reuse a
    // valid-looking two-segment body so only the version byte differs.
    const QByteArray good = path("/home/user").Persist();
    const QByteArray computer = segment(1, "computer");
    const QByteArray root = segment(2, "/");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("magic only") << QByteArray("KPID");
    QTest::newRow("bad magic") << QByteArray(QByteArray("XPID") + good.mid(4));
    QTest::newRow("bad version") << blob(2, computer + root, 2);
    QTest::newRow("version zero") << blob(2, computer + root, 0);
    // With segment()'s layout, the final "user" segment takes 1 + 4 + 4 = 9 bytes, so dropping 6
    // ends the data inside its length field and dropping 1 ends it inside its name.
    QTest::newRow("truncated in a length") << good.left(good.size() - 6);
    QTest::newRow("truncated in a name") << good.left(good.size() - 1);
    // The count promises 4 segments but only 3 whole ones follow, so the data ends cleanly on a
    // segment boundary.
    QTest::newRow("truncated at a segment boundary") << blob(4, computer + root + segment(2, "home"));
    QTest::newRow("count larger than segments") << blob(3, computer + root);
    QTest::newRow("count smaller than segments") << blob(1, computer + root);
    // The count of 0xffffffff and, in the next row, the length of 0xffffffff far exceed the bytes
    // present, and both must be refused.
    QTest::newRow("huge count, no segments") << blob(0xffffffffu, QByteArray());
    QTest::newRow("huge length") << blob(1, char(2) + le32(0xffffffffu) + QByteArray("abc"));
    QTest::newRow("name over the cap")
        << blob(1, segment(2, QByteArray(PidlSegment::kMaxNameBytes + 1, 'x')));
    QTest::newRow("unknown kind") << blob(1, segment(7, "x"));
    QTest::newRow("dot-dot name") << blob(3, computer + root + segment(2, ".."));
    QTest::newRow("slash in name") << blob(3, computer + root + segment(2, "a/b"));
    QTest::newRow("empty name") << blob(1, segment(1, QByteArray()));
    // Even one extra byte after a complete list is refused.
    QTest::newRow("trailing junk") << QByteArray(good + QByteArray("\x01", 1));

    QByteArray many;
    // i runs from 0 to kMaxSegments inclusive, giving kMaxSegments + 1 segments that match the
    // count, so only the limit is exceeded.
    for (int i = 0; i <= PIDL::kMaxSegments; ++i)
        many += segment(2, "d");
    QTest::newRow("too many segments") << blob(quint32(PIDL::kMaxSegments + 1), many);
}

void TestPidl::persistedRefused()
{
    QFETCH(QByteArray, data);
    QVERIFY(!PIDL::FromPersisted(data).has_value());
}

namespace {

// Builds a list below the desktop: each id becomes a virtual segment, then rest, if given, is
// split on '/' into file-name segments.
PIDL virt(std::initializer_list<const char *> ids, const char *rest = nullptr)
{
    PIDL p;
    for (const char *id : ids)
        p = *p.appended(*PidlSegment::virtualItem(id));
    if (rest) {
        for (const QByteArray &part : QByteArray(rest).split('/'))
            p = *p.appended(*PidlSegment::fileName(part));
    }
    return p;
}

} // namespace

void TestPidl::canonicalForms_data()
{
    // Home and the desktop folder are where the test says they are.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Pointing the config directory into the fresh temporary tree keeps any desktop setting of the
    // real account out of the way, so the "desktop entry" row can expect HOME/Desktop.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/.config")));
    const QByteArray home = QFile::encodeName(m_home.path());

    QTest::addColumn<PIDL>("pidl");
    QTest::addColumn<QByteArray>("path"); // empty: the list stays virtual

    QTest::newRow("desktop") << PIDL::desktop() << QByteArray();
    QTest::newRow("computer") << PIDL::computer() << QByteArray();
    QTest::newRow("trash") << PIDL::desktopItem(PIDL::kTrashId) << QByteArray();
    // Home and names below it resolve under HOME, and a file name directly below the desktop
    // resolves into HOME/Desktop. Volume ids below Computer or the network item are used as the
    // path; trash and the desktop itself stay virtual.
    QTest::newRow("home") << PIDL::desktopItem(PIDL::kHomeId) << home;
    QTest::newRow("below home") << virt({PIDL::kHomeId}, "docs/a b") << QByteArray(home + "/docs/a b");
    QTest::newRow("desktop entry") << *PIDL::desktop().appended(*PidlSegment::fileName("notes"))
                                   << QByteArray(home + "/Desktop/notes");
    QTest::newRow("volume of computer") << virt({PIDL::kComputerId, "/media/usb"}, "x") << QByteArray("/media/usb/x");
    QTest::newRow("volume of network") << virt({PIDL::kNetworkId, "/mnt/nfs"}) << QByteArray("/mnt/nfs");
    QTest::newRow("path") << path("/etc/x") << QByteArray("/etc/x");
    // A volume id that is not a clean absolute path never turns into some other path.
    QTest::newRow("volume with dot-dot") << virt({PIDL::kComputerId, "/media/../etc"}) << QByteArray();
    QTest::newRow("volume relative") << virt({PIDL::kComputerId, "media"}) << QByteArray();
    QTest::newRow("volume trailing slash") << virt({PIDL::kComputerId, "/media/"}) << QByteArray();
}

void TestPidl::canonicalForms()
{
    QFETCH(PIDL, pidl);
    QFETCH(QByteArray, path);
    // The canonical native path must match the row, and the list must be a file-system list
    // exactly when that path is non-empty. It must still compare equal to the original and to the
    // list parsed from that path.
    const PIDL canonical = pidl.canonical();
    QCOMPARE(canonical.toNativePath(), path);
    QCOMPARE(canonical.isFileSystem(), !path.isEmpty());
    QCOMPARE(PIDL::CompareAbs(pidl, canonical), 0);
    if (!path.isEmpty())
        QCOMPARE(PIDL::CompareAbs(pidl, *PIDL::fromNativePath(path)), 0);
}

void TestPidl::ancestry_data()
{
    qputenv("HOME", QFile::encodeName(m_home.path()));
    const QByteArray home = QFile::encodeName(m_home.path());
    QTest::addColumn<PIDL>("a");
    QTest::addColumn<PIDL>("b");
    QTest::addColumn<bool>("ancestor");
    QTest::addColumn<bool>("parent");
    QTest::addColumn<QByteArray>("child"); // GetChildOf(b, a): the item of b directly in a

    // a is b's ancestor when b lies strictly below it, and its parent only when b is exactly one
    // level below. GetChildOf gives b's segment just below a, "b" for both "/a/b" and "/a/b/c". A
    // list is not its own ancestor, and "/a/b" is not an ancestor of "/a/bc" despite the shared
    // text.
    QTest::newRow("parent") << path("/a") << path("/a/b") << true << true << QByteArray("b");
    QTest::newRow("grandparent") << path("/a") << path("/a/b/c") << true << false << QByteArray("b");
    QTest::newRow("itself") << path("/a/b") << path("/a/b") << false << false << QByteArray();
    QTest::newRow("sibling prefix") << path("/a/b") << path("/a/bc") << false << false << QByteArray();
    QTest::newRow("child is not ancestor") << path("/a/b") << path("/a") << false << false << QByteArray();
    // Ancestry looks through canonical forms: the desktop holds "/a" by way of Computer, and the
    // home item and the native home path count as the same folder in either direction.
    QTest::newRow("desktop of all") << PIDL::desktop() << path("/a") << true << false << QByteArray("computer");
    QTest::newRow("through home") << virt({PIDL::kHomeId}) << *PIDL::fromNativePath(home + "/x/y") << true << false
                                  << QByteArray("x");
    QTest::newRow("path to home form") << *PIDL::fromNativePath(home) << virt({PIDL::kHomeId}, "x") << true << true
                                       << QByteArray("x");
}

void TestPidl::ancestry()
{
    QFETCH(PIDL, a);
    QFETCH(PIDL, b);
    QFETCH(bool, ancestor);
    QFETCH(bool, parent);
    QFETCH(QByteArray, child);
    QCOMPARE(a.isAncestorOf(b), ancestor);
    QCOMPARE(a.isParentOf(b), parent);
    const std::optional<PidlSegment> c = b.GetChildOf(a);
    QCOMPARE(c.has_value(), !child.isEmpty());
    if (c)
        QCOMPARE(c->name(), child);
}

void TestPidl::persistedLists()
{
    // The lists cover the desktop, a non-UTF-8 path and a virtual item; the second argument is the
    // most entries the caller accepts.
    const QList<PIDL> lists = {PIDL::desktop(), path("/home/u/\xff"), virt({PIDL::kTrashId})};
    const std::optional<QList<PIDL>> back = PIDL::FromPersistedList(PIDL::PersistList(lists), 20);
    QVERIFY(back);
    QCOMPARE(*back, lists);
    // Empty input yields an empty list, not a refusal.
    QCOMPARE(PIDL::FromPersistedList(QByteArray(), 20)->size(), 0);
    // More entries than the caller keeps are refused, not cut.
    QVERIFY(!PIDL::FromPersistedList(PIDL::PersistList(lists), 2));
}

void TestPidl::persistedListRefused_data()
{
    QTest::addColumn<QByteArray>("data");
    // The list form these rows assume: four magic bytes, a version byte at offset 4, the entry
    // count as le32 at offsets 5 to 8, then each entry as an le32 length followed by that many
    // bytes of one persisted list.
    const QByteArray one = path("/a").Persist();
    const QByteArray good = PIDL::PersistList({path("/a"), path("/b")});
    QTest::newRow("bad magic") << QByteArray("XPLS" + good.mid(4));
    QTest::newRow("bad version") << QByteArray(good.left(4) + char(9) + good.mid(5));
    QTest::newRow("truncated") << good.left(good.size() - 3);
    QTest::newRow("count too high") << QByteArray(good.left(5) + le32(3) + good.mid(9));
    QTest::newRow("count too low") << QByteArray(good.left(5) + le32(1) + good.mid(9));
    QTest::newRow("entry length past end") << QByteArray(good.left(9) + le32(0x7fffffff) + one);
    // The list framing is consistent, but its one entry is a KPID blob cut right after its version
    // byte, so the entry's own check must reject the whole list.
    QTest::newRow("hostile entry") << QByteArray(good.left(5) + le32(1) + le32(5) + QByteArray("KPID\x01"));
    QTest::newRow("trailing junk") << QByteArray(good + "x");
}

void TestPidl::persistedListRefused()
{
    QFETCH(QByteArray, data);
    QVERIFY(!PIDL::FromPersistedList(data, 20).has_value());
}

KORV_TEST_GUILESS_MAIN(TestPidl)
#include "test_pidl.moc"
