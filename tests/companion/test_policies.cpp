/*
 * Tests Policies, which reads switches and root folders from a REGEDIT4-style policies file under
 * a [Policies] key, and the path helper korv::isPathUnder. initTestCase builds one temporary
 * fixture tree for all tests, with folders, a plain file and symlinks that escape, dangle, loop,
 * carry a non-UTF-8 name or point inward. Each test writes policies.reg into that tree, and
 * cleanup deletes it after every test function. The switch tests cover IsOn, the notifier and
 * GetStr, and the root tests cover RootPath/RootPath1 sets: containment by path and by PIDL,
 * validity, and SetRoot.
 */
#include "companion/pathutil.h"
#include "companion/pidl.h"
#include "companion/policies.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using korv::PIDL;
using korv::Policies;

namespace {

// Shared start of every document built by policiesDoc or writeRoots: the header line, a blank line
// and the key line, so bodies only add value lines.
const QByteArray kHead = QByteArrayLiteral("REGEDIT4\n\n[Policies]\n");

QByteArray policiesDoc(const QByteArray &body)
{
    return kHead + body;
}

// Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are not
// doubled again; e.g. a"b\c becomes a"b\\c, then a\"b\\c, and is returned as "a\"b\\c".
QByteArray quoted(const QString &text)
{
    QByteArray out = text.toUtf8();
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}

} // namespace

class TestPolicies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void isOn_data();
    void isOn();
    void changeTakesEffectAtNextCheck();
    void notifierOnlyForUserRequests();
    void getStr_data();
    void getStr();

    void rootContainment_data();
    void rootContainment();
    void rootValidity_data();
    void rootValidity();
    void itemsAndSetRoot();
    void setOneUndefined();

private:
    // "@" stands for the fixture folder, so table rows can be written before it exists.
    QString at(QString text) const { return text.replace(QLatin1Char('@'), m_dir.path()); }
    // Fixed location inside the fixture folder; cleanup deletes it, and the isOn "directory" row
    // puts a folder here instead.
    QString policiesFile() const { return m_dir.filePath(QStringLiteral("policies.reg")); }
    void writePolicies(const QByteArray &text) const;
    void writeRoots(const QString &root0, const QString &root1 = QString()) const;

    QTemporaryDir m_dir;
};

// Truncate makes each write fully replace earlier policies. The QtTest macros here return only
// from this helper on failure, not from the calling test.
void TestPolicies::writePolicies(const QByteArray &text) const
{
    QFile f(policiesFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(text), text.size());
}

// A null string skips its line, so writeRoots(QString(), x) defines only RootPath1 and leaves set
// 0 undefined. An empty but non-null string would still write an empty value. Both roots pass
// through at() and quoted().
void TestPolicies::writeRoots(const QString &root0, const QString &root1) const
{
    QByteArray text = kHead;
    if (!root0.isNull())
        text += "\"RootPath\"=" + quoted(at(root0)) + '\n';
    if (!root1.isNull())
        text += "\"RootPath1\"=" + quoted(at(root1)) + '\n';
    writePolicies(text);
}

// Built once for all test functions. a/bc is a sibling whose name shares the prefix a/b. Relative
// link targets resolve from the link's own folder, so a/b/escape reaches @/outside and "in"
// reaches @/a/b/c; "loop" points at itself.
void TestPolicies::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir d(m_dir.path());
    for (const char *sub : {"a/b/c", "a/bc", "outside"})
        QVERIFY(d.mkpath(QString::fromLatin1(sub)));
    QFile file(m_dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));

    // Raw bytes of the fixture path, so link names and absolute targets are built without text
    // decoding, which the non-UTF-8 name needs.
    const QByteArray top = QFile::encodeName(m_dir.path());
    const QList<QPair<QByteArray, QByteArray>> links = {
        {"a/b/escape", "../../outside"},
        {"a/b/dangling", top + "/outside/new"},
        {"a/b/loop", "loop"},
        {"a/b/\xff", top + "/outside"}, // a name that is not UTF-8, leading out
        {"in", "a/b/c"},
        {"rootlink", "a/b"},
    };
    // ::symlink returns 0 on success; on failure the link name is the failure message.
    for (const auto &[name, target] : links)
        QVERIFY2(::symlink(target.constData(), QByteArray(top + '/' + name).constData()) == 0, name.constData());
}

