/*
 * Tests the file service layer against a temporary folder of real file system objects. It covers
 * existence queries for files, folders, symlinks, a FIFO and a name that is not UTF-8; free space
 * and writability; CoreFile's refusal to open special files and its chunked copy with times;
 * recursive walks with ForEachFileObjectEx under different flag sets and a callback that can stop
 * or skip; and FileOp_MakeSrc's two-call protocol of asking for the size first, then filling a
 * buffer.
 */
#include "test_fileop_fixture.h"

#include "companion/fileop/fileservices.h"
#include "testmain.h"

#include <QSet>

using namespace korv;
using namespace fixture;

class TestFileOpServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void existence_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("any");
        QTest::newRow("file") << QByteArray("f") << true << false << true;
        QTest::newRow("folder") << QByteArray("d") << false << true << true;
        QTest::newRow("link to folder") << QByteArray("ld") << false << true << true;
        QTest::newRow("link to file") << QByteArray("lf") << true << false << true;
        // A link whose target is missing is still reported as a file, so these checks see the link
        // itself and not only what it points to.
        QTest::newRow("dangling link") << QByteArray("dangling") << true << false << true;
        // A FIFO counts as a file for existence, even though CoreFile refuses to open one.
        QTest::newRow("fifo") << QByteArray("pipe") << true << false << true;
        QTest::newRow("missing") << QByteArray("missing") << false << false << false;
        QTest::newRow("not utf-8") << QByteArray("\xe9t\xe9") << true << false << true;
    }

    void existence()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, file);
        QFETCH(bool, folder);
        QFETCH(bool, any);
        WorkDir work;
        const QByteArray b = work.path();
        writeFile(b + "/f", "f");
        writeFile(b + "/\xe9t\xe9", "x");
        ::mkdir(QByteArray(b + "/d").constData(), 0755);
        ::symlink("d", QByteArray(b + "/ld").constData());
        ::symlink("f", QByteArray(b + "/lf").constData());
        ::symlink("nowhere", QByteArray(b + "/dangling").constData());
        ::mkfifo(QByteArray(b + "/pipe").constData(), 0600);
        const QByteArray p = b + '/' + name;
        QCOMPARE(FileExists(p), file);
        QCOMPARE(FolderExists(p), folder);
        QCOMPARE(FileOrFolderExists(p), any);
        // Here writability holds exactly for the folders, the link to one included.
        QCOMPARE(IsDirWritable(p), folder);
    }

    void freeBytesAndWritableMounts()
    {
        WorkDir work;
        QVERIFY(GetFreeBytes(work.path()) > 0);
        // A path that does not exist gives 0 free bytes instead of an error.
        QCOMPARE(GetFreeBytes(QByteArray("/does/not/exist")), quint64(0));
        fixture::Tmpfs ro(1 << 20, true);
        // The read-only mount may be unavailable, in which case only this check is skipped.
        if (ro.ok())
            QVERIFY(!IsDirWritable(ro.path()));
    }

    void coreFileRefusesWhatIsNotAFile()
    {
        WorkDir work;
        const QByteArray b = work.path();
        ::mkfifo(QByteArray(b + "/pipe").constData(), 0600);
        ::mkdir(QByteArray(b + "/d").constData(), 0755);
        CoreFile f;
        // A FIFO without a writer would block a plain open for ever.
        QVERIFY(!f.Open(b + "/pipe", CoreFile::ModeRead));
        // A FIFO is refused with ENODEV and a folder with EISDIR.
        QCOMPARE(f.LastError(), ENODEV);
        QVERIFY(!f.Open(b + "/d", CoreFile::ModeRead));
        QCOMPARE(f.LastError(), EISDIR);
        // A device node is refused as well.
        QVERIFY(!f.Open(QByteArray("/dev/zero"), CoreFile::ModeRead));
        // A FIFO has no size, reported as kUnknownSize.
        QCOMPARE(CSFile::GetSize64(b + "/pipe"), CSFile::kUnknownSize);
    }

    void coreFileCopiesChunksAndTimes()
    {
        WorkDir work;
        const QByteArray b = work.path();
        writeFile(b + "/src", pattern(1000));
        CoreFile in, out;
        QVERIFY(in.Open(b + "/src", CoreFile::ModeRead));
        QVERIFY(out.Open(b + "/dst", CoreFile::ModeWrite));
        CSBuf buf(600);
        // The source holds 1000 bytes, so the first 600-byte chunk copies whole.
        QVERIFY(out.CopyBinFrom(in, buf.data(), 600));
        // Only 400 bytes remain: a chunk of 600 cannot be copied whole.
        QVERIFY(!out.CopyBinFrom(in, buf.data(), 600));
        // Both files are set to offset 600 before the remainder, so the result does not depend on
        // where the failed copy left them.
        QVERIFY(in.Seek(600));
        QVERIFY(out.Seek(600));
        QVERIFY(out.CopyBinFrom(in, buf.data(), 400));
        FileTimes t;
        // A value with all its low digits set shows whether any precision is lost when the time is
        // stored and read back.
        t.modified = 1234567890123456789;
        QVERIFY(out.SetTime(t));
        QVERIFY(out.Close());
        QCOMPARE(readAll(b + "/dst"), pattern(1000));
        FileTimes back;
        QVERIFY(CoreFile::GetTime(b + "/dst", &back));
        QCOMPARE(back.modified, t.modified);
        QCOMPARE(CSFile::GetSize64(b + "/dst"), quint64(1000));
        // ModeCreateNew refuses to open a file that already exists.
        QVERIFY(!out.Open(b + "/dst", CoreFile::ModeCreateNew));
        QVERIFY(CoreFile::Delete(b + "/dst"));
        QVERIFY(!exists(b + "/dst"));
    }

    void walk_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("events");
        // Events as "<event> <path relative to the start>".
        QTest::newRow("quick find flags 0x194")
            << quint32(0x194) << QString()
            << QStringList({"1 a.txt", "5 locked", "4 locked", "5 skip", "5 sub", "1 sub/b.log", "5 sub/deep", "1 sub/deep/c.txt"});
        // No entry events appear in this row: the link and the pipe are reported as objects, and
        // each folder's event comes after its contents.
        QTest::newRow("stamp flags 0x20002")
            << quint32(0x20002) << QString()
            << QStringList({"1 a.txt", "1 link", "2 locked", "1 pipe", "1 skip/x", "2 skip", "1 sub/b.log",
                            "1 sub/deep/c.txt", "2 sub/deep", "2 sub"});
        // With a mask only matching objects are reported, but folders are still entered, which is
        // why "sub/deep/c.txt" is found.
        QTest::newRow("mask selects objects, not folders entered")
            << quint32(0) << QString("*.txt") << QStringList({"1 a.txt", "1 sub/deep/c.txt"});
    }

    void walk()
    {
        QFETCH(quint32, flags);
        QFETCH(QString, mask);
        QFETCH(QStringList, events);
        WorkDir work;
        const QByteArray b = work.path();
        for (const char *d : {"/sub", "/sub/deep", "/skip", "/locked"})
            ::mkdir(QByteArray(b + d).constData(), 0755);
        writeFile(b + "/a.txt", "a");
        writeFile(b + "/sub/b.log", "b");
        writeFile(b + "/sub/deep/c.txt", "c");
        writeFile(b + "/skip/x", "x");
        ::symlink("sub", QByteArray(b + "/link").constData()); // never entered
        ::mkfifo(QByteArray(b + "/pipe").constData(), 0600);
        // Root reads any folder; a folder that cannot be opened is what the error event is about,
        // so "locked" is made unreadable by removing it between listing and entering.
        QStringList got;
        const FileObjectCallbackEx cb = [&](int event, const QByteArray &folder, const FileFindData &d, void *) {
            // The start folder reduces to an empty relative path, so objects directly in it are
            // named by themselves.
            QByteArray rel = folder.mid(b.size() + 1);
            rel = rel.isEmpty() ? d.name : rel + '/' + d.name;
            got << QString::number(event) + u' ' + QString::fromUtf8(rel);
            // Removing "locked" once it is about to be entered makes opening it fail, which a root
            // user could not otherwise provoke with permissions.
            if (event == FEFO_EVENT_ENTER && d.name == "locked")
                ::rmdir(QByteArray(b + "/locked").constData());
            // Returning 0 for the entry into "skip" keeps its contents out of the walk, while
            // every other event returns 1 to continue.
            return (event == FEFO_EVENT_ENTER && d.name == "skip") ? 0 : 1;
        };

        QVERIFY(ForEachFileObjectEx(flags, b, mask, cb, nullptr));

        // Directory order is the file system's; compare as sets of the events in their folders,
        // but check that a folder reported after its contents really comes after them.
        QCOMPARE(QSet<QString>(got.begin(), got.end()), QSet<QString>(events.begin(), events.end()));
        // The set comparison hides duplicates, so the counts are compared as well.
        QCOMPARE(got.size(), events.size());
        if (flags & FEFO_FOLDERS_AFTER)
            QVERIFY(got.indexOf(QStringLiteral("2 sub")) > got.indexOf(QStringLiteral("1 sub/deep/c.txt")));
    }

    void walkStopsWhenAsked()
    {
        WorkDir work;
        for (int i = 0; i < 5; ++i)
            writeFile(work.path() + "/f" + QByteArray::number(i), "x");
        int calls = 0;
        QVERIFY(!ForEachFileObject(0, work.path(), {}, [&](const QByteArray &, const QByteArray &, void *) {
            // The first call returns 1 and the second 0, which ends the walk with false and no
            // third call.
            return ++calls < 2 ? 1 : 0;
        }, nullptr));
        QCOMPARE(calls, 2);
    }

    void makeSrcInTwoCalls()
    {
        const ID_List ids = items({"/a/b", "/c d/\xe9\nx"});
        FileOpSrcData src;
        src.items = &ids;
        // With no buffer only the size is returned: "/a/b" plus NUL is 5, the 8-byte second path
        // plus NUL is 9, and a final NUL makes 15.
        const qsizetype need = FileOp_MakeSrc(FileOpSrcType::DataObject, &src, nullptr, 0);
        QCOMPARE(need, qsizetype(5 + 9 + 1));
        QByteArray small(need - 1, 'Z');
        // A buffer one byte short still reports the needed size, and nothing is written into it.
        QCOMPARE(FileOp_MakeSrc(FileOpSrcType::DataObject, &src, small.data(), small.size()), need);
        QCOMPARE(small, QByteArray(need - 1, 'Z')); // too small: untouched
        QByteArray buf(need, 'Z');
        QCOMPARE(FileOp_MakeSrc(FileOpSrcType::DataObject, &src, buf.data(), buf.size()), need);
        // The length is passed explicitly because the expected bytes contain NULs, which would
        // otherwise end the literal early.
        QCOMPARE(buf, QByteArray("/a/b\0/c d/\xe9\nx\0\0", int(need)));
        ID_List empty;
        src.items = &empty;
        QCOMPARE(FileOp_MakeSrc(FileOpSrcType::DataObject, &src, nullptr, 0), qsizetype(0));
        FileOpErr err;
        // With no sources the work call returns 0 and reports NothingToDo through err.
        QCOMPARE(FileOp_DoWork(nullptr, FileOp::Copy, kFileOpDefaultFlags, FileOpSrcType::DataObject, &src,
                               "/tmp", {}, {}, nullptr, nullptr, &err, nullptr),
                 0);
        QCOMPARE(err, FileOpErr::NothingToDo);
    }
};

KORV_TEST_GUILESS_MAIN(TestFileOpServices)
#include "test_fileop_services.moc"
