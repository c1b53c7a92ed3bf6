/*
 * Tests for FileOp::Move, each run through fixture::run and then checked against the files left on
 * disk. A move within one file system should rename, so inodes are kept. Replace questions must be
 * respected, and folders that already exist are merged. A move to a Tmpfs copies and then removes
 * the sources. When the move fails, is cancelled, or finds a changed source, the source stays
 * whole. Each test builds files in a WorkDir, optionally sets questions, a CoreIO with a
 * FaultHook, or a cancel flag in FileOpEnv, and compares listTree snapshots.
 */
#include "test_fileop_fixture.h"
#include "testmain.h"

using namespace korv;
using namespace fixture;

class TestFileOpMove : public QObject
{
    Q_OBJECT

private:
    // Builds a tree of awkward names under base: a byte that is not UTF-8, a newline, a leading
    // "--", a relative link and a link to "/". The folder "sub" gets mode 0750, which
    // moveAcrossFileSystems later checks on the copy.
    static QByteArray makeTree(const QByteArray &base)
    {
        const QByteArray t = base + "/tree";
        ::mkdir(t.constData(), 0755);
        ::mkdir(QByteArray(t + "/sub").constData(), 0750);
        writeFile(t + "/sub/file", pattern(200000));
        // listTree shows this name percent-encoded, because it holds a single byte 0xe9 that is
        // not valid UTF-8.
        writeFile(t + "/caf\xe9", "latin1");
        writeFile(t + "/new\nline", "nl");
        writeFile(t + "/--help", "dash");
        ::symlink("sub/file", QByteArray(t + "/link").constData());
        ::symlink("/", QByteArray(t + "/root-link").constData());
        return t;
    }

private Q_SLOTS:
    void moveWithinOneFileSystemRenames()
    {
        WorkDir work;
        const QByteArray base = work.path();
        const QByteArray tree = makeTree(base);
        ::mkdir(QByteArray(base + "/dst").constData(), 0755);
        // Snapshot taken before the move; the moved tree must list the same, link targets and
        // sizes included.
        const QStringList before = listTree(tree);
        struct stat st;
        QCOMPARE(::lstat(QByteArray(tree + "/sub/file").constData(), &st), 0);
        // The inode is kept so the test can tell a rename from a copy followed by a delete.
        const ino_t inode = st.st_ino;

        const Result r = run(FileOp::Move, {tree}, base + "/dst");

        QCOMPARE(r.ok, 1);
        QVERIFY(!exists(tree));
        QCOMPARE(listTree(base + "/dst/tree"), before);
        QCOMPARE(::lstat(QByteArray(base + "/dst/tree/sub/file").constData(), &st), 0);
        QCOMPARE(st.st_ino, inode); // renamed, not copied
        // foldersChanged replaces r.changed with the list it reports, which here must be the
        // source's parent and then the destination.
        QCOMPARE(r.changed, QList<QByteArray>({base, base + "/dst"}));
    }

    void moveNeverReplacesWithoutConsent_data()
    {
        QTest::addColumn<YesNoAll>("answer");
        QTest::addColumn<QByteArray>("expectDst");
        QTest::addColumn<bool>("sourceStays");
        // Only Yes replaces the old file and removes the source; No and Cancel both leave "old" in
        // place and the source where it was.
        QTest::newRow("No") << YesNoAll::No << QByteArray("old") << true;
        QTest::newRow("Yes") << YesNoAll::Yes << QByteArray("new") << false;
        QTest::newRow("Cancel") << YesNoAll::Cancel << QByteArray("old") << true;
    }

    void moveNeverReplacesWithoutConsent()
    {
        QFETCH(YesNoAll, answer);
        QFETCH(QByteArray, expectDst);
        QFETCH(bool, sourceStays);
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/dst").constData(), 0755);
        writeFile(base + "/f", "new");
        writeFile(base + "/dst/f", "old");
        PolicyQuestions q;
        q.replaceAnswer = answer;
        FileOpEnv env;
        env.questions = &q;

        run(FileOp::Move, {base + "/f"}, base + "/dst", env);

        // Exactly one question is expected, whatever the answer.
        QCOMPARE(q.asked.size(), 1);
        QCOMPARE(readAll(base + "/dst/f"), expectDst);
        QCOMPARE(exists(base + "/f"), sourceStays);
    }