void TestPolicies::cleanupTestCase()
{
    // QDir cannot name this link, so it would keep the temporary folder from being removed.
    ::unlink(QByteArray(QFile::encodeName(m_dir.path()) + "/a/b/\xff").constData());
}

// Runs after each test function, so every test starts with no policies file and must write its
// own.
void TestPolicies::cleanup()
{
    QFile::remove(policiesFile());
}

// expected is compared only as zero or nonzero. The rows show that any nonzero dword is on, text
// "1" is not, and value and key names match in any case. A malformed line, a wrong header, an
// empty or missing file, or a directory in the file's place turns the wanted switch off even when
// its own line is well formed.
void TestPolicies::isOn_data()
{
    QTest::addColumn<QString>("where"); // "file", "missing" or "directory"
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");

    const QByteArray on = "\"DisableMenuCommandCopy\"=dword:00000001\n";
    QTest::newRow("on") << "file" << policiesDoc(on) << 1;
    QTest::newRow("any nonzero number") << "file" << policiesDoc("\"DisableMenuCommandCopy\"=dword:80000000\n") << 1;
    QTest::newRow("off") << "file" << policiesDoc("\"DisableMenuCommandCopy\"=dword:00000000\n") << 0;
    QTest::newRow("other policy set") << "file" << policiesDoc("\"DisableMenuCommandMove\"=dword:00000001\n") << 0;
    QTest::newRow("text, not a number") << "file" << policiesDoc("\"DisableMenuCommandCopy\"=\"1\"\n") << 0;
    QTest::newRow("name in other case") << "file" << policiesDoc("\"disablemenucommandcopy\"=dword:00000001\n") << 1;
    QTest::newRow("key in other case") << "file" << QByteArray("REGEDIT4\n\n[POLICIES]\n" + on) << 1;
    QTest::newRow("other key") << "file" << QByteArray("REGEDIT4\n\n[Elsewhere]\n" + on) << 0;
    QTest::newRow("malformed") << "file" << policiesDoc(on + "this is not a value\n") << 0;
    QTest::newRow("wrong header") << "file" << QByteArray("REGEDIT5\n\n[Policies]\n" + on) << 0;
    QTest::newRow("empty file") << "file" << QByteArray() << 0;
    QTest::newRow("missing file") << "missing" << QByteArray() << 0;
    QTest::newRow("directory in its place") << "directory" << QByteArray() << 0;
}

void TestPolicies::isOn()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, text);
    QFETCH(int, expected);

    // "missing" writes nothing and relies on cleanup having removed the file.
    if (where == QLatin1String("file"))
        writePolicies(text);
    else if (where == QLatin1String("directory"))
        QVERIFY(QDir().mkdir(policiesFile()));

    const Policies policies(policiesFile());
    QCOMPARE(policies.IsOn(QStringLiteral("DisableMenuCommandCopy"), 0) != 0, expected != 0);

    // The folder must go, or the next row's writePolicies could not open this path as a file.
    if (where == QLatin1String("directory"))
        QVERIFY(QDir().rmdir(policiesFile()));
}

// Policies is built before any file exists, and every IsOn call follows the current content,
// including removal. The test therefore expects the file to be consulted at check time, not only
// at construction.
void TestPolicies::changeTakesEffectAtNextCheck()
{
    const Policies policies(policiesFile());
    const QString name = QStringLiteral("LockPositionMainSplitter");

    writePolicies(kHead + "\"LockPositionMainSplitter\"=dword:00000001\n");
    QVERIFY(policies.IsOn(name, 0));
    writePolicies(kHead + "\"LockPositionMainSplitter\"=dword:00000000\n");
    QVERIFY(!policies.IsOn(name, 0));
    QVERIFY(QFile::remove(policiesFile()));
    QVERIFY(!policies.IsOn(name, 0));
    writePolicies(kHead + "\"LockPositionMainSplitter\"=dword:00000001\n");
    QVERIFY(policies.IsOn(name, 0));
}

