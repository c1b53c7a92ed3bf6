/*
 * Tests the Delete operation, both to the trash and for good, and the Wipe1 and Wipe3 variants.
 * Each test builds files in a temporary WorkDir, calls run with a FileOp and flags, then checks
 * the Result (ok, stats, changed) and the tree left behind through listTree. initTestCase points
 * XDG_DATA_HOME at a folder of m_home, so homeTrashPath resolves inside the test, and init empties
 * that trash before every test. Tests of trashes at the top of a mount use a tmpfs from
 * FIXTURE_TMPFS. Answers to questions come from PolicyQuestions, which also records what was
 * asked.
 */
#include "test_fileop_fixture.h"

#include "companion/fileop/trash.h"
#include "testmain.h"

#include <QDateTime>

using namespace korv;
using namespace fixture;

class TestFileOpDelete : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole test case; its data/Trash folder serves as the home trash for every
    // test.
    WorkDir m_home;
    // Path of the home trash, set once in initTestCase and emptied before each test.
    QByteArray m_trash;

    // Default flags without FOF_ALLOWUNDO, so nothing goes to the trash, plus FOF_NOCONFIRMATION
    // so no confirmation is asked.
    static constexpr quint32 kForGood = (kFileOpDefaultFlags & ~FOF_ALLOWUNDO) | FOF_NOCONFIRMATION;
    // Keeps FOF_ALLOWUNDO from the defaults, so deleted items go to the trash, and adds
    // FOF_NOCONFIRMATION.
    static constexpr quint32 kToTrash = kFileOpDefaultFlags | FOF_NOCONFIRMATION;

    // Reads the sidecar info/<name>.trashinfo for a trashed name; a missing file reads as the
    // fixture's "<missing>" marker, so contains checks on it fail.
    static QByteArray info(const QByteArray &trash, const QByteArray &name)
    {
        return readAll(trash + "/info/" + name + ".trashinfo");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The home trash lives in a folder of this test, on the same file system as the work
        // folders (both under the temporary folder).
        qputenv("XDG_DATA_HOME", m_home.path() + "/data");
        m_trash = m_home.path() + "/data/Trash";
        // A failure here stops the whole test case, so no trash test runs if homeTrashPath does
        // not follow XDG_DATA_HOME.
        QCOMPARE(homeTrashPath(), m_trash);
    }

    // Without this, collision numbering (same.2.txt) and single-entry listings would see items
    // trashed by earlier tests.
    void init() { removeAll(m_trash); }

    // The tree holds a link to a folder outside it, a link to a file outside it, a fifo and odd
    // names; only the links themselves may go, never what they point to.
    void deleteForGoodNeverFollowsLinks()
    {
        WorkDir work;
        const QByteArray base = work.path();
        for (const char *d : {"/outside", "/tree", "/tree/sub"})
            ::mkdir(QByteArray(base + d).constData(), 0755);
        writeFile(base + "/outside/precious", "keep me");
        writeFile(base + "/tree/sub/f", "f");
        // Its bytes are not valid UTF-8, so the name must be handled as raw bytes.
        writeFile(base + "/tree/\xff\xfe bytes", "x");
        // A name that looks like shell arguments.
        writeFile(base + "/tree/-rf *", "x");
        ::symlink("../outside", QByteArray(base + "/tree/link-to-dir").constData());
        ::symlink(QByteArray(base + "/outside/precious").constData(), QByteArray(base + "/tree/sub/link-to-file").constData());
        ::mkfifo(QByteArray(base + "/tree/sub/pipe").constData(), 0600);
        // top-link is given directly as a source, so its target must stay as well.
        writeFile(base + "/top-link-target", "target");
        ::symlink("top-link-target", QByteArray(base + "/top-link").constData());

        // Arguments are the operation, the sources, the destination, the environment and the
        // flags.
        const Result r = run(FileOp::Delete, {base + "/tree", base + "/top-link"}, {}, {}, kForGood);

        QCOMPARE(r.ok, 1);
        // listTree marks folders with a trailing '/' and files as name=size: "keep me" is 7 bytes
        // and "target" is 6.
        QCOMPARE(listTree(base), QStringList({"outside/", "outside/precious=7", "top-link-target=6"}));
        // Folders are tree and tree/sub. The seven files are f, the two odd names, both links, the
        // fifo and top-link, so links and fifos count as files, even a link to a folder.
        QCOMPARE(r.stats.folders, 2);
        QCOMPARE(r.stats.files, 7);
        // Only the parent of the sources is reported; folders removed inside tree are not.
        QCOMPARE(r.changed, QList<QByteArray>({base}));
    }

    // Clearing FOF_NOCONFIRMATION makes the delete ask once, whether it removes for good or
    // trashes.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("for good, confirmed") << (kForGood & ~FOF_NOCONFIRMATION) << true << 1 << true;
        QTest::newRow("for good, refused") << (kForGood & ~FOF_NOCONFIRMATION) << false << 1 << false;
        QTest::newRow("to trash, refused") << (kToTrash & ~FOF_NOCONFIRMATION) << false << 1 << false;
        // confirmAnswer is irrelevant here, because with FOF_NOCONFIRMATION no question is asked.
        QTest::newRow("no confirmation") << kForGood << false << 0 << true;
    }

    void deleteAsksFirst()
    {
        QFETCH(quint32, flags);
        QFETCH(bool, confirm);
        QFETCH(int, asked);
        QFETCH(bool, deleted);
        WorkDir work;
        writeFile(work.path() + "/f", "f");
        PolicyQuestions q;
        q.confirmAnswer = confirm;
        FileOpEnv env;
        env.questions = &q;

        const Result r = run(FileOp::Delete, {work.path() + "/f"}, {}, env, flags);

        QCOMPARE(q.asked.size(), asked);
        QCOMPARE(!exists(work.path() + "/f"), deleted);
        // A refusal leaves ok at 0.
        QCOMPARE(bool(r.ok), deleted);
    }

    void homeTrashLayout()
    {
        WorkDir work;
        const QByteArray base = work.path();
        // The name holds a newline, a literal "%25", a lone high byte and '#', all of which must
        // survive the info file format.
        const QByteArray odd = "new\nline %25 caf\xe9 #1.txt";
        writeFile(base + '/' + odd, "odd");
        ::mkdir(QByteArray(base + "/folder").constData(), 0755);
        writeFile(base + "/folder/inside", "in");
        // The one-second margin allows for a deletion date stored with only second precision.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        const Result r = run(FileOp::Delete, {base + '/' + odd, base + "/folder"}, {}, {}, kToTrash);

        QCOMPARE(r.ok, 1);
        // Expected in sorted order: the work folder and the trash's files folder both change.
        QList<QByteArray> changed = {base, m_trash + "/files"};
        std::sort(changed.begin(), changed.end());
        QCOMPARE(r.changed, changed);
        QCOMPARE(listTree(base), QStringList());
        // The odd name's entry is expected percent-encoded, with '/', space, '.', '-', '_', '('
        // and ')' kept literal; size 3 is "odd".
        QCOMPARE(listTree(m_trash + "/files"),
                 QStringList({"folder/", "folder/inside=2", QString::fromLatin1(odd.toPercentEncoding("/ .-_()")) + "=3"}));
        // The info file is looked up under the raw name, so its name carries the original bytes.
        const QByteArray text = info(m_trash, odd);
        const QList<QByteArray> lines = text.split('\n');
        // Three lines and the empty string after the final newline give 4 parts.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QByteArray("[Trash Info]"));
        // Every byte outside the unreserved set is escaped, so the newline cannot break the file.
        QCOMPARE(lines[1], "Path=" + QByteArray(base + '/' + odd).toPercentEncoding("/"));
        // Traced: newline becomes %0A, each space %20, "%25" becomes %2525, the high byte %E9 and
        // '#' %23.
        QVERIFY(lines[1].contains("new%0Aline%20%2525%20caf%E9%20%231.txt"));
        QVERIFY(lines[2].startsWith("DeletionDate="));
        // mid(13) skips the 13 characters of "DeletionDate=".
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), Qt::ISODate);
        QVERIFY(when >= before && when <= QDateTime::currentDateTime().addSecs(1));
        // The last empty part proves the file ends with a newline.
        QCOMPARE(lines[3], QByteArray());
        struct stat st;
        // The trash folder created by the operation must be private, mode 0700.
        QCOMPARE(::stat(m_trash.constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
    }

    // Three deletes of same.txt: the first keeps the name, and later ones get .2 and .3 inserted
    // before the extension.
    void trashNameCollisions()
    {
        WorkDir work;
        const QByteArray base = work.path();
        for (int i = 0; i < 3; ++i) {
            writeFile(base + "/same.txt", QByteArray::number(i));
            QCOMPARE(run(FileOp::Delete, {base + "/same.txt"}, {}, {}, kToTrash).ok, 1);
        }
        // An orphan in files/ without its info must not be overwritten either.
        writeFile(m_trash + "/files/orphan", "orphan");
        // files/orphan exists without an info file, yet its name still counts as taken, so the new
        // entry becomes orphan.2 with the suffix appended.
        writeFile(base + "/orphan", "new");
        QCOMPARE(run(FileOp::Delete, {base + "/orphan"}, {}, {}, kToTrash).ok, 1);

        // Sizes: "orphan" is 6 bytes, "new" is 3, and each same.* holds a one-digit counter.
        QCOMPARE(listTree(m_trash + "/files"),
                 QStringList({"orphan=6", "orphan.2=3", "same.2.txt=1", "same.3.txt=1", "same.txt=1"}));
        // The first delete (content "0") kept the plain name and the third ("2") got .3.
        QCOMPARE(readAll(m_trash + "/files/same.txt"), QByteArray("0"));
        QCOMPARE(readAll(m_trash + "/files/same.3.txt"), QByteArray("2"));
        QVERIFY(info(m_trash, "same.2.txt").contains(QByteArray("Path=" + QByteArray(base + "/same.txt").toPercentEncoding("/"))));
        // The Path line ends right after /orphan, so it names the new file, not the orphan.
        QVERIFY(info(m_trash, "orphan.2").contains("/orphan\n"));
    }

    // The name is 125 two-byte characters plus ".txt", 250 + 4 = 254 bytes, so right(254) keeps it
    // whole and even, and shortening it must not split a character.
    void longNamesFitTheTrash()
    {
        WorkDir work;
        const QByteArray base = work.path();
        QByteArray name;
        while (name.size() < 250)
            name += "\xc3\xa9"; // é: the cut must not split it
        name += ".txt";
        name = name.right(254);
        writeFile(base + '/' + name, "long");

        QCOMPARE(run(FileOp::Delete, {base + '/' + name}, {}, {}, kToTrash).ok, 1);

        const QStringList files = QDir(QFile::decodeName(m_trash + "/files")).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QByteArray trashed = QFile::encodeName(files.first());
        // ".trashinfo" adds 10 bytes to the info file name, which must still fit in 255 bytes.
        QVERIFY(trashed.size() + 10 <= 255);
        QVERIFY(trashed.endsWith(".txt"));
        // A round trip through QString would replace invalid UTF-8 and change the bytes.
        QCOMPARE(QString::fromUtf8(trashed).toUtf8(), trashed); // still valid UTF-8
        // The info file still records the full original path, however short the trashed name is.
        QVERIFY(info(m_trash, trashed).contains(QByteArray(base + '/' + name).toPercentEncoding("/")));
    }

    // "%1" in the expected path stands for the effective user id.
    void topDirectoryTrash_data()
    {
        QTest::addColumn<QByteArray>("setup");    // what the administrator prepared
        QTest::addColumn<QByteArray>("expected"); // the trash used, relative to the top folder
        // Without any .Trash, the per-user folder .Trash-<uid> is made at the top of the mount.
        QTest::newRow("nothing: per-user folder") << QByteArray("") << QByteArray(".Trash-%1");
        // A sticky, world-writable .Trash is used through a <uid> subfolder.
        QTest::newRow("sticky .Trash") << QByteArray("sticky") << QByteArray(".Trash/%1");
        // A .Trash without the sticky bit or one that is a link is ignored, and the per-user
        // folder is used instead.
        QTest::newRow(".Trash without sticky bit") << QByteArray("plain") << QByteArray(".Trash-%1");
        QTest::newRow(".Trash is a link") << QByteArray("link") << QByteArray(".Trash-%1");
    }

    void topDirectoryTrash()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QByteArray, expected);
        // 4 << 20 is a 4 MiB mount, a separate file system whose trash must lie at its top rather
        // than in the home trash.
        FIXTURE_TMPFS(mnt, 4 << 20);
        const QByteArray top = mnt.path();
        // mkdir's mode is reduced by the umask, so chmod sets the intended bits, including the
        // sticky bit.
        if (setup == "sticky" || setup == "plain") {
            ::mkdir(QByteArray(top + "/.Trash").constData(), 0777);
            ::chmod(QByteArray(top + "/.Trash").constData(), setup == "sticky" ? 01777 : 0777);
        } else if (setup == "link") {
            ::mkdir(QByteArray(top + "/elsewhere").constData(), 01777);
            ::chmod(QByteArray(top + "/elsewhere").constData(), 01777);
            ::symlink("elsewhere", QByteArray(top + "/.Trash").constData());
        }
        ::mkdir(QByteArray(top + "/docs").constData(), 0755);
        writeFile(top + "/docs/report", "r");
        // Recycling must be possible on this mount before any trash folder exists there.
        QVERIFY(CanRecycle(top + "/docs"));

        QCOMPARE(run(FileOp::Delete, {top + "/docs/report"}, {}, {}, kToTrash).ok, 1);

        // replace changes expected in place; the result is the full path of the trash used.
        const QByteArray trash = top + '/' + expected.replace("%1", QByteArray::number(::geteuid()));
        QCOMPARE(readAll(trash + "/files/report"), QByteArray("r"));
        // Relative to the top folder, so the medium can be mounted elsewhere later.
        QVERIFY(info(trash, "report").contains("\nPath=docs/report\n"));
        struct stat st;
        // lstat, so a link named .Trash cannot pass as the trash: it must be a real folder with
        // mode 0700.
        QCOMPARE(::lstat(trash.constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        // Nothing was written through the link into its target.
        if (setup == "link")
            QCOMPARE(listTree(top + "/elsewhere"), QStringList());
    }

    // No asks once per file and keeps both; No to All asks once and keeps both; Yes to All asks
    // once and deletes both.
    void noTrashAsksBeforeDeletingForGood_data()
    {
        QTest::addColumn<YesNoAll>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("asked");
        QTest::newRow("No") << YesNoAll::No << QStringList({"a=1", "b=1"}) << 2;
        QTest::newRow("No to All") << YesNoAll::NoToAll << QStringList({"a=1", "b=1"}) << 1;
        QTest::newRow("Yes to All") << YesNoAll::YesToAll << QStringList() << 1;
    }

    void noTrashAsksBeforeDeletingForGood()
    {
        QFETCH(YesNoAll, answer);
        QFETCH(QStringList, left);
        QFETCH(int, asked);
        FIXTURE_TMPFS(mnt, 4 << 20);
        const QByteArray top = mnt.path();
        ::mkdir(QByteArray(top + "/d").constData(), 0755);
        writeFile(top + "/d/a", "a");
        writeFile(top + "/d/b", "b");
        // The per-user trash name is taken by a file: no trash can be made on this mount.
        writeFile(top + "/.Trash-" + QByteArray::number(::geteuid()), "blocked");
        // A file named .Trash-<uid> blocks the trash on this mount, so the operation must ask
        // about deleting for good, and forGoodAnswer decides.
        PolicyQuestions q;
        q.forGoodAnswer = answer;
        FileOpEnv env;
        env.questions = &q;

        const Result r = run(FileOp::Delete, {top + "/d/a", top + "/d/b"}, {}, env, kToTrash);

        // ok stays 1 even when the user declines to delete.
        QCOMPARE(r.ok, 1);
        QCOMPARE(q.asked.size(), asked);
        QCOMPARE(listTree(top + "/d"), left);
    }

    void canRecycle()
    {
        WorkDir work;
        QVERIFY(CanRecycle(work.path()));
        QVERIFY(!CanRecycle(work.path() + "/does-not-exist"));
        fixture::Tmpfs ro(1 << 20, true);
        // The check runs only when this mount could be set up.
        if (ro.ok())
            QVERIFY(!CanRecycle(ro.path()));
    }

    // Wipe1 is expected to make one pass and Wipe3 three, each ending in one sync of the file.
    void wipe_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("syncs");
        QTest::newRow("one pass") << int(FileOp::Wipe1) << 1;
        QTest::newRow("three passes") << int(FileOp::Wipe3) << 3;
    }

    void wipe()
    {
        QFETCH(int, op);
        QFETCH(int, syncs);
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/dir").constData(), 0755);
        // 3 << 20 is 3 MiB, three 1 MiB write blocks per pass.
        writeFile(base + "/dir/secret", pattern(3 << 20));
        writeFile(base + "/outside", "must survive");
        ::symlink("../outside", QByteArray(base + "/dir/link").constData());
        // Watching the content through a second name shows what the passes wrote.
        QCOMPARE(::link(QByteArray(base + "/dir/secret").constData(), QByteArray(base + "/watch").constData()), 0);
        // The hook logs each IO call with its path, which the counts below read.
        FaultHook hook;
        hook.logging = true;
        CoreIO io(&hook);
        FileOpEnv env;
        env.io = &io;

        const Result r = run(FileOp(op), {base + "/dir"}, {}, env, kForGood);

        QCOMPARE(r.ok, 1);
        // The hard link watch keeps the inode alive: its size 0 shows the content was cut away
        // before the name was removed, while outside, 12 bytes, is untouched.
        QCOMPARE(listTree(base), QStringList({"outside=12", "watch=0"}));
        int sync = 0, writes = 0;
        // Only calls on paths ending in /secret count, so anything written through dir/link would
        // not be counted.
        for (const auto &[call, path] : hook.log) {
            sync += call == IoCall::Sync && path.endsWith("/secret");
            writes += call == IoCall::Write && path.endsWith("/secret");
        }
        QCOMPARE(sync, syncs);
        QCOMPARE(writes, syncs * 3); // 3 MiB in 1 MiB blocks per pass
        // The link inside the wiped folder was not followed.
        QCOMPARE(readAll(base + "/outside"), QByteArray("must survive"));
    }
};

KORV_TEST_GUILESS_MAIN(TestFileOpDelete)
#include "test_fileop_delete.moc"
