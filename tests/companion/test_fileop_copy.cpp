/*
 * Checks copying and moving through run from the shared fixture: a copy of a tree full of awkward
 * names, links, a FIFO and set modes and times; the names of copies made inside their own folder;
 * refusal to put a folder onto itself or into a subfolder; the answers to replace questions,
 * to-All answers and Cancel included; replacing without confirmation; the totals given to the
 * progress window; and dropping set-id bits for a new owner. Questions go to PolicyQuestions,
 * holding one answer for errors, or to ScriptedQuestions, holding a list of replies and counting
 * the replace questions. listTree gives one line per object, such as ".hidden=1" for a one-byte
 * file and "folder.d/" for a folder, so a whole tree is compared in one check.
 */
#include "test_fileop_fixture.h"

#include "companion/fileop/fileop.h"
#include "companion/progress.h"
#include "testmain.h"

#include <sys/stat.h>

using namespace korv;
using namespace fixture;

class TestFileOpCopy : public QObject
{
    Q_OBJECT

private:

    // A tree with what file managers get wrong: links (relative, absolute, dangling, to a
    // folder), a FIFO, names that are not UTF-8 or hold newlines, quotes, wildcards, a leading
    // dash; a read-only file and folder; times with nanoseconds.
    QByteArray makeTree(const QByteArray &base)
    {
        // The tree is built as base/tree, so a copy into dest arrives as dest/tree.
        const QByteArray t = base + "/tree";
        ::mkdir(t.constData(), 0755);
        ::mkdir(QByteArray(t + "/sub").constData(), 0755);
        ::mkdir(QByteArray(t + "/sub/deeper").constData(), 0755);
        ::mkdir(QByteArray(t + "/ro").constData(), 0755);
        writeFile(t + "/plain.txt", "plain");
        // 3 145 745 bytes: three MiB plus an odd remainder.
        writeFile(t + "/sub/deeper/big.bin", pattern(3 * 1024 * 1024 + 17));
        writeFile(t + "/sub/private", "secret", 0600);
        writeFile(t + "/ro/locked", "locked", 0444);
        ::chmod(QByteArray(t + "/ro").constData(), 0555);
        // A lone 0xE9 byte is not valid UTF-8, so the name has to pass through as raw bytes.
        writeFile(t + "/caf\xe9-latin1", "not utf-8");
        writeFile(t + "/line\nbreak", "newline");
        writeFile(t + "/-rf", "dash");
        writeFile(t + "/quote'\"s", "quotes");
        writeFile(t + "/star*and?", "wild");
        writeFile(t + "/ spaced ", "spaces");
        ::symlink("plain.txt", QByteArray(t + "/rel-link").constData());
        ::symlink("/nonexistent/target", QByteArray(t + "/dangling").constData());
        ::symlink("sub", QByteArray(t + "/dir-link").constData());
        ::mkfifo(QByteArray(t + "/sub/fifo").constData(), 0644);
        // utimensat takes the access time first and the modification time second, so the copies
        // are checked against 1200000000 s and 987654321 ns.
        const struct timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
        ::utimensat(AT_FDCWD, QByteArray(t + "/plain.txt").constData(), times, 0);
        ::utimensat(AT_FDCWD, QByteArray(t + "/sub").constData(), times, 0);
        ::utimensat(AT_FDCWD, QByteArray(t + "/sub/deeper").constData(), times, 0);
        return t;
    }

private Q_SLOTS:
    void copiesTreeFaithfully()
    {
        WorkDir work;
        const QByteArray base = work.path();
        const QByteArray tree = makeTree(base);
        const QByteArray dest = base + "/dest";
        PolicyQuestions q;
        // Errors are answered Skip, so the FIFO's error lets the copy go on.
        q.errorAnswer = ErrorChoice::Skip;
        FileOpEnv env;
        env.questions = &q;

        const Result r = run(FileOp::Copy, {tree}, dest, env);

        // The FIFO is reported and skipped; everything else arrives.
        QCOMPARE(r.ok, 0);
        // One skipped object makes ok 0 with the FIFO as the error's path; the single error
        // question carries errno -1 instead of a system error.
        QCOMPARE(r.error, FileOpErr::Silent);
        QCOMPARE(r.errorPath, tree + "/sub/fifo");
        QCOMPARE(q.asked.size(), 1);
        QCOMPARE(q.asked.first().errnoValue, -1);
        QStringList expected = listTree(tree);
        // The source listing without the FIFO's own line is what the copy must hold.
        expected.removeAll(QStringLiteral("sub/fifo|"));
        QCOMPARE(listTree(dest + "/tree"), expected);
        // The fixture finds no leftovers under dest.
        QVERIFY(leftovers(dest).isEmpty());
        QCOMPARE(readAll(dest + "/tree/sub/deeper/big.bin"), readAll(tree + "/sub/deeper/big.bin"));
        QCOMPARE(readAll(dest + "/tree/caf\xe9-latin1"), QByteArray("not utf-8"));
        QCOMPARE(readAll(dest + "/tree/line\nbreak"), QByteArray("newline"));
        QCOMPARE(readAll(dest + "/tree/star*and?"), QByteArray("wild"));

        struct stat a, b;
        QCOMPARE(::lstat(QByteArray(tree + "/plain.txt").constData(), &a), 0);
        QCOMPARE(::lstat(QByteArray(dest + "/tree/plain.txt").constData(), &b), 0);
        QCOMPARE(b.st_mtim.tv_sec, a.st_mtim.tv_sec);
        QCOMPARE(b.st_mtim.tv_nsec, a.st_mtim.tv_nsec);
        QCOMPARE(::lstat(QByteArray(dest + "/tree/sub/private").constData(), &b), 0);
        // Modes are kept: 0600 stays private, and the read-only folder is 0555 again after its
        // content was written into it.
        QCOMPARE(b.st_mode & 07777, mode_t(0600));
        QCOMPARE(::lstat(QByteArray(dest + "/tree/ro").constData(), &b), 0);
        QCOMPARE(b.st_mode & 07777, mode_t(0555));
        // A complete folder takes its source's times; one with a skipped object is incomplete
        // and does not.
        QCOMPARE(::lstat(QByteArray(dest + "/tree/sub/deeper").constData(), &b), 0);
        // deeper got the source's modification time to the nanosecond; sub holds the skipped FIFO
        // and keeps the time of the copy.
        QCOMPARE(b.st_mtim.tv_sec, 1200000000);
        QCOMPARE(b.st_mtim.tv_nsec, 987654321);
        QCOMPARE(::lstat(QByteArray(dest + "/tree/sub").constData(), &b), 0);
        QVERIFY(b.st_mtim.tv_sec != 1200000000);
        // The source is untouched.
        QCOMPARE(readAll(tree + "/plain.txt"), QByteArray("plain"));
        // The destination is reported as changed, and the FIFO is the one failure.
        QVERIFY(r.changed.contains(dest));
        QCOMPARE(r.stats.failed, 1);
    }

