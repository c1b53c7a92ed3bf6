/*
 * Tests Copy and Move when IO fails midway, is cancelled or runs out of space. FaultHook holds
 * rules that make a given IoCall on a matching path fail with an errno, optionally from a byte
 * offset, and can log calls or raise a cancel flag. CoreIO routes the operation's IO through the
 * hook, and FileOpEnv hands that io, a PolicyQuestions with canned answers and a cancel flag to
 * run. After each run the tests check the Result, the source, the destination and that leftovers
 * finds no temporary.
 */
#include "test_fileop_fixture.h"

#include "companion/fileop/fileservices.h"
#include "testmain.h"

using namespace korv;
using namespace fixture;

namespace {
// One MiB in bytes, used for sizes and fault offsets.
constexpr qint64 MiB = 1024 * 1024;
}

// Nothing is lost: whatever fails in the middle of a copy or a move, every source stays intact,
// no destination is left partly written under its final name (a replaced file keeps its old
// content), no temporary is left behind, and the object that failed is named.
class TestFileOpFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each of the 8 fault rows expands into 4 cases, kernel copy or read/write and new or
    // replacing, 32 rows in all.
    void faultsInTheMiddle_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QByteArray>("where"); // "src" or "dst": which side the fault hits
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("kernelCopy"); // false: copy_file_range refused, read/write loop
        QTest::addColumn<bool>("replace");    // the destination exists and must survive

        // One fault: the call that fails, the side it hits, the byte offset where it starts, and
        // the errno it returns.
        struct Row
        {
            const char *name;
            IoCall call;
            const char *where;
            qint64 offset;
            int error;
        };
        const Row rows[] = {
            {"read error at 1 MiB", IoCall::Read, "src", 1 * MiB, EIO},
            {"write error at 0", IoCall::Write, "dst", 0, EIO},
            {"disk full at 2 MiB", IoCall::Write, "dst", 2 * MiB, ENOSPC},
            {"disk full after a short write", IoCall::Write, "dst", 3 * MiB - 5, ENOSPC},
            {"close reports a delayed error", IoCall::Close, "dst", 0, EIO},
            {"times cannot be set", IoCall::SetAttr, "dst", 0, EIO},
            {"temporary cannot be created", IoCall::Create, "dst", 0, ENOSPC},
            {"final rename fails", IoCall::Rename, "dst", 0, EIO},
        };
        for (const Row &r : rows) {
            for (bool kernel : {true, false}) {
                for (bool replace : {false, true}) {
                    QTest::addRow("%s, %s, %s", r.name, kernel ? "kernel copy" : "read/write",
                                  replace ? "replacing" : "new")
                        << int(r.call) << QByteArray(r.where) << r.offset << r.error << kernel << replace;
                }
            }
        }
    }

    void faultsInTheMiddle()
    {
        QFETCH(int, call);
        QFETCH(QByteArray, where);
        QFETCH(qint64, offset);
        QFETCH(int, error);
        QFETCH(bool, kernelCopy);
        QFETCH(bool, replace);
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/src").constData(), 0755);
        ::mkdir(QByteArray(base + "/dst").constData(), 0755);
        // 4 MiB + 3 is not a multiple of 1 MiB, so the last block is short.
        const QByteArray content = pattern(4 * MiB + 3);
        writeFile(base + "/src/big", content);
        writeFile(base + "/src/after", "copied after the failure");
        if (replace)
            writeFile(base + "/dst/big", "old content");

        FaultHook hook;
        // The rule names the file on the side given by where, so the same table can fail either
        // the reading or the writing end.
        hook.rules.append({IoCall(call), "/" + where + "/big", offset, error});
        if (!kernelCopy)
            hook.rules.append({IoCall::CopyRange, "", 0, EXDEV});
        CoreIO io(&hook);
        PolicyQuestions q;
        // Yes lets an existing dst/big be replaced, and Skip moves past the failure so that after
        // is still copied.
        q.replaceAnswer = YesNoAll::Yes;
        q.errorAnswer = ErrorChoice::Skip;
        FileOpEnv env;
        env.io = &io;
        env.questions = &q;

        const Result r = run(FileOp::Copy, {base + "/src/big", base + "/src/after"}, base + "/dst", env);

        // A failure skipped through a question leaves ok at 0 with FileOpErr::Silent.
        QCOMPARE(r.ok, 0);
        QCOMPARE(r.error, FileOpErr::Silent);
        QCOMPARE(r.errorPath, base + '/' + where + "/big");
        QCOMPARE(readAll(base + "/src/big"), content);
        // "<missing>" is what readAll returns for a file that does not exist.
        QCOMPARE(readAll(base + "/dst/big"), replace ? QByteArray("old content") : QByteArray("<missing>"));
        QCOMPARE(readAll(base + "/dst/after"), QByteArray("copied after the failure"));
        QCOMPARE(leftovers(base), QStringList());
    }

    // After a Retry the write succeeds and the copy completes without a second question.
    void retryAfterAFaultCompletesTheCopy()
    {
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/dst").constData(), 0755);
        const QByteArray content = pattern(3 * MiB);
        writeFile(base + "/big", content);
        FaultHook hook;
        // A single question is expected, so with its trailing 1 this rule must not fail the
        // retried write.
        hook.rules.append({IoCall::Write, "/dst/", 1 * MiB, ENOSPC, 1});
        hook.rules.append({IoCall::CopyRange, "", 0, EXDEV});
        CoreIO io(&hook);
        PolicyQuestions q;
        q.errorAnswer = ErrorChoice::Retry;
        FileOpEnv env;
        env.io = &io;
        env.questions = &q;

        const Result r = run(FileOp::Copy, {base + "/big"}, base + "/dst", env);

        QCOMPARE(r.ok, 1);
        QCOMPARE(q.asked.size(), 1);
        QCOMPARE(readAll(base + "/dst/big"), content);
        QCOMPARE(leftovers(base), QStringList());
    }

    // A create on /dst/a fails with EOPNOTSUPP, and the copy must fall back to a hidden temporary
    // name.
    void fileSystemsWithoutUnnamedFilesUseAHiddenName()
    {
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/dst").constData(), 0755);
        writeFile(base + "/a", "a");
        writeFile(base + "/b", "b");
        FaultHook hook;
        hook.logging = true;
        hook.rules.append({IoCall::Create, "/dst/a", 0, EOPNOTSUPP, 1});
        CoreIO io(&hook);
        FileOpEnv env;
        env.io = &io;

        QCOMPARE(run(FileOp::Copy, {base + "/a", base + "/b"}, base + "/dst", env).ok, 1);

        QCOMPARE(listTree(base + "/dst"), QStringList({"a=1", "b=1"}));
        // Learned once: the second file goes the hidden-name way at once, named by a rename.
        int creates = 0, renames = 0;
        for (const auto &[call, path] : hook.log) {
            creates += call == IoCall::Create;
            renames += call == IoCall::Rename;
        }
        // Three creates (the refused one for a, then a hidden file for a and one for b) and two
        // renames, one naming each hidden file.
        QCOMPARE(creates, 3);
        QCOMPARE(renames, 2);
    }

    // With FOF_NOERRORUI the first error ends the operation without a question, and the error
    // stays readable afterwards.
    void errorsWithoutQuestionsEndTheOperation()
    {
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/dst").constData(), 0755);
        writeFile(base + "/a", "a");
        writeFile(base + "/b", "b");
        FaultHook hook;
        hook.rules.append({IoCall::Write, "/dst/a", 0, EIO});
        CoreIO io(&hook);
        PolicyQuestions q;
        FileOpEnv env;
        env.io = &io;
        env.questions = &q;

        const Result r = run(FileOp::Copy, {base + "/a", base + "/b"}, base + "/dst", env,
                             kFileOpDefaultFlags | FOF_NOERRORUI);

        QCOMPARE(r.ok, 0);
        // ShellError rather than Silent: no question took the error.
        QCOMPARE(r.error, FileOpErr::ShellError);
        QCOMPARE(r.errorPath, base + "/dst/a");
        QVERIFY(q.asked.isEmpty());
        QCOMPARE(GetSHFileOperationError(), EIO);
        QVERIFY(GetSHFileOperationErrorText(EIO).contains(QFile::decodeName(base + "/dst/a")));
        // The operation stopped at a, so b was never copied.
        QVERIFY(!exists(base + "/dst/b"));
    }

    void cancelInTheMiddleOfAFile_data()
    {
        QTest::addColumn<bool>("kernelCopy");
        QTest::newRow("kernel copy") << true;
        QTest::newRow("read/write") << false;
    }

    // The 16 MiB file is cancelled after 4 MiB, within the file, and the next source is never
    // started.
    void cancelInTheMiddleOfAFile()
    {
        QFETCH(bool, kernelCopy);
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/dst").constData(), 0755);
        const QByteArray content = pattern(16 * MiB);
        writeFile(base + "/big", content);
        writeFile(base + "/next", "never reached");
        std::atomic_bool cancel{false};
        FaultHook hook;
        // The hook gets the same flag as env.cancel together with a 4 MiB cancel point.
        hook.cancelFlag = &cancel;
        hook.cancelAt = 4 * MiB;
        if (!kernelCopy)
            hook.rules.append({IoCall::CopyRange, "", 0, EXDEV});
        CoreIO io(&hook);
        FileOpEnv env;
        env.io = &io;
        env.cancel = &cancel;

        const Result r = run(FileOp::Copy, {base + "/big", base + "/next"}, base + "/dst", env);

        QCOMPARE(r.ok, 0);
        QCOMPARE(r.error, FileOpErr::Silent);
        // Stopped within the file, not after it.
        QVERIFY2(r.stats.files == 0, "the cancelled file must not count as copied");
        // The partly copied file is removed, so the destination stays empty.
        QCOMPARE(listTree(base + "/dst"), QStringList());
        QCOMPARE(readAll(base + "/big"), content);
    }

    // The tmpfs is another file system, so the move has to copy, then delete; a failed close on
    // bad must leave that source in place.
    void moveAcrossFileSystemsKeepsSourceOfAFailedCopy()
    {
        FIXTURE_TMPFS(other, 64 * MiB);
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/tree").constData(), 0755);
        writeFile(base + "/tree/a", "a");
        writeFile(base + "/tree/bad", pattern(2 * MiB));
        writeFile(base + "/tree/c", "c");
        FaultHook hook;
        hook.rules.append({IoCall::Close, "/tree/bad", 0, EIO});
        CoreIO io(&hook);
        PolicyQuestions q;
        q.errorAnswer = ErrorChoice::Skip;
        FileOpEnv env;
        env.io = &io;
        env.questions = &q;

        const Result r = run(FileOp::Move, {base + "/tree"}, other.path(), env);

        QCOMPARE(r.ok, 0);
        // The destination path of the failed file is reported.
        QCOMPARE(r.errorPath, other.path() + "/tree/bad");
        // What was copied cleanly moved; the failed file and its folder stay.
        QCOMPARE(listTree(base + "/tree"), QStringList({"bad=2097152"}));
        QCOMPARE(listTree(other.path()), QStringList({"tree/", "tree/a=1", "tree/c=1"}));
    }

    // A real ENOSPC: a 3 MiB file cannot fit on a 1 MiB tmpfs, while the small files on either
    // side of it must still arrive.
    void realFullDisk()
    {
        FIXTURE_TMPFS(small, 1 * MiB);
        WorkDir work;
        const QByteArray base = work.path();
        ::mkdir(QByteArray(base + "/src").constData(), 0755);
        writeFile(base + "/src/1-small", pattern(10000));
        writeFile(base + "/src/2-big", pattern(3 * MiB));
        writeFile(base + "/src/3-small", pattern(10000, 'k'));
        writeFile(small.path() + "/2-big", "the old one");
        const quint64 freeBefore = GetFreeBytes(small.path());
        PolicyQuestions q;
        q.replaceAnswer = YesNoAll::Yes;
        q.errorAnswer = ErrorChoice::Skip;
        FileOpEnv env;
        env.questions = &q;

        Result r = run(FileOp::Copy, {base + "/src/1-small", base + "/src/2-big", base + "/src/3-small"},
                       small.path(), env);

        QCOMPARE(r.ok, 0);
        QCOMPARE(r.errorPath, small.path() + "/2-big");
        // The last question carried the errno of the full disk.
        QCOMPARE(q.asked.last().errnoValue, ENOSPC);
        // The failed replacement keeps the old file's content.
        QCOMPARE(readAll(small.path() + "/2-big"), QByteArray("the old one"));
        QCOMPARE(readAll(small.path() + "/1-small"), pattern(10000));
        QCOMPARE(readAll(small.path() + "/3-small"), pattern(10000, 'k'));
        QCOMPARE(leftovers(small.path()), QStringList());
        // Free space must come back to within what the two small copies hold, plus slack: each
        // 10000-byte file fills three 4096-byte blocks (12288), and 4096 more is allowed.
        QVERIFY(GetFreeBytes(small.path()) + 2 * 12288 + 4096 >= freeBefore);

        // A move to the full disk removes only what arrived.
        ::unlink(QByteArray(small.path() + "/1-small").constData());
        ::unlink(QByteArray(small.path() + "/3-small").constData());
        ::unlink(QByteArray(small.path() + "/2-big").constData());
        // Clears the record of questions asked during the copy before the move.
        q.asked.clear();
        r = run(FileOp::Move, {base + "/src/1-small", base + "/src/2-big", base + "/src/3-small"}, small.path(), env);
        QCOMPARE(r.ok, 0);
        // 3145728 bytes is 3 MiB: the file that did not fit stays in the source with its content,
        // and the two small files moved.
        QCOMPARE(listTree(base + "/src"), QStringList({"2-big=3145728"}));
        QCOMPARE(readAll(base + "/src/2-big"), pattern(3 * MiB));
        QCOMPARE(listTree(small.path()), QStringList({"1-small=10000", "3-small=10000"}));
    }
};

KORV_TEST_GUILESS_MAIN(TestFileOpFaults)
#include "test_fileop_faults.moc"