// The second IsOn argument decides notification: the notifier fires only for a check made with 1
// whose switch is on. An on switch checked with 0 and an off switch checked with 1 both leave told
// empty.
void TestPolicies::notifierOnlyForUserRequests()
{
    writePolicies(kHead + "\"DisableShellDelete\"=dword:00000001\n");
    Policies policies(policiesFile());
    QStringList told;
    policies.setNotifier([&told](const QString &name) { told << name; });

    QVERIFY(policies.IsOn(QStringLiteral("DisableShellDelete"), 0));
    QVERIFY(told.isEmpty());
    QVERIFY(!policies.IsOn(QStringLiteral("DisableShellCopy"), 1));
    QVERIFY(told.isEmpty());
    QVERIFY(policies.IsOn(QStringLiteral("DisableShellDelete"), 1));
    QCOMPARE(told, QStringList{QStringLiteral("DisableShellDelete")});
}

// held is GetStr's expected return; value matters only when held is true.
void TestPolicies::getStr_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("value");

    QTest::newRow("path") << QByteArray("\"PreloadSettings\"=\"/etc/site.opt\"") << true << "/etc/site.opt";
    QTest::newRow("escapes") << QByteArray(R"("PreloadSettings"="/srv/a \"b\"\\c.opt")") << true
                             << R"(/srv/a "b"\c.opt)";
    // A 301-character value must come back whole, not cut at 260 characters.
    QTest::newRow("longer than 260 characters is not cut")
        << QByteArray("\"PreloadSettings\"=\"/" + QByteArray(300, 'x') + '"') << true
        << QString(QLatin1Char('/') + QString(300, QLatin1Char('x')));
    // Empty text, a dword and an absent name all count as not held.
    QTest::newRow("empty text") << QByteArray("\"PreloadSettings\"=\"\"") << false << "";
    QTest::newRow("a number") << QByteArray("\"PreloadSettings\"=dword:00000001") << false << "";
    QTest::newRow("absent") << QByteArray("\"Other\"=\"x\"") << false << "";
}

void TestPolicies::getStr()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, held);
    QFETCH(QString, value);

    writePolicies(kHead + line + '\n');
    const Policies policies(policiesFile());
    // Preset so the test can show GetStr leaves the output alone whenever it returns false.
    QString out = QStringLiteral("untouched");
    QCOMPARE(policies.GetStr(QStringLiteral("PreloadSettings"), &out), held);
    QCOMPARE(out, held ? value : QStringLiteral("untouched"));
}

