/*
 * Tests the registry-style store: RegKey writes and reads typed values (DWORD, string, binary)
 * under backslash-separated key paths, and RegStore holds the shared QSettings object behind every
 * key. Each test first makes a test::TempStore, and the asserts read its storeFile(). reload()
 * flushes and drops RegStore's state so the next reads come from that file, letting one case check
 * both the in-memory and the on-disk result. Other cases cover refused names and closed keys,
 * deleting and renaming subtrees, and what happens to a store file that does not parse: it is
 * moved aside at start-up, or never overwritten by later writes.
 */
#include "companion/regformat.h"
#include "companion/regkey.h"

#include "testenv.h"
#include "testmain.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

using namespace korv;

namespace {

// Root key for every test. Backslashes separate levels for RegKey, while the raw QSettings key in
// typedValues needs them turned into '/'.
const QString kBase = QStringLiteral("Software\\Pellamor\\Korvane\\Test");

// Makes the next reads come from the file, as in a new process.
void reload()
{
    // Sync comes before reset so that pending writes reach the file before the in-memory state is
    // dropped; the reads after reload() then see everything written so far.
    RegStore::sync();
    RegStore::reset();
}

} // namespace

class TestRegKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two rows run typedValues once against the live store and once after reload(), so each typed
    // value must also survive a round trip through the file.
    void typedValues_data()
    {
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("in memory") << false;
        QTest::newRow("from the file") << true;
    }
    void typedValues()
    {
        QFETCH(bool, reloaded);
        test::TempStore store;
        RegKey key;
        QVERIFY(key.Create(kBase));
        // 0xFFFFFFFF is the largest quint32 and must come back unchanged, not as a negative int.
        QVERIFY(key.SetDWORD(QStringLiteral("n"), 0xFFFFFFFF));
        QVERIFY(key.SetString(QStringLiteral("s"), QStringLiteral("42")));
        QVERIFY(key.SetBinary(QStringLiteral("b"), QByteArray(8, '\x01')));
        // A value written past RegKey with a plain int is still a number.
        RegStore::settings().setValue(QString(kBase).replace(u'\\', u'/') + QStringLiteral("/i"), -2);
        if (reloaded)
            reload();

        QVERIFY(key.Open(kBase));
        // Reading a quint32 back gives the same number that was written.
        QCOMPARE(key.QueryDWORD(QStringLiteral("n")), std::optional<quint32>(0xFFFFFFFF));
        // The -2 stored as a plain int reads as its 32-bit two's-complement pattern: 2^32 - 2 =
        // 4294967294 = 0xFFFFFFFE.
        QCOMPARE(key.QueryDWORD(QStringLiteral("i")), std::optional<quint32>(0xFFFFFFFE));
        // "42" looks numeric, yet it stays a string: QueryDWORD on "s" fails below, so no value is
        // converted between types.
        QCOMPARE(key.QueryString(QStringLiteral("s")), std::optional<QString>(QStringLiteral("42")));
        QCOMPARE(key.QueryBinary(QStringLiteral("b")), std::optional<QByteArray>(QByteArray(8, '\x01')));
        // Wrong types are not read.
        QVERIFY(!key.QueryDWORD(QStringLiteral("s")));
        QVERIFY(!key.QueryDWORD(QStringLiteral("b")));
        QVERIFY(!key.QueryString(QStringLiteral("n")));
        QVERIFY(!key.QueryString(QStringLiteral("b")));
        QVERIFY(!key.QueryBinary(QStringLiteral("s")));
        QVERIFY(!key.QueryBinary(QStringLiteral("n")));
        // GetDWORD falls back to its default both when the value has another type and when it is
        // missing.
        QCOMPARE(key.GetDWORD(QStringLiteral("s"), 7), 7u);
        QCOMPARE(key.GetDWORD(QStringLiteral("missing"), 9), 9u);
        QVERIFY(key.HasValue(QStringLiteral("s")));
        QVERIFY(!key.HasValue(QStringLiteral("missing")));
        // The directly written "i" is listed too. Names come back in alphabetical order here, not
        // in the order written (n, s, b, i).
        QCOMPARE(key.ValueNames(), (QStringList{QStringLiteral("b"), QStringLiteral("i"), QStringLiteral("n"),
                                                QStringLiteral("s")}));
    }

    void badNamesAndClosedKeys()
    {
        test::TempStore store;
        RegKey key;
        // Writes through a key that was never opened fail instead of going somewhere.
        QVERIFY(!key.SetDWORD(QStringLiteral("n"), 1)); // not open
        // A doubled backslash makes an empty level, and the path is refused.
        QVERIFY(!key.Create(QStringLiteral("Software\\\\X")));
        // A '/' is refused in key paths, as it is in value names further down.
        QVERIFY(!key.Create(QStringLiteral("Software/X")));
        // Failed Create calls leave the key closed.
        QVERIFY(!key.IsOpen());
        // Open does not create a missing key; only Create does.
        QVERIFY(!key.Open(kBase)); // does not exist yet
        QVERIFY(key.Create(kBase));
        QVERIFY(!key.SetDWORD(QStringLiteral("a/b"), 1));
        QVERIFY(!key.SetString(QString(), QStringLiteral("x")));
        // Both writes were refused, so nothing was stored, and Exists reports the created key as
        // absent.
        QVERIFY(!RegKey::Exists(kBase)); // nothing written yet
        QVERIFY(key.OpenApp(QStringLiteral("Settings"), true));
        // OpenApp places the name beside kBase, under the same parent, and the true argument lets
        // it create the key.
        QCOMPARE(key.Path(), QStringLiteral("Software\\Pellamor\\Korvane\\Settings"));
    }

    void deleteAndRenameSubtrees()
    {
        test::TempStore store;
        RegKey key;
        // Create makes the nested key in one call, without the parents being created first.
        QVERIFY(key.Create(kBase + QStringLiteral("\\From\\Deep")));
        key.SetBinary(QStringLiteral("b"), QByteArray("\0\1", 2));
        key.SetDWORD(QStringLiteral("n"), 3);
        key.Create(kBase + QStringLiteral("\\From"));
        key.SetString(QStringLiteral("s"), QStringLiteral("top"));
        key.Create(kBase + QStringLiteral("\\Other"));
        key.SetDWORD(QStringLiteral("o"), 1);
        // A value of the parent named like a subkey is unrelated to it.
        QVERIFY(key.Create(kBase));
        key.SetString(QStringLiteral("From"), QStringLiteral("value"));

        QVERIFY(key.Open(kBase));
        // The parent's value named "From" is not listed; SubkeyNames gives subkeys only.
        QCOMPARE(key.SubkeyNames(), (QStringList{QStringLiteral("From"), QStringLiteral("Other")}));
        // Renaming onto an existing subkey is refused, so Other's values are never overwritten.
        QVERIFY(!key.RenameSubkey(QStringLiteral("From"), QStringLiteral("Other"))); // target exists
        QVERIFY(!key.RenameSubkey(QStringLiteral("Missing"), QStringLiteral("New")));
        // The rename moves the whole subtree, including Deep and its values, as the checks after
        // reload() show.
        QVERIFY(key.RenameSubkey(QStringLiteral("From"), QStringLiteral("To")));
        reload();

        QVERIFY(!RegKey::Exists(kBase + QStringLiteral("\\From")));
        RegKey deep;
        QVERIFY(deep.Open(kBase + QStringLiteral("\\To\\Deep")));
        // The binary value holds a NUL byte and still survives the move and the file round trip.
        QCOMPARE(deep.QueryBinary(QStringLiteral("b")), std::optional<QByteArray>(QByteArray("\0\1", 2)));
        QCOMPARE(deep.QueryDWORD(QStringLiteral("n")), std::optional<quint32>(3));
        RegKey to;
        QVERIFY(to.Open(kBase + QStringLiteral("\\To")));
        QCOMPARE(to.QueryString(QStringLiteral("s")), std::optional<QString>(QStringLiteral("top")));
        // The rename left the parent's value of the old name untouched.
        QCOMPARE(key.QueryString(QStringLiteral("From")), std::optional<QString>(QStringLiteral("value")));

        // Deleting a value keeps the subkey of the same name, and the other way round.
        key.Create(kBase);
        key.SetDWORD(QStringLiteral("To"), 5);
        QVERIFY(key.DeleteValue(QStringLiteral("To")));
        // A second delete reports false: DeleteValue tells whether something was actually removed.
        QVERIFY(!key.DeleteValue(QStringLiteral("To")));
        QVERIFY(RegKey::Exists(kBase + QStringLiteral("\\To\\Deep")));
        QVERIFY(key.DeleteSubkey(QStringLiteral("To")));
        // DeleteSubkey reports false on a second call as well.
        QVERIFY(!key.DeleteSubkey(QStringLiteral("To")));
        QVERIFY(!RegKey::Exists(kBase + QStringLiteral("\\To")));
        QCOMPARE(key.QueryString(QStringLiteral("From")), std::optional<QString>(QStringLiteral("value")));

        // The static DeleteKey removes kBase with everything below it.
        QVERIFY(RegKey::DeleteKey(kBase));
        reload();
        QVERIFY(!RegKey::Exists(kBase));
        // After reload() the file no longer names the key at all, so no empty section is left
        // behind.
        QVERIFY(!korv::test::readFile(store.storeFile()).contains("Test"));
    }

    void quarantinesDamagedStore()
    {
        test::TempStore store;
        // The first value line is well formed; only the last line is not. One bad line is enough
        // to treat the whole file as damaged.
        const QByteArray damaged = "REGEDIT4\n\n[Software\\Pellamor\\Korvane\\Settings]\n\"QEPath\"=\"kate\"\n\"x\"=bogus\n";
        store.writeFile(QStringLiteral("Korvane.reg"), damaged);

        // ignoreMessage also requires the warning, so a quarantine that logs nothing fails the
        // test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged")));
        // On a damaged store, quarantineIfDamaged returns the path it moved the file to.
        const std::optional<QString> kept = RegStore::quarantineIfDamaged();
        QCOMPARE(kept, std::optional<QString>(store.storeFile() + QStringLiteral(".damaged")));
        // The copy is kept byte for byte.
        QCOMPARE(korv::test::readFile(*kept), damaged);
        QVERIFY(!QFile::exists(store.storeFile()));
        // None of the old settings remain readable.
        QVERIFY(!RegKey::Exists(QString::fromLatin1(kAppKeyPath)));

        RegKey key;
        key.OpenApp(QStringLiteral("Settings"), true);
        key.SetString(QStringLiteral("QEPath"), QStringLiteral("new"));
        reload();
        // The file written after quarantine parses again with the expected header.
        QVERIFY(RegFormat::parse(korv::test::readFile(store.storeFile()), kRegHeader));
        QCOMPARE(key.QueryString(QStringLiteral("QEPath")), std::optional<QString>(QStringLiteral("new")));

        // A sound store is left alone.
        const QByteArray sound = korv::test::readFile(store.storeFile());
        // A store that parses gives nullopt and is not moved or rewritten.
        QCOMPARE(RegStore::quarantineIfDamaged(), std::nullopt);
        QCOMPARE(korv::test::readFile(store.storeFile()), sound);
    }

    void keepsEveryDamagedStore()
    {
        // Each damaged file may be the only copy of settings the user wants back: none replaces
        // another, whatever numbers are already taken.
        test::TempStore store;
        store.writeFile(QStringLiteral("Korvane.reg.damaged"), "first");
        store.writeFile(QStringLiteral("Korvane.reg.damaged.2"), "third");
        const QString base = store.storeFile() + QStringLiteral(".damaged");
        // The first free suffix is chosen each time. Round one finds ".damaged" taken and uses
        // ".1"; round two finds ".1" and ".2" taken and uses ".3".
        const QStringList expected = {base + QStringLiteral(".1"), base + QStringLiteral(".3")};
        for (int i = 0; i < expected.size(); ++i) {
            const QByteArray text = "not a settings file " + QByteArray::number(i);
            store.writeFile(QStringLiteral("Korvane.reg"), text);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged")));
            QCOMPARE(RegStore::quarantineIfDamaged(), std::optional<QString>(expected.at(i)));
            QCOMPARE(korv::test::readFile(expected.at(i)), text);
        }
        // Earlier quarantined files keep their content.
        QCOMPARE(korv::test::readFile(base), QByteArray("first"));
        QCOMPARE(korv::test::readFile(base + QStringLiteral(".2")), QByteArray("third"));
        QVERIFY(!QFile::exists(store.storeFile()));
    }

    void neverOverwritesDamagedStore()
    {
        // Had start-up not moved it aside, writes must still leave the damaged file as it is.
        test::TempStore store;
        // "zz" is not hex, so the dword line cannot be read.
        const QByteArray damaged = "REGEDIT4\n[A]\n\"v\"=dword:zz\n";
        store.writeFile(QStringLiteral("Korvane.reg"), damaged);
        // Both messages must appear: a warning when the file is read and a critical one when the
        // write is refused.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("not overwriting")));
        RegKey key;
        key.Create(QStringLiteral("A"));
        // The writes succeed in memory without raising an error here, but they must never reach
        // the file.
        key.SetDWORD(QStringLiteral("w"), 1);
        RegStore::sync();
        QCOMPARE(korv::test::readFile(store.storeFile()), damaged);
        // After the failed read, the shared settings object reports FormatError.
        QCOMPARE(RegStore::settings().status(), QSettings::FormatError);
        RegStore::reset();
        // Dropping the state with reset does not flush over the damaged file either.
        QCOMPARE(korv::test::readFile(store.storeFile()), damaged);
    }
};

KORV_TEST_MAIN(TestRegKey)
#include "test_regkey.moc"
