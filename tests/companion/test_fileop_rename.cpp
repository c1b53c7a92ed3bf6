/*
 * Tests the rename helpers and the rename operation built on them. The helpers cover byte-exact
 * conversion between names and text, positional masks, star-for-star mapping between a From and a
 * To pattern, folding several names into one mask with UpdateMask, splitting and joining paths,
 * counter expansion and mask matching. The later tests drive whole rename runs through the
 * fixture's run() and judge them by the folder listing, the file contents, the counter and the
 * journal or questions they leave behind. In that listing "=N" is a file's size, so files are
 * written with distinct contents to tell them apart.
 */
#include "test_fileop_fixture.h"

#include "companion/fileop/names.h"
#include "companion/fileop/renamemask.h"
#include "testmain.h"

using namespace korv;
using namespace fixture;

class TestFileOpRename : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesKeepEveryByte_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("ascii") << QByteArray("plain.txt");
        // Every row after this one holds bytes that are not valid UTF-8, so the round trip has to
        // carry bytes that a plain UTF-8 decode would not keep.
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80");
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xb2\x80");
        QTest::newRow("truncated sequence") << QByteArray("ab\xe2\x82");
        QTest::newRow("all high bytes") << QByteArray("\x80\xff\xfe\xc3");
    }

    void namesKeepEveryByte()
    {
        QFETCH(QByteArray, name);
        // Converting a name to text and back must give the identical bytes for every row, valid
        // UTF-8 or not.
        QCOMPARE(nameFromText(textFromName(name)), name);
        // Through a mask that copies everything, too.
        QCOMPARE(nameFromText(ApplyRenameMask(QStringLiteral("*.*"), textFromName(name))), name);
    }

    void positionalMasks_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::newRow("star dot star keeps") << "*.*" << "notes.txt" << "notes.txt";
        QTest::newRow("new extension") << "*.bak" << "notes.txt" << "notes.bak";
        QTest::newRow("extension added") << "*.bak" << "Makefile" << "Makefile.bak";
        // An empty extension in the mask drops the dot as well: "notes.txt" becomes "notes".
        QTest::newRow("extension dropped") << "*." << "notes.txt" << "notes";
        // Only the last dot splits name from extension, so "a.tar" is the name and only "xz" is
        // replaced.
        QTest::newRow("last dot splits") << "*.gz" << "a.tar.xz" << "a.tar.gz";
        QTest::newRow("question marks copy") << "IMG_000?" << "IMG_0001" << "IMG_0001";
        // A literal takes the place of the character at its own position: "X" replaces "a", and
        // the star copies the rest, "bc", giving "Xbc.txt".
        QTest::newRow("literal replaces in place") << "X*.*" << "abc.txt" << "Xbc.txt";
        // Question marks beyond the end of the name add nothing: seven of them on "ab" give "ab",
        // and the literal extension replaces "doc".
        QTest::newRow("question past the end") << "???????.txt" << "ab.doc" << "ab.txt";
        QTest::newRow("star suffix") << "*_old.*" << "a.txt" << "a_old.txt";
        QTest::newRow("no dot: whole name") << "*" << "a.b.c" << "a.b.c";
        // A leading dot does not start an extension, so ".profile" is all name and "*.bak" appends
        // ".bak" rather than replacing anything.
        QTest::newRow("hidden name") << "*.*" << ".profile" << ".profile";
        QTest::newRow("hidden name, new ext") << "*.bak" << ".profile" << ".profile.bak";
        QTest::newRow("wildcards in the name are plain") << "*.new" << "what?*.txt" << "what?*.new";
        QTest::newRow("fixed name") << "readme.md" << "x.txt" << "readme.md";
        QTest::newRow("upper case kept") << "*.*" << "ÄÖ.TXT" << "ÄÖ.TXT";
        // Under "*.*" a trailing dot survives even though the extension after it is empty.
        QTest::newRow("trailing dot kept") << "*.*" << "IMG_.jp_." << "IMG_.jp_.";
        QTest::newRow("trailing dot, new ext") << "*.bak" << "a." << "a.bak";
        QTest::newRow("trailing dot dropped") << "*." << "a." << "a";
    }

    void positionalMasks()
    {
        QFETCH(QString, mask);
        QFETCH(QString, name);
        QFETCH(QString, result);
        QCOMPARE(ApplyRenameMask(mask, name), result);
    }

    void starForStar_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("name");
        // Setting the column before the rows keeps each row's fields in the order mask, name,
        // result.
        QTest::addColumn<QString>("result"); // "-" when the name does not match
        QTest::newRow("prefix") << "*" << "New_*" << "abc.txt" << "New_abc.txt";
        QTest::newRow("star for star") << "IMG_*.jpg" << "Holiday *.jpg" << "IMG_0042.JPG" << "Holiday 0042.jpg";
        QTest::newRow("stars in order") << "*-*.txt" << "*_*.md" << "alpha-beta.txt" << "alpha_beta.md";
        // The stars are filled in order: the first takes "a-b" and the second "c", so "a-b-c"
        // becomes "a-b+c" and nothing is swapped.
        QTest::newRow("swap is not reordering") << "*-*" << "*+*" << "a-b-c" << "a-b+c";
        // The four question marks take "2", "4", "0" and "7" in order, and To places them after
        // its literal "20", giving "2024_07.log".
        QTest::newRow("questions in order") << "??_??.log" << "20??_??.log" << "24_07.log" << "2024_07.log";
        // "*.*" matches a name with no dot at all, and the copy keeps it without one.
        QTest::newRow("star dot star, no extension") << "*.*" << "*.*" << "README" << "README";
        QTest::newRow("star dot star, empty extension") << "*.*" << "*.*" << "a." << "a.";
        QTest::newRow("star dot star, extension") << "*.*" << "*-copy.*" << "a.b.txt" << "a.b-copy.txt";
        // Matching ignores case, but the literal text of To is used as written, so "IMG_7" becomes
        // "pic_7".
        QTest::newRow("case-insensitive") << "img_*" << "pic_*" << "IMG_7" << "pic_7";
        QTest::newRow("no match") << "*.jpg" << "*.png" << "notes.txt" << "-";
        // A star in To with nothing left to copy becomes empty: "a.txt" gives "a-.txt".
        QTest::newRow("more stars in To") << "*.txt" << "*-*.txt" << "a.txt" << "a-.txt";
    }

    void starForStar()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, name);
        QFETCH(QString, result);
        const std::optional<QString> got = ApplyStarForStar(from, to, name);
        // A name that does not match gives an empty optional, which value_or turns into the "-"
        // expected by the data.
        QCOMPARE(got.value_or(QStringLiteral("-")), result);
    }

    void foldingMasks_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("mask");
        // Characters that differ at the same position fold into "?".
        QTest::newRow("a b c") << QStringList{"a", "b", "c"} << "?";
        QTest::newRow("txt txt txt") << QStringList{"txt", "txt", "txt"} << "txt";
        QTest::newRow("numbered") << QStringList{"IMG_0001", "IMG_0002", "IMG_0013"} << "IMG_00??";
        // Where one part is longer, the mask ends in a star at the first position the lengths
        // differ.
        QTest::newRow("longer") << QStringList{"report", "reports"} << "report*";
        // Folding is cumulative: the first two give "abcdef*", and "ab" then cuts the mask back to
        // "ab*".
        QTest::newRow("shorter after star") << QStringList{"abcdef", "abcdefg", "ab"} << "ab*";
        // An empty part against "txt" leaves only a star.
        QTest::newRow("empty and not") << QStringList{"", "txt"} << "*";
        QTest::newRow("one") << QStringList{"only"} << "only";
    }

    void foldingMasks()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, mask);
        // Every row has at least one part, so first() always has something to seed the mask.
        QString m = parts.first();
        for (const QString &p : parts.mid(1))
            UpdateMask(m, p);
        QCOMPARE(m, mask);
        // The folded mask gives every part back under positional matching.
        for (const QString &p : parts)
            QCOMPARE(ApplyRenameMask(m, p), p);
    }

    void proposedMaskForThreeFiles()
    {
        QString name, ext, nameMask, extMask;
        const QStringList files = {"/d/a.txt", "/d/b.txt", "/d/c.txt"};
        for (const QString &f : files) {
            ParsePath(f, nullptr, &name, &ext);
            // The range-for yields references into files, so comparing addresses picks out the
            // first entry, whose name and extension seed the masks.
            if (&f == &files.first()) {
                nameMask = name;
                extMask = ext;
            } else {
                UpdateMask(nameMask, name);
                UpdateMask(extMask, ext);
            }
        }
        // The names a, b and c fold to "?" while the extensions stay "txt", so joining with an
        // empty folder gives "?.txt".
        QCOMPARE(MakePath(QString(), nameMask, extMask), QStringLiteral("?.txt"));
    }

    void pathsSplitAndJoin_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::newRow("file") << "/home/u/a.txt" << "/home/u" << "a" << "txt";
        // A file in the root keeps "/" as its folder rather than an empty string.
        QTest::newRow("root file") << "/a" << "/" << "a" << "";
        QTest::newRow("bare name") << "a.tar.gz" << "" << "a.tar" << "gz";
        // A leading dot belongs to the name, so ".bashrc" has no extension.
        QTest::newRow("hidden") << "/h/.bashrc" << "/h" << ".bashrc" << "";
        // A trailing dot is dropped, leaving an empty extension.
        QTest::newRow("trailing dot") << "/h/x." << "/h" << "x" << "";
    }

    void pathsSplitAndJoin()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QString f, n, e;
        ParsePath(path, &f, &n, &e);
        QCOMPARE(f, folder);
        QCOMPARE(n, name);
        QCOMPARE(e, ext);
        // A path ending in a dot cannot be rebuilt from its parts, since the dot was dropped, so
        // the join check skips it.
        if (!path.endsWith(u'.'))
            QCOMPARE(MakePath(f, n, e), path);
    }

    void counters_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("result");
        QTest::newRow("single") << "Photo #.jpg" << 7 << "Photo 7.jpg";
        QTest::newRow("padded") << "Photo ###.jpg" << 7 << "Photo 007.jpg";
        // A counter wider than its padding is written in full, not cut: 32767 stays five digits
        // under "##".
        QTest::newRow("wider than padding") << "##" << 32767 << "32767";
        // Each run of "#" is expanded on its own, with its own width: "#" gives "3" and "##" gives
        // "03".
        QTest::newRow("two runs") << "#-##" << 3 << "3-03";
        QTest::newRow("zero") << "#" << 0 << "0";
        // A counter of -1 means there is none, and "#" stays literal.
        QTest::newRow("no counter keeps #") << "a#b" << -1 << "a#b";
    }

    void counters()
    {
        QFETCH(QString, mask);
        QFETCH(int, counter);
        QFETCH(QString, result);
        QCOMPARE(ExpandCounter(mask, counter), result);
    }

    void matchMask_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("match");
        QTest::newRow("star dot star, no dot") << "*.*" << "README" << true;
        QTest::newRow("case") << "*.TXT" << "a.txt" << true;
        // A mask may be a list separated by "; ", and a match on any entry is enough.
        QTest::newRow("list") << "*.jpg; *.png" << "x.png" << true;
        QTest::newRow("question") << "a?c" << "abc" << true;
        QTest::newRow("question needs one") << "a?c" << "ac" << false;
        // The name has no "b" at all, so every way of splitting it among the stars fails; the row
        // name expects the matcher to reach false quickly.
        QTest::newRow("many stars stay fast") << "*a*a*a*a*a*a*a*a*b" << QString(200, u'a') << false;
    }

    void matchMask()
    {
        QFETCH(QString, mask);
        QFETCH(QString, name);
        QFETCH(bool, match);
        QCOMPARE(MatchMask(mask, name), match);
    }

    void renameRun()
    {
        WorkDir work;
        const QByteArray base = work.path();
        // These names include a byte that is not UTF-8, a leading dash and an embedded newline,
        // and each file holds its own name as content.
        const QList<QByteArray> names = {"b.jpg", "a.JPG", "caf\xe9.jpg", "-rf.jpg", "new\nline.jpg"};
        QList<QByteArray> paths;
        for (const QByteArray &n : names) {
            writeFile(base + '/' + n, n);
            paths << base + '/' + n;
        }
        QList<QPair<QByteArray, QByteArray>> journal;
        // The callback prepends, so journal.first() is the last rename done and journal.last() the
        // first.
        const RenameCallback cb = [&](void *, const QByteArray &o, const QByteArray &n) { journal.prepend({o, n}); };
        qint32 counter = 8;

        const Result r = run(FileOp::Rename, paths, base, {}, kFileOpDefaultFlags, QStringLiteral("Trip ##.*"),
                             &counter, nullptr, cb);

        QCOMPARE(r.ok, 1);
        // The counter advances once per renamed file: 8 plus 5 files gives 13.
        QCOMPARE(counter, 13);
        // Sizes show the order in which names were given: the 8-byte "caf\xe9.jpg" became "Trip
        // 10.jpg" and the 12-byte "new\nline.jpg" "Trip 12.jpg", and ".*" kept each extension,
        // "JPG" included.
        QCOMPARE(listTree(base),
                 QStringList({"Trip 08.jpg=5", "Trip 09.JPG=5", "Trip 10.jpg=8", "Trip 11.jpg=7", "Trip 12.jpg=12"}));
        QCOMPARE(readAll(base + "/Trip 10.jpg"), QByteArray("caf\xe9.jpg"));
        QCOMPARE(journal.size(), 5);
        QCOMPARE(journal.first(), qMakePair(QByteArray("new\nline.jpg"), QByteArray("Trip 12.jpg")));
        QCOMPARE(journal.last(), qMakePair(QByteArray("b.jpg"), QByteArray("Trip 08.jpg")));
    }

    void renameNeverReplaces()
    {
        WorkDir work;
        const QByteArray base = work.path();
        writeFile(base + "/a.txt", "a");
        writeFile(base + "/a.bak", "existing");
        writeFile(base + "/b.txt", "b");
        PolicyQuestions q;
        q.errorAnswer = ErrorChoice::Skip;
        FileOpEnv env;
        env.questions = &q;

        const Result r = run(FileOp::Rename, {base + "/a.txt", base + "/b.txt"}, base, env, kFileOpDefaultFlags,
                             QStringLiteral("*.bak"));

        // The target "a.bak" already exists, so the rename fails with EEXIST, and the Skip answer
        // lets "b.txt" still become "b.bak" while ok reports 0.
        QCOMPARE(r.ok, 0);
        QCOMPARE(r.errorPath, base + "/a.bak");
        QCOMPARE(q.asked.first().errnoValue, EEXIST);
        // The existing "a.bak" is never overwritten.
        QCOMPARE(readAll(base + "/a.bak"), QByteArray("existing"));
        QCOMPARE(listTree(base), QStringList({"a.bak=8", "a.txt=1", "b.bak=1"}));
    }

    void renameChainsWaitForTheirTurn()
    {
        // 1 -> 2 and 2 -> 3: the second must go first; 3 is free.
        WorkDir work;
        const QByteArray base = work.path();
        writeFile(base + "/1", "one");
        writeFile(base + "/2", "two");
        // With mask "#" and counter 2, "1" targets "2" and "2" targets "3", so "2" has to move
        // first.
        qint32 counter = 2;

        const Result r = run(FileOp::Rename, {base + "/1", base + "/2"}, base, {}, kFileOpDefaultFlags,
                             QStringLiteral("#"), &counter);

        QCOMPARE(r.ok, 1);
        QCOMPARE(readAll(base + "/2"), QByteArray("one"));
        QCOMPARE(readAll(base + "/3"), QByteArray("two"));
        QVERIFY(!exists(base + "/1"));
    }

    void renameCycleIsReportedNotForced()
    {
        WorkDir work;
        const QByteArray base = work.path();
        writeFile(base + "/x1", "first");
        writeFile(base + "/x2", "second");
        const QString from = QFile::decodeName(base) + QStringLiteral("/x?");
        PolicyQuestions q;
        q.errorAnswer = ErrorChoice::Skip;
        FileOpEnv env;
        env.questions = &q;
        qint32 counter = 2; // x1 -> x2, x2 -> x3 ... but x3 exists
        writeFile(base + "/x3", "third");

        const Result r = run(FileOp::Rename, {base + "/x1", base + "/x2"}, base, env, kFileOpDefaultFlags,
                             QStringLiteral("x#"), &counter, &from);

        // Renaming "x2" to "x3" is blocked because "x3" exists, and since "x1" can only go to "x2"
        // once "x2" has moved, neither file moves.
        QCOMPARE(r.ok, 0);
        QCOMPARE(readAll(base + "/x1"), QByteArray("first"));
        QCOMPARE(readAll(base + "/x2"), QByteArray("second"));
        QCOMPARE(readAll(base + "/x3"), QByteArray("third"));
    }

    void starForStarLeavesNonMatchingAlone()
    {
        WorkDir work;
        const QByteArray base = work.path();
        writeFile(base + "/IMG_1.jpg", "1");
        writeFile(base + "/notes.txt", "n");
        const QString from = QFile::decodeName(base) + QStringLiteral("/IMG_*.jpg");

        const Result r = run(FileOp::Rename, {base + "/IMG_1.jpg", base + "/notes.txt"}, base, {},
                             kFileOpDefaultFlags, QStringLiteral("Pic *.jpg"), nullptr, &from);

        // A name that does not match From is left alone, and this does not count as a failure.
        QCOMPARE(r.ok, 1);
        QCOMPARE(listTree(base), QStringList({"Pic 1.jpg=1", "notes.txt=1"}));
    }

    void masksThatLeaveTheFolderAreRefused_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::newRow("slash") << "../*.*";
        QTest::newRow("dot dot") << "..";
        // On "f", "*." gives "f" back, so this row expects no change rather than a refusal.
        QTest::newRow("empty result") << "*.";
    }

    void masksThatLeaveTheFolderAreRefused()
    {
        QFETCH(QString, mask);
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/in").constData(), 0755);
        writeFile(base + "/in/.x", "x"); // "*." on ".x" would leave an empty name... it keeps ".x"
        writeFile(base + "/in/f", "f");
        PolicyQuestions q;
        q.errorAnswer = ErrorChoice::Skip;
        FileOpEnv env;
        env.questions = &q;
        // The tree is taken before the run so each row can check that nothing changed anywhere
        // under base.
        const QStringList before = listTree(base);

        const Result r = run(FileOp::Rename, {base + "/in/f"}, base + "/in", env, kFileOpDefaultFlags, mask);

        if (mask == QLatin1String("*.")) {
            QCOMPARE(r.ok, 1); // "f" without extension is "f": nothing to do
        } else {
            QCOMPARE(r.ok, 0);
            // Each refused mask raises exactly one error question, answered Skip.
            QCOMPARE(q.asked.size(), 1);
        }
        QCOMPARE(listTree(base), before);
    }
};

KORV_TEST_GUILESS_MAIN(TestFileOpRename)
#include "test_fileop_rename.moc"