    void moveMergesFolders()
    {
        WorkDir work;
        const QByteArray base = work.path();
        for (const char *d : {"/a", "/a/d", "/a/d/inner", "/dst", "/dst/d"})
            ::mkdir(QByteArray(base + d).constData(), 0755);
        writeFile(base + "/a/d/one", "1");
        writeFile(base + "/a/d/inner/two", "2");
        writeFile(base + "/a/d/same", "new");
        writeFile(base + "/dst/d/same", "old");
        writeFile(base + "/dst/d/kept", "kept");
        ScriptedQuestions q;
        // ScriptedQuestions replies in order: the first reply is used for the folder d, the second
        // for the file "same". Any further question gets Cancel.
        q.replies = {YesNoAll::Yes, YesNoAll::No}; // merge d; keep the old "same"
        FileOpEnv env;
        env.questions = &q;

        const Result r = run(FileOp::Move, {base + "/a/d"}, base + "/dst", env);

        QCOMPARE(r.ok, 1);
        // Sizes come from the contents: "1" is 1 byte, "kept" is 4 and "old" is 3. Because "new"
        // is also 3 bytes, readAll is what shows which one survived.
        QCOMPARE(listTree(base + "/dst"),
                 QStringList({"d/", "d/inner/", "d/inner/two=1", "d/kept=4", "d/one=1", "d/same=3"}));
        QCOMPARE(readAll(base + "/dst/d/same"), QByteArray("old"));
        // The object kept back stays where it was, in its folder.
        QCOMPARE(listTree(base + "/a"), QStringList({"d/", "d/same=3"}));
    }

    void moveOntoOwnHardLinkDropsOnlyTheSourceName()
    {
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/dst").constData(), 0755);
        writeFile(base + "/f", "data");
        // dst/f is a hard link to f, so both names point at one inode. Even with consent to
        // replace, only the source name may go, and the data must stay.
        QCOMPARE(::link(QByteArray(base + "/f").constData(), QByteArray(base + "/dst/f").constData()), 0);
        PolicyQuestions q;
        q.replaceAnswer = YesNoAll::Yes;
        FileOpEnv env;
        env.questions = &q;

        QCOMPARE(run(FileOp::Move, {base + "/f"}, base + "/dst", env).ok, 1);

        QVERIFY(!exists(base + "/f"));
        QCOMPARE(readAll(base + "/dst/f"), QByteArray("data"));
    }

    void moveAcrossFileSystems()
    {
        FIXTURE_TMPFS(other, 64 << 20);
        WorkDir work;
        const QByteArray base = work.path();
        const QByteArray tree = makeTree(base);
        ::mkfifo(QByteArray(tree + "/sub/pipe").constData(), 0600);
        QStringList expected = listTree(tree);
        expected.removeAll(QStringLiteral("sub/pipe|"));
        PolicyQuestions q;
        q.errorAnswer = ErrorChoice::Skip;
        FileOpEnv env;
        env.questions = &q;

        const Result r = run(FileOp::Move, {tree}, other.path(), env);

        // Everything but the FIFO arrives and leaves; the FIFO and the folders holding it stay.
        QCOMPARE(r.ok, 0);
        QCOMPARE(r.errorPath, tree + "/sub/pipe");
        QCOMPARE(listTree(other.path() + "/tree"), expected);
        // Only the FIFO and the folder holding it stay behind; everything else was removed after
        // it was copied.
        QCOMPARE(listTree(tree), QStringList({"sub/", "sub/pipe|"}));
        QCOMPARE(readAll(other.path() + "/tree/sub/file"), pattern(200000));
        struct stat st;
        QCOMPARE(::lstat(QByteArray(other.path() + "/tree/sub").constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0750));
    }

    void cancelledMoveAcrossFileSystemsKeepsTheSource()
    {
        FIXTURE_TMPFS(other, 64 << 20);
        WorkDir work;
        const QByteArray base = work.path();
        // The file is 12 MiB. The hook sets the cancel flag once a Write reaches offset 5 << 20
        // (5242880), so the cancel lands in the middle of the copy.
        writeFile(base + "/big", pattern(12 << 20));
        std::atomic_bool cancel{false};
        FaultHook hook;
        hook.cancelFlag = &cancel;
        hook.cancelAt = 5 << 20;
        CoreIO io(&hook);
        FileOpEnv env;
        env.io = &io;
        env.cancel = &cancel;

        const Result r = run(FileOp::Move, {base + "/big"}, other.path(), env);

        QCOMPARE(r.ok, 0);
        QCOMPARE(readAll(base + "/big"), pattern(12 << 20));
        // The partly written copy must be gone from the destination, and the source above must be
        // unchanged.
        QCOMPARE(listTree(other.path()), QStringList());
    }

    // A folder moved onto a file system that fills up half way is taken back whole: the source
    // keeps every object, the full disk keeps nothing of it, not even a temporary copy.
    void folderMoveOntoFullDiskLeavesSourceWhole()
    {
        // The tmpfs is 1048576 bytes, but the tree holds 200000 + 3 × 400000 = 1400000 bytes of
        // file data, so the disk fills part way through.
        FIXTURE_TMPFS(small, 1 << 20);
        WorkDir work;
        const QByteArray tree = makeTree(work.path());
        for (const char *n : {"/sub/one", "/sub/two", "/three"})
            writeFile(tree + n, pattern(400000, n[1]));
        ::chmod(QByteArray(tree + "/sub").constData(), 0555);
        const QStringList before = listTree(tree);

        const Result r = run(FileOp::Move, {tree}, small.path());

        QCOMPARE(r.ok, 0);
        QVERIFY(r.stats.stopped);
        QCOMPARE(listTree(tree), before);
        QCOMPARE(readAll(tree + "/sub/two"), pattern(400000, 's'));
        QCOMPARE(readAll(tree + "/sub/file"), pattern(200000));
        QCOMPARE(listTree(small.path()), QStringList());
    }