// "@" in both columns expands to the fixture folder. Matching is by path components after links
// are resolved, not by string prefix: @/a/bc is not under @/a/b. Names that do not exist yet are
// still allowed, but ".." after them is resolved, so @/a/b/new/../../bc ends at @/a/bc. Relative
// and empty paths are never under.
void TestPolicies::rootContainment_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("under");

    QTest::newRow("the root itself") << "@/a/b" << "@/a/b" << true;
    QTest::newRow("trailing slash on the path") << "@/a/b" << "@/a/b/" << true;
    QTest::newRow("trailing slash on the root") << "@/a/b/" << "@/a/b/c" << true;
    QTest::newRow("child") << "@/a/b" << "@/a/b/c" << true;
    QTest::newRow("dots and doubled slashes") << "@/a/b" << "@/a/b//c/./" << true;
    QTest::newRow("sibling sharing a prefix") << "@/a/b" << "@/a/bc" << false;
    QTest::newRow("parent") << "@/a/b" << "@/a" << false;
    QTest::newRow("dot-dot out") << "@/a/b" << "@/a/b/../bc" << false;
    QTest::newRow("dot-dot out and back") << "@/a/b" << "@/a/b/c/../../b/c" << true;
    // Climbing past the top stops at "/", which is not under @/a/b.
    QTest::newRow("dot-dot past /") << "@/a/b" << "@/a/b/../../../../../../../.." << false;
    QTest::newRow("link inside pointing outside") << "@/a/b" << "@/a/b/escape" << false;
    QTest::newRow("below a link pointing outside") << "@/a/b" << "@/a/b/escape/new" << false;
    // escape first leads to @/outside, so ".." continues from there and lands on @/b.
    QTest::newRow("dot-dot after a link leaves from its target") << "@/a/b" << "@/a/b/escape/../b" << false;
    QTest::newRow("dangling link pointing outside") << "@/a/b" << "@/a/b/dangling" << false;
    QTest::newRow("link loop") << "@/a/b" << "@/a/b/loop" << false;
    QTest::newRow("link outside pointing inside") << "@/a/b" << "@/in" << true;
    QTest::newRow("new names below a link pointing inside") << "@/a/b" << "@/in/new/deeper" << true;
    QTest::newRow("destination not yet created") << "@/a/b" << "@/a/b/new/deeper" << true;
    QTest::newRow("not yet created, then out") << "@/a/b" << "@/a/b/new/../../bc" << false;
    QTest::newRow("root through a link") << "@/rootlink" << "@/a/b/c" << true;
    QTest::newRow("root through a link, sibling") << "@/rootlink" << "@/a/bc" << false;
    // A root of "/" contains any absolute path, even one outside the fixture.
    QTest::newRow("root /") << "/" << "@/outside" << true;
    QTest::newRow("relative path") << "@/a/b" << "a/b/c" << false;
    QTest::newRow("empty path") << "@/a/b" << "" << false;
}

// Each row is checked through Policies set 0 and directly through isPathUnder, so the two must
// agree. IsRestrictedRootPath(0) first confirms that the root line was read.
void TestPolicies::rootContainment()
{
    QFETCH(QString, root);
    QFETCH(QString, path);
    QFETCH(bool, under);

    writeRoots(root);
    const Policies policies(policiesFile());
    QVERIFY(policies.IsRestrictedRootPath(0));
    QCOMPARE(policies.IsUnderRootPath(0, at(path)), under);
    QCOMPARE(korv::isPathUnder(at(path), at(root)), under);
}

// restricted means the set has a RootPath text, and invalid means that text names no usable
// folder. A missing folder, a plain file and a dangling link are invalid yet still yield a PIDL.
// Relative text is restricted and invalid but yields no PIDL. Empty text or a dword leaves the set
// unrestricted.
void TestPolicies::rootValidity_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<bool>("hasPidl");

    QTest::newRow("existing folder") << QByteArray("\"RootPath\"=\"@/a/b\"") << true << false << true;
    QTest::newRow("link to a folder") << QByteArray("\"RootPath\"=\"@/rootlink\"") << true << false << true;
    QTest::newRow("missing folder") << QByteArray("\"RootPath\"=\"@/nowhere\"") << true << true << true;
    QTest::newRow("a file") << QByteArray("\"RootPath\"=\"@/file\"") << true << true << true;
    QTest::newRow("dangling link") << QByteArray("\"RootPath\"=\"@/a/b/dangling\"") << true << true << true;
    QTest::newRow("relative") << QByteArray("\"RootPath\"=\"a/b\"") << true << true << false;
    QTest::newRow("empty text") << QByteArray("\"RootPath\"=\"\"") << false << false << false;
    QTest::newRow("a number") << QByteArray("\"RootPath\"=dword:00000001") << false << false << false;
}

void TestPolicies::rootValidity()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, restricted);
    QFETCH(bool, invalid);
    QFETCH(bool, hasPidl);

    // The line is expanded as text so "@" becomes the fixture path, then encoded back to UTF-8.
    writePolicies(kHead + at(QString::fromUtf8(line)).toUtf8() + '\n');
    const Policies policies(policiesFile());
    QCOMPARE(policies.IsRestrictedRootPath(0), restricted);
    QCOMPARE(policies.IsInvalidRootPath(0), invalid);
    QCOMPARE(policies.GetRestrictedRootPidl(0).has_value(), hasPidl);
}