    void copyIntoSameFolderMakesCopyNames()
    {
        WorkDir work;
        const QByteArray base = work.path();
        writeFile(base + "/report.txt", "r");
        writeFile(base + "/.hidden", "h");
        ::mkdir(QByteArray(base + "/folder.d").constData(), 0755);
        writeFile(base + "/folder.d/in", "in");

        // Each pass copies all three into their own folder; the first makes " - Copy" names, the
        // second " - Copy (2)", and both succeed.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(run(FileOp::Copy, {base + "/report.txt", base + "/.hidden", base + "/folder.d"}, base).ok, 1);

        // The suffix goes before the extension of report.txt, but after the whole of .hidden,
        // whose leading dot starts no extension, and of folder.d, which is a folder.
        QCOMPARE(listTree(base),
                 QStringList({".hidden=1", ".hidden - Copy=1", ".hidden - Copy (2)=1", "folder.d/", "folder.d/in=2",
                              "folder.d - Copy/", "folder.d - Copy/in=2", "folder.d - Copy (2)/",
                              "folder.d - Copy (2)/in=2", "report - Copy (2).txt=1", "report - Copy.txt=1",
                              "report.txt=1"}));
    }

    void folderIntoItselfIsRefused_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("dest"); // relative to the work folder
        QTest::addColumn<int>("error");
        QTest::newRow("copy onto itself") << int(FileOp::Copy) << QByteArray("src") << int(FileOpErr::FolderOntoItself);
        QTest::newRow("copy into subfolder") << int(FileOp::Copy) << QByteArray("src/a/b") << int(FileOpErr::FolderIntoSubfolder);
        // link-to-a is an absolute link to src/a, so the check follows it.
        QTest::newRow("copy into subfolder via link") << int(FileOp::Copy) << QByteArray("link-to-a") << int(FileOpErr::FolderIntoSubfolder);
        QTest::newRow("copy into subfolder via dot-dot") << int(FileOp::Copy) << QByteArray("src/a/../a/b") << int(FileOpErr::FolderIntoSubfolder);
        QTest::newRow("move into subfolder") << int(FileOp::Move) << QByteArray("src/a") << int(FileOpErr::FolderIntoSubfolder);
        // An empty dest is the work folder itself: moving src into its own parent would put it
        // onto itself.
        QTest::newRow("move into its own parent") << int(FileOp::Move) << QByteArray("") << int(FileOpErr::FolderOntoItself);
    }

    void folderIntoItselfIsRefused()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, dest);
        QFETCH(int, error);
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/src").constData(), 0755);
        ::mkdir(QByteArray(base + "/src/a").constData(), 0755);
        ::mkdir(QByteArray(base + "/src/a/b").constData(), 0755);
        writeFile(base + "/src/a/file", "f");
        ::symlink(QByteArray(base + "/src/a").constData(), QByteArray(base + "/link-to-a").constData());
        const QStringList before = listTree(base);

        const Result r = run(FileOp(op), {base + "/src"}, dest.isEmpty() ? base : base + '/' + dest);

        QCOMPARE(r.ok, 0);
        QCOMPARE(int(r.error), error);
        QCOMPARE(r.errorPath, base + "/src");
        // A refused operation leaves the whole tree as it was.
        QCOMPARE(listTree(base), before);
    }

    void conflicts_data()
    {
        QTest::addColumn<QList<YesNoAll>>("replies");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QByteArray>("replaced"); // one letter per file a, b, c: R replaced, K kept
        QTest::addColumn<bool>("ok");
        using Y = YesNoAll;
        // Replies are taken in order, one per question; a to-All reply answers every later
        // conflict, so fewer questions are asked.
        QTest::newRow("Yes each") << QList<Y>{Y::Yes, Y::Yes, Y::Yes} << 3 << QByteArray("RRR") << true;
        QTest::newRow("Yes to All") << QList<Y>{Y::YesToAll} << 1 << QByteArray("RRR") << true;
        QTest::newRow("No each") << QList<Y>{Y::No, Y::No, Y::No} << 3 << QByteArray("KKK") << true;
        QTest::newRow("No to All") << QList<Y>{Y::NoToAll} << 1 << QByteArray("KKK") << true;
        QTest::newRow("Yes, then No to All") << QList<Y>{Y::Yes, Y::NoToAll} << 2 << QByteArray("RKK") << true;
        QTest::newRow("No, then Yes to All") << QList<Y>{Y::No, Y::YesToAll} << 2 << QByteArray("KRR") << true;
        // Cancel at b keeps b and c and stops before fresh is copied, making ok false.
        QTest::newRow("Cancel at the second") << QList<Y>{Y::Yes, Y::Cancel} << 2 << QByteArray("RKK") << false;
    }

    void conflicts()
    {
        QFETCH(QList<YesNoAll>, replies);
        QFETCH(int, asked);
        QFETCH(QByteArray, replaced);
        QFETCH(bool, ok);
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/src").constData(), 0755);
        ::mkdir(QByteArray(base + "/dst").constData(), 0755);
        const QList<QByteArray> names = {"a", "b", "c"};
        QList<QByteArray> sources;
        for (const QByteArray &n : names) {
            writeFile(base + "/src/" + n, "new " + n);
            writeFile(base + "/dst/" + n, "old " + n);
            sources << base + "/src/" + n;
        }
        writeFile(base + "/src/fresh", "fresh"); // no conflict: copied unless cancelled first
        sources << base + "/src/fresh";
        ScriptedQuestions q;
        q.replies = replies;
        FileOpEnv env;
        env.questions = &q;

        const Result r = run(FileOp::Copy, sources, base + "/dst", env, kFileOpDefaultFlags);

        QCOMPARE(q.replaceAsked, asked);
        QCOMPARE(bool(r.ok), ok);
        // An R must hold the source's text and a K the old one.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readAll(base + "/dst/" + names[i]), (replaced[i] == 'R' ? "new " : "old ") + names[i]);
        // fresh comes last in sources, so it is copied only when nothing cancelled.
        QCOMPARE(exists(base + "/dst/fresh"), ok);
        QVERIFY(leftovers(base).isEmpty());
        // The sources still hold their own text.
        for (const QByteArray &n : names)
            QCOMPARE(readAll(base + "/src/" + n), "new " + n);
    }

    void foldersMergeSeparatelyFromFiles()
    {
        // Yes to All for merging folders is not consent to replace the files inside them.
        WorkDir work;
        const QByteArray base = work.path();
        for (const char *d : {"/src", "/src/d", "/dst", "/dst/d"})
            ::mkdir(QByteArray(base + d).constData(), 0755);
        writeFile(base + "/src/d/f", "new");
        writeFile(base + "/src/d/g", "only new");
        writeFile(base + "/dst/d/f", "old");
        ScriptedQuestions q;
        // Yes to All answers the merge question for folder d; No then answers the replace question
        // for d/f.
        q.replies = {YesNoAll::YesToAll, YesNoAll::No};
        FileOpEnv env;
        env.questions = &q;

        QCOMPARE(run(FileOp::Copy, {base + "/src/d"}, base + "/dst", env).ok, 1);

        QCOMPARE(q.replaceAsked, 2);
        QCOMPARE(readAll(base + "/dst/d/f"), QByteArray("old"));
        // g has no counterpart in dst/d, so it is copied without a question.
        QCOMPARE(readAll(base + "/dst/d/g"), QByteArray("only new"));
    }

    void noConfirmationReplacesAndTypeClashIsReported()
    {
        WorkDir work;
        const QByteArray base = work.path();
        for (const char *d : {"/src", "/dst", "/dst/isdir"})
            ::mkdir(QByteArray(base + d).constData(), 0755);
        writeFile(base + "/src/f", "new");
        writeFile(base + "/src/isdir", "a file");
        writeFile(base + "/dst/f", "old");
        ::symlink("f", QByteArray(base + "/dst/link").constData());
        writeFile(base + "/src/link", "replaces the link, not its target");
        PolicyQuestions q;
        q.errorAnswer = ErrorChoice::Skip;
        FileOpEnv env;
        env.questions = &q;

        // FOF_NOCONFIRMATION replaces existing files without asking, but a file meeting a folder
        // of the same name is still an error, answered Skip.
        const Result r = run(FileOp::Copy, {base + "/src/f", base + "/src/isdir", base + "/src/link"}, base + "/dst",
                             env, kFileOpDefaultFlags | FOF_NOCONFIRMATION);

        QCOMPARE(r.ok, 0);
        QCOMPARE(r.errorPath, base + "/dst/isdir");
        QCOMPARE(q.asked.size(), 1); // only the clash; replacing was not asked
        // dst/f holds src/f's text, not src/link's, so the later copy onto dst/link replaced the
        // link instead of writing through it.
        QCOMPARE(readAll(base + "/dst/f"), QByteArray("new"));
        QCOMPARE(readAll(base + "/dst/link"), QByteArray("replaces the link, not its target"));
        // The clashing folder stays a folder.
        QVERIFY(QFileInfo(QFile::decodeName(base + "/dst/isdir")).isDir());
    }

    // The amounts a copy or move shows: every object and byte of a copy, one step per object a
    // move within one file system renames; at the end all of it is done, whatever was left out.
    void amountsForTheProgressWindow_data()
    {
        QTest::addColumn<FileOp>("op");
        QTest::addColumn<qint64>("objects");
        QTest::addColumn<qint64>("bytes");
        // Copy counts the objects dir, dir/a, dir/b and c, and 300000 + 1 + 4 = 300005 bytes, c
        // included although it is skipped; move counts one rename each for dir and c and no bytes.
        QTest::newRow("copy") << FileOp::Copy << qint64(4) << qint64(300005);
        QTest::newRow("move") << FileOp::Move << qint64(2) << qint64(0);
    }
    void amountsForTheProgressWindow()
    {
        QFETCH(FileOp, op);
        WorkDir work;
        const QByteArray base = work.path();
        for (const char *d : {"/dir", "/dst"})
            ::mkdir(QByteArray(base + d).constData(), 0755);
        writeFile(base + "/dir/a", pattern(300000));
        writeFile(base + "/dir/b", "b");
        writeFile(base + "/c", "four");
        // Without a questions object the conflict on c ends as No, giving the one skipped object.
        writeFile(base + "/dst/c", "old"); // left alone: No
        Progress progress;
        FileOpEnv env;
        env.progress = &progress;

        const Result r = run(op, {base + "/dir", base + "/c"}, base + "/dst", env);

        QCOMPARE(r.ok, 1);
        QCOMPARE(r.stats.skipped, 1);
        const Progress::Snapshot s = progress.snapshot();
        QTEST(s.objectsTotal, "objects");
        QTEST(s.bytesTotal, "bytes");
        QCOMPARE(s.objectsDone, s.objectsTotal);
        QCOMPARE(s.bytesDone, s.bytesTotal);
        // Done equals total for objects, bytes and position even though c was skipped.
        QCOMPARE(s.pos, s.upper);
    }

    void setIdBitsAreNotHandedToANewOwner()
    {
        // Only root can give the file to another owner.
        if (::geteuid() != 0)
            QSKIP("needs root to own a file as someone else");
        WorkDir work;
        const QByteArray base = work.path();
        writeFile(base + "/tool", "#!", 04755);
        QCOMPARE(::chown(QByteArray(base + "/tool").constData(), 65534, 65534), 0);
        // chown clears the set-id bits, so they are set again afterwards.
        QCOMPARE(::chmod(QByteArray(base + "/tool").constData(), 06755), 0);
        ::mkdir(QByteArray(base + "/dst").constData(), 0755);

        QCOMPARE(run(FileOp::Copy, {base + "/tool"}, base + "/dst").ok, 1);

        struct stat st;
        QCOMPARE(::stat(QByteArray(base + "/dst/tool").constData(), &st), 0);
        // The copy belongs to the user running it and keeps 0755 without the setuid and setgid
        // bits.
        QCOMPARE(st.st_mode & 07777, mode_t(0755));
    }
};

KORV_TEST_GUILESS_MAIN(TestFileOpCopy)
#include "test_fileop_copy.moc"