    // Cancelled in the middle of its biggest file, a folder move across file systems takes back
    // what it had copied, however much that was.
    void cancelledFolderMoveAcrossFileSystemsTakesBackItsCopies()
    {
        FIXTURE_TMPFS(other, 64 << 20);
        WorkDir work;
        const QByteArray tree = makeTree(work.path());
        writeFile(tree + "/sub/big", pattern(12 << 20));
        ::mkdir(QByteArray(other.path() + "/tree").constData(), 0755);
        writeFile(other.path() + "/tree/theirs", "kept");
        const QStringList before = listTree(tree);
        std::atomic_bool cancel{false};
        FaultHook hook;
        hook.cancelFlag = &cancel;
        hook.cancelAt = 5 << 20;
        CoreIO io(&hook);
        PolicyQuestions q;
        q.replaceAnswer = YesNoAll::Yes; // merge into the folder already there
        FileOpEnv env;
        env.io = &io;
        env.cancel = &cancel;
        env.questions = &q;

        const Result r = run(FileOp::Move, {tree}, other.path(), env);

        QCOMPARE(r.ok, 0);
        // Confirms that the hook really fired, so the result comes from the cancel and not from an
        // early failure.
        QVERIFY(cancel.load());
        QCOMPARE(listTree(tree), before);
        QCOMPARE(readAll(tree + "/sub/big"), pattern(12 << 20));
        // The folder that was there before stays, with what it held.
        QCOMPARE(listTree(other.path()), QStringList({"tree/", "tree/theirs=4"}));
    }

    // A source file that changes while it is being copied is not removed: its copy is older.
    void sourceChangedDuringFolderMoveStays()
    {
        FIXTURE_TMPFS(other, 64 << 20);
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/tree").constData(), 0755);
        writeFile(base + "/tree/a", pattern(3 << 20));
        writeFile(base + "/tree/b", pattern(3 << 20, 'b'));
        // Whichever file is copied second, the first one is written to while that happens.
        struct Toucher : FaultHook
        {
            QByteArray base;
            QByteArray first;
            bool touched = false;
            int fault(IoCall call, const QByteArray &path, qint64 offset, qint64 *length) override
            {
                // Records the name of the first file the engine writes; that file's source becomes
                // the one changed later.
                if (call == IoCall::Write && first.isEmpty())
                    first = path.mid(path.lastIndexOf('/') + 1);
                const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
                // On the first Write of a different file, "more" is appended to the first file's
                // source, once. Its copy, already finished, is then older than the source.
                if (call == IoCall::Write && name != first && !touched) {
                    touched = true;
                    const QByteArray victim = base + "/tree/" + first;
                    const int fd = ::open(victim.constData(), O_WRONLY | O_APPEND);
                    if (fd >= 0) {
                        if (::write(fd, "more", 4) != 4)
                            qWarning("cannot change %s", victim.constData());
                        ::close(fd);
                    }
                }
                // The base hook has no rules here, so it returns 0 and the Write goes ahead.
                return FaultHook::fault(call, path, offset, length);
            }
        } hook;
        hook.base = base;
        CoreIO io(&hook);
        FileOpEnv env;
        env.io = &io;

        const Result r = run(FileOp::Move, {base + "/tree"}, other.path(), env);

        QCOMPARE(r.ok, 1);
        // The changed source counts as skipped, and the move still reports success.
        QCOMPARE(r.stats.skipped, 1);
        const QByteArray changed = hook.first;
        QVERIFY(!changed.isEmpty());
        // Only the changed source remains, now (3 << 20) + 4 = 3145732 bytes. The other file's
        // source was removed after it was copied.
        QCOMPARE(listTree(base + "/tree"), QStringList({QString::fromLatin1(changed) + "=" + QString::number((3 << 20) + 4)}));
        // Both copies arrived in the destination, the changed file's copy included.
        QCOMPARE(listTree(other.path() + "/tree").size(), 2);
    }

    void sameFolderMoveIsNothingToDoForFiles()
    {
        WorkDir work;
        const QByteArray base = work.path();
        writeFile(base + "/f", "f");
        // Moving a file into the folder it is already in succeeds and leaves the file exactly as
        // it was.
        QCOMPARE(run(FileOp::Move, {base + "/f"}, base).ok, 1);
        QCOMPARE(listTree(base), QStringList({"f=1"}));
    }
};

KORV_TEST_GUILESS_MAIN(TestFileOpMove)
#include "test_fileop_move.moc"
