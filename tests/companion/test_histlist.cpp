/*
 * Checks CSHistList, a most-recent-first list of strings. Add puts an entry at the front, skips
 * empty strings, moves an exact duplicate instead of repeating it, and caps the list at
 * kMaxEntries. Load binds the object to a named list in the store and reads it, and Store writes
 * it back. The stored tests run inside a test::TempStore, so their keys live in a temporary store.
 */
#include "companion/histlist.h"
#include "companion/regkey.h"

#include "testenv.h"
#include "testmain.h"

#include <QTest>

using namespace korv;

class TestHistList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addOrdersAndBounds()
    {
        CSHistList h;
        h.Add(QStringLiteral("a"));
        h.Add(QStringLiteral("b"));
        h.Add(QString()); // ignored
        h.Add(QStringLiteral("A")); // exact comparison: a different entry
        h.Add(QStringLiteral("a")); // moves to the front, not repeated
        // Trace: after a, b and A, adding "a" again takes it from the back and puts it in front,
        // giving a, A, b. "A" stays separate because comparison is case-sensitive.
        QCOMPARE(h.all(), (QStringList{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b")}));

        // The 20 numbers plus the three letters make 23 entries. The cap drops the oldest, so a,
        // A, b and 0 to 4 fall off and 19 down to 5 remain.
        for (int i = 0; i < 20; ++i)
            h.Add(QString::number(i));
        QCOMPARE(h.count(), CSHistList::kMaxEntries);
        QCOMPARE(h.at(0), QStringLiteral("19"));
        QCOMPARE(h.at(14), QStringLiteral("5"));
        // One past the last entry, at() yields an empty string.
        QCOMPARE(h.at(15), QString());

        // Remove reports whether the entry was present. After "10" at index 9 goes, "9" moves up
        // into index 9.
        QVERIFY(h.Remove(QStringLiteral("10")));
        QVERIFY(!h.Remove(QStringLiteral("10")));
        QCOMPARE(h.count(), 14);
        QCOMPARE(h.at(9), QStringLiteral("9"));
    }

    void storeAndLoad()
    {
        test::TempStore store;
        CSHistList h;
        // Loading a name that was never stored succeeds and gives an empty list.
        QVERIFY(h.Load(QStringLiteral("RunMRU")));
        QCOMPARE(h.count(), 0);
        for (int i = 0; i < 16; ++i)
            h.Add(QStringLiteral("cmd %1\n\"x\"").arg(i));
        QVERIFY(h.Store());
        // The store is synced and reset between Store and Load, so this compares what was actually
        // written.
        RegStore::sync();
        RegStore::reset();

        CSHistList back;
        QVERIFY(back.Load(QStringLiteral("RunMRU")));
        QCOMPARE(back.all(), h.all());

        CSHistList other;
        other.Load(QStringLiteral("JumpMRU"));
        QCOMPARE(other.count(), 0); // lists are separate

        // A shorter list leaves no stale entries behind; an empty one leaves no key.
        back.Clear();
        back.Add(QStringLiteral("only"));
        back.Store();
        h.Load(QStringLiteral("RunMRU"));
        QCOMPARE(h.all(), QStringList{QStringLiteral("only")});
        h.Clear();
        h.Store();
        QVERIFY(!RegKey::Exists(CSHistList::KeyPath(QStringLiteral("RunMRU"))));
    }

    void loadIsBoundedAndTyped()
    {
        test::TempStore store;
        RegKey key;
        // Only value names "0" up to "14" are read. Among those, only non-empty string values that
        // are not already in the list are kept.
        QVERIFY(key.Create(CSHistList::KeyPath(QStringLiteral("SelectMRU"))));
        key.SetString(QStringLiteral("0"), QStringLiteral("first"));
        key.SetDWORD(QStringLiteral("1"), 7);                       // wrong type
        key.SetString(QStringLiteral("2"), QString());              // empty
        key.SetString(QStringLiteral("3"), QStringLiteral("first")); // repeated
        key.SetBinary(QStringLiteral("4"), QByteArray("bin"));      // wrong type
        key.SetString(QStringLiteral("14"), QStringLiteral("last"));
        key.SetString(QStringLiteral("15"), QStringLiteral("beyond"));
        key.SetString(QStringLiteral("x"), QStringLiteral("stray"));

        CSHistList h;
        QVERIFY(h.Load(QStringLiteral("SelectMRU")));
        // Trace: "0" is kept, "1" and "4" have the wrong type, "2" is empty, "3" repeats "first",
        // and "14" is kept. "15" is past the bound and "x" is not an index.
        QCOMPARE(h.all(), (QStringList{QStringLiteral("first"), QStringLiteral("last")}));

        // Names containing a slash or backslash, and the empty name, are refused.
        QVERIFY(!h.Load(QStringLiteral("a\\b")));
        QVERIFY(!h.Load(QStringLiteral("a/b")));
        QVERIFY(!h.Load(QString()));
        // Store fails once the last Load was refused.
        QVERIFY(!h.Store());
    }
};

KORV_TEST_MAIN(TestHistList)
#include "test_histlist.moc"