void TestPolicies::itemsAndSetRoot()
{
    // The root is written with a trailing slash, yet its PIDL must equal the one made from @/a/b
    // without it.
    writeRoots(QStringLiteral("@/a/b/"));
    const Policies policies(policiesFile());
    const PIDL root = *PIDL::fromPath(at(QStringLiteral("@/a/b")));

    const std::optional<PIDL> rootPidl = policies.GetRestrictedRootPidl(0);
    QVERIFY(rootPidl);
    QCOMPARE(*rootPidl, root);
    QVERIFY(policies.IsUnderRoot(0, root));
    QVERIFY(policies.IsUnderRoot(0, *PIDL::fromPath(at(QStringLiteral("@/a/b/c")))));
    QVERIFY(!policies.IsUnderRoot(0, *PIDL::fromPath(at(QStringLiteral("@/a/bc")))));
    // "/", the desktop and the computer all lie outside a restricted root.
    QVERIFY(!policies.IsUnderRoot(0, *PIDL::fromPath(QStringLiteral("/"))));
    QVERIFY(!policies.IsUnderRoot(0, PIDL::desktop()));
    QVERIFY(!policies.IsUnderRoot(0, PIDL::computer()));

    // The check works on the name's bytes: decoded to text, this link's name would no longer
    // exist and would pass as a new folder under the root.
    const QByteArray rawLink = QFile::encodeName(m_dir.path()) + "/a/b/\xff";
    QVERIFY(!policies.IsUnderRoot(0, *PIDL::fromNativePath(rawLink)));

    PIDL panel = *PIDL::fromPath(at(QStringLiteral("@/outside")));
    // SetRoot returns true and replaces panel's folder with the root.
    QVERIFY(policies.SetRoot(0, panel));
    QCOMPARE(panel, root);

    // Nothing to set for an unrestricted set: the panel keeps its folder.
    PIDL other = *PIDL::fromPath(at(QStringLiteral("@/outside")));
    QVERIFY(!policies.SetRoot(1, other));
    QCOMPARE(other, *PIDL::fromPath(at(QStringLiteral("@/outside"))));
}

// An undefined set is unrestricted and answers yes to every containment question, including the
// desktop, while set 0 still restricts.
void TestPolicies::setOneUndefined()
{
    const PIDL outside = *PIDL::fromPath(at(QStringLiteral("@/outside")));

    writeRoots(QStringLiteral("@/a/b"));
    {
        const Policies policies(policiesFile());
        QVERIFY(!policies.IsRestrictedRootPath(1));
        QVERIFY(!policies.IsInvalidRootPath(1));
        QVERIFY(!policies.GetRestrictedRootPidl(1));
        QVERIFY(policies.IsUnderRoot(1, outside));
        QVERIFY(policies.IsUnderRoot(1, PIDL::desktop()));
        QVERIFY(policies.IsUnderRootPath(1, at(QStringLiteral("@/outside"))));
        QVERIFY(!policies.IsUnderRoot(0, outside));
    }

    // Each set answers from its own root.
    writeRoots(QString(), QStringLiteral("@/outside"));
    {
        const Policies policies(policiesFile());
        QVERIFY(!policies.IsRestrictedRootPath(0));
        QVERIFY(policies.IsRestrictedRootPath(1));
        QVERIFY(policies.IsUnderRoot(0, PIDL::computer()));
        QVERIFY(policies.IsUnderRoot(1, outside));
        QVERIFY(!policies.IsUnderRootPath(1, at(QStringLiteral("@/a/b"))));
        // No line names set 2, so it is unrestricted as well.
        QVERIFY(!policies.IsRestrictedRootPath(2));
    }
}

KORV_TEST_GUILESS_MAIN(TestPolicies)
#include "test_policies.moc"
