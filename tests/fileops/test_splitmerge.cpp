// Split and merge: the size arithmetic and naming, round trips, merges that must keep an old
// target, a disk that fills up and injected faults.
#include "../companion/test_fileop_fixture.h"

#include "companion/fileop/job.h"
#include "fileops/splitmerge.h"
#include "fileops/splitsize.h"
#include "testmain.h"

#include <QtTest>

#include <sys/stat.h>

using namespace korv;
using namespace fixture;

namespace {

// Answers from a script; every question is recorded as "kind path".
class Answers : public SplitMergeQuestions
{
public:
    // Answer to every overwrite question. The default No keeps existing targets.
    YesNoAll overwrite = YesNoAll::No;
    // Answer to every delete question. It only matters for requests with deleteSources set.
    YesNoAll deleteAnswer = YesNoAll::YesToAll;
    QList<QByteArray> paths; // answers to the path prompt in order; none left: Cancel / Finish
    // Answer to every retry question. False declines the retry.
    bool retry = false;
    // One entry per question as "kind path". Tests count entries by prefix, for example "merge
    // path" or "delete".
    QStringList asked;
    // Codes passed to reportError, in the order they were reported.
    QList<int> errors;

    YesNoAll askOverwrite(const QByteArray &path) override
    {
        asked << QStringLiteral("overwrite ") + QFile::decodeName(path);
        return overwrite;
    }
    YesNoAll askDeleteSource(bool merge, const QByteArray &path) override
    {
        asked << (merge ? QStringLiteral("delete segment ") : QStringLiteral("delete source ")) + QFile::decodeName(path);
        return deleteAnswer;
    }
    bool askRetry(int message, const QByteArray &path) override
    {
        asked << QStringLiteral("retry %1 ").arg(message) + QFile::decodeName(path);
        return retry;
    }
    // Records the path offered before replacing it. When no scripted answers are left it returns
    // false.
    bool askPath(bool merge, QByteArray *path) override
    {
        asked << (merge ? QStringLiteral("merge path ") : QStringLiteral("split path ")) + QFile::decodeName(*path);
        if (paths.isEmpty())
            return false;
        *path = paths.takeFirst();
        return true;
    }
    void cannotDelete(const QByteArray &path) override { asked << QStringLiteral("cannot delete ") + QFile::decodeName(path); }
    void reportError(const QByteArray &path, int error) override
    {
        asked << QStringLiteral("error ") + QFile::decodeName(path);
        errors << error;
    }
};

// Optional fault hook and cancel flag for runEngine. Both default to null.
struct Run
{
    IoFaultHook *hook = nullptr;
    const std::atomic_bool *cancel = nullptr;
};

// Builds the IO with the optional hook, an environment with the optional cancel flag, and a Merge
// or Split job by r.merge, then runs SplitMerge with the scripted answers. The error code is
// thrown away; tests expect 1 for runs that complete and 0 where a fault stops them.
int runEngine(const SplitMergeRequest &r, Answers &a, Run how = {})
{
    CoreIO io(how.hook);
    FileOpEnv env;
    env.cancel = how.cancel;
    PolicyQuestions unused;
    FileOpJob job(r.merge ? FileOp::Merge : FileOp::Split, 0, env, io, unused, nullptr);
    SplitMerge engine(job, a);
    FileOpErr error = FileOpErr::None;
    return engine.Run(r, &error);
}

// A split request; deleteSources and renameTo keep their defaults.
SplitMergeRequest split(const QList<QByteArray> &sources, const QByteArray &dest, quint64 segment)
{
    SplitMergeRequest r;
    r.sources = sources;
    r.destFolder = dest;
    r.segmentSize = segment;
    return r;
}

// A merge request has no segment size. An empty dest puts the result beside the segments, as the
// tests with QByteArray() show.
SplitMergeRequest merge(const QList<QByteArray> &sources, const QByteArray &dest)
{
    SplitMergeRequest r;
    r.merge = true;
    r.sources = sources;
    r.destFolder = dest;
    return r;
}

// Modification time in nanoseconds, or -1 when stat fails. For example, 1500000000 s gives
// 1500000000000000000, which still fits in qint64.
qint64 mtimeNs(const QByteArray &path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Sets the access and modification times to whole seconds. Flag 0 follows symlinks.
void setMtime(const QByteArray &path, qint64 seconds)
{
    const struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.constData(), t, 0);
}

} // namespace

class TestSplitMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resultLine_data()
    {
        QTest::addColumn<quint64>("fileSize");
        QTest::addColumn<quint64>("segment");
        QTest::addColumn<bool>("opening");
        QTest::addColumn<quint64>("freeBytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint64>("chosen");
        const quint64 MB = 1 << 20;
        // 3000000 bytes in 1 MiB segments: two full segments of 1048576, and 3000000 - 2097152 =
        // 902848 left, so three segments.
        QTest::newRow("last segment in bytes") << 3000000ull << MB << false << 0ull
                                               << "3 segment(s) (Last segment: 902848 bytes)" << true << MB;
        // With no remainder, no last-segment note is shown.
        QTest::newRow("even split") << 2 * MB << MB << false << 0ull << "2 segment(s)" << true << MB;
        // A segment as large as the file gives one segment, and OK is disabled.
        QTest::newRow("one segment") << 2 * MB << 2 * MB << false << 0ull << "1 segment" << false << 2 * MB;
        // 10 bytes in 4-byte segments: 4 + 4 + 2, so the last segment is 2 bytes.
        QTest::newRow("a third of 10 bytes") << 10ull << 4ull << false << 0ull
                                             << "3 segment(s) (Last segment: 2 bytes)" << true << 4ull;
        // When the dialog opens with segment size 0, the free space is suggested: 100 MB in 40 MB
        // pieces is 40 + 40 + 20.
        QTest::newRow("opening: free space suggested") << 100 * MB << 0ull << true << 40 * MB
                                                       << "3 segment(s) (Last segment: 20 MB)" << true << 40 * MB;
        // With enough room, the suggestion is the whole file: 100 MB, one segment, OK disabled.
        QTest::newRow("opening: room enough") << 100 * MB << 0ull << true << 500 * MB << "1 segment" << false << 100 * MB;
        // 1000 segments are refused and 999 allowed.
        QTest::newRow("1000 segments") << 1000ull << 1ull << false << 0ull << "Cannot split" << false << 1ull;
        QTest::newRow("999 segments") << 999ull << 1ull << false << 0ull << "999 segment(s)" << true << 1ull;
        // A segment larger than the file, or a size of 0, cannot split and keeps the given size.
        QTest::newRow("larger than the file") << 10ull << 11ull << false << 0ull << "Cannot split" << false << 11ull;
        QTest::newRow("zero") << 10ull << 0ull << false << 0ull << "Cannot split" << false << 0ull;
        // A file size of 0 gives no text, and OK stays disabled.
        QTest::newRow("several objects") << 0ull << MB << false << 0ull << "" << false << 0ull;
    }
    void resultLine()
    {
        QFETCH(quint64, fileSize);
        QFETCH(quint64, segment);
        QFETCH(bool, opening);
        QFETCH(quint64, freeBytes);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(quint64, chosen);
        const QStringList units{QStringLiteral("bytes"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")};
        const SplitResult r = ComputeSplitResult(fileSize, segment, opening, freeBytes, units);
        QCOMPARE(r.text, text);
        QCOMPARE(r.okEnabled, ok);
        QCOMPARE(r.segmentSize, chosen);
    }

    void sizeControls_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<int>("newUnit"); // -1: set from bytes
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("unit");
        // 1457152 = 1423 * 1024 exactly, so it is shown as 1423 in unit 1.
        QTest::newRow("1457152 bytes") << 1457152ull << -1 << 1423 << 1;
        QTest::newRow("1423 KB to MB") << 1423ull * 1024 << 2 << 1 << 2;
        // 1000001 is not a multiple of 1024, so it stays in bytes.
        QTest::newRow("odd bytes stay") << 1000001ull << -1 << 1000001 << 0;
        // 2147483649 bytes does not fit in an int, so the value moves to KB and rounds up:
        // 2097152.0009 becomes 2097153.
        QTest::newRow("too big: rounded up to KB") << 2147483649ull << -1 << 2097153 << 1;
        // 2^40 bytes is 1024 GB; GB is the largest unit.
        QTest::newRow("1 TiB stops at GB") << (1ull << 40) << -1 << 1024 << 3;
        // 2^42 bytes do not fit as bytes, so the value moves up to MB: 4194304.
        QTest::newRow("4 TiB in bytes moves up") << (1ull << 42) << 0 << 4194304 << 2;
        QTest::newRow("MB to bytes") << 5ull * 1048576 << 0 << 5242880 << 0;
    }
    void sizeControls()
    {
        QFETCH(quint64, bytes);
        QFETCH(int, newUnit);
        QFETCH(int, number);
        QFETCH(int, unit);
        const SegmentSize s = newUnit < 0 ? SegmentSize::fromBytes(bytes) : SegmentSize::inUnit(bytes, newUnit);
        QCOMPARE(s.number, number);
        QCOMPARE(s.unit, unit);
        // No input ever yields a unit beyond kGB.
        QVERIFY(s.unit <= SegmentSize::kGB);
    }

    void naming_data()
    {
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("dest");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("segment");
        QTest::addColumn<QByteArray>("expected");
        // An empty destination puts the segment beside the source, with the segment number as a
        // three-digit suffix.
        QTest::newRow("beside the source") << QByteArray("/a/data.zip") << QByteArray() << "*.*" << 1 << QByteArray("/a/data.zip.001");
        QTest::newRow("into the destination") << QByteArray("/a/data.zip") << QByteArray("/b") << "*.*" << 12 << QByteArray("/b/data.zip.012");
        // In the mask, "*" keeps the source's name part and ".*" its extension. "new.*" replaces
        // only the name.
        QTest::newRow("mask name") << QByteArray("/a/data.zip") << QByteArray("/b/") << "new.*" << 1 << QByteArray("/b/new.zip.001");
        // Segment 0 adds no suffix, and "*.bin" replaces the extension.
        QTest::newRow("mask extension") << QByteArray("/a/data.zip") << QByteArray("/b") << "*.bin" << 0 << QByteArray("/b/data.bin");
        QTest::newRow("mask without extension") << QByteArray("/a/data.zip") << QByteArray("/b") << "x" << 0 << QByteArray("/b/x");
        QTest::newRow("merged keeps inner number") << QByteArray("/a/backup.2024") << QByteArray() << "*.*" << 0 << QByteArray("/a/backup.2024");
        // From segment 1000 on, the suffix grows to four digits.
        QTest::newRow("past 999") << QByteArray("/a/f") << QByteArray() << "*.*" << 1000 << QByteArray("/a/f.1000");
        // A mask that names a folder, or an empty mask, gives an empty result.
        QTest::newRow("mask with a folder") << QByteArray("/a/data.zip") << QByteArray("/b") << "../evil" << 1 << QByteArray();
        QTest::newRow("mask naming nothing") << QByteArray("/a/data.zip") << QByteArray("/b") << "" << 1 << QByteArray();
    }
    void naming()
    {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, dest);
        QFETCH(QString, mask);
        QFETCH(int, segment);
        QFETCH(QByteArray, expected);
        QCOMPARE(SplitTargetName(base, dest, mask, segment), expected);
    }

    void mergeReduction_data()
    {
        QTest::addColumn<QList<QByteArray>>("paths");
        QTest::addColumn<QList<QByteArray>>("merged");
        // Three segments of one series reduce to a single target, the name without its suffix.
        QTest::newRow("one series") << QList<QByteArray>{"/a/data.zip.001", "/a/data.zip.002", "/a/data.zip.003"}
                                    << QList<QByteArray>{"/a/data.zip"};
        // Only the last numeric suffix is stripped, so ".2024" stays.
        QTest::newRow("one number stripped once") << QList<QByteArray>{"/a/backup.2024.001", "/a/backup.2024.002"}
                                                  << QList<QByteArray>{"/a/backup.2024"};
        // Names that differ only in case form separate series.
        QTest::newRow("case makes two series") << QList<QByteArray>{"/a/Data.zip.001", "/a/data.zip.001", "/a/data.zip.002"}
                                               << QList<QByteArray>{"/a/Data.zip", "/a/data.zip"};
        // A name without a segment number, a ".000" suffix and a dot in a folder name are each
        // left as they are.
        QTest::newRow("no number, zero") << QList<QByteArray>{"/a/notes.txt", "/a/x.000", "/a/v1.2/y"}
                                         << QList<QByteArray>{"/a/notes.txt", "/a/x.000", "/a/v1.2/y"};
    }
    void mergeReduction()
    {
        QFETCH(QList<QByteArray>, paths);
        QFETCH(QList<QByteArray>, merged);
        QCOMPARE(ReduceMergeList(paths), merged);
    }

    // Several files out and back, sources deleted both ways: byte for byte, times kept, an empty
    // file included.
    void roundTripDeletingSources()
    {
        WorkDir w;
        const QByteArray src = w.path() + "/src", segs = w.path() + "/segs", out = w.path() + "/out";
        for (const QByteArray &d : {src, segs, out})
            QVERIFY(::mkdir(d.constData(), 0755) == 0);
        // With 100000-byte segments: 250000 makes three segments (100000, 100000, 50000), 200000
        // makes exactly two, an empty file makes one empty segment, and the 1-byte "backup.2024"
        // makes backup.2024.001.
        const QList<QPair<QByteArray, qint64>> files{{"big.bin", 250000}, {"exact.bin", 200000}, {"empty", 0},
                                                     {"backup.2024", 1}};
        QList<QByteArray> paths;
        QMap<QByteArray, QByteArray> contents;
        for (const auto &[name, size] : files) {
            const QByteArray p = src + '/' + name;
            // Each file gets its own fill character, 'a' plus its index, so mixed-up segments
            // would not compare equal.
            contents[name] = pattern(size, char('a' + paths.size()));
            writeFile(p, contents[name], 0640);
            // Each file gets a distinct time, 1500000000 plus its index, which the merge must
            // restore.
            setMtime(p, 1500000000 + paths.size());
            paths << p;
        }
        Answers a;
        SplitMergeRequest s = split(paths, segs, 100000);
        s.deleteSources = true;
        QCOMPARE(runEngine(s, a), 1);
        QCOMPARE(listTree(segs), (QStringList{"backup.2024.001=1", "big.bin.001=100000", "big.bin.002=100000",
                                              "big.bin.003=50000", "empty.001=0", "exact.bin.001=100000",
                                              "exact.bin.002=100000"}));
        QCOMPARE(listTree(src), QStringList());
        // big.bin is file 0, so its segments carry the time 1500000000 s.
        QCOMPARE(mtimeNs(segs + "/big.bin.002"), 1500000000ll * 1000000000);

        QList<QByteArray> segPaths;
        // listTree entries read "name=size"; the part before '=' is the segment name.
        for (const QString &e : listTree(segs))
            segPaths << segs + '/' + QFile::encodeName(e.section(u'=', 0, 0));
        SplitMergeRequest m = merge(segPaths, out);
        m.deleteSources = true;
        QCOMPARE(runEngine(m, a), 1);
        QCOMPARE(listTree(segs), QStringList());
        for (int i = 0; i < files.size(); ++i) {
            const QByteArray name = files[i].first;
            QCOMPARE(readAll(out + '/' + name), contents[name]);
            QCOMPARE(mtimeNs(out + '/' + name), (1500000000ll + i) * 1000000000);
            struct stat st;
            QVERIFY(::stat(QByteArray(out + '/' + name).constData(), &st) == 0);
            // The merged file keeps the source's permission bits, 0640.
            QCOMPARE(st.st_mode & 0777, mode_t(0640));
        }
        // No temporary files are left anywhere under the work folder.
        QVERIFY(leftovers(w.path()).isEmpty());
    }

    // An old target stays as it was whenever the merge does not complete.
    void mergeKeepsOldTarget_data()
    {
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<bool>("cancelMidway");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<int>("prompts");
        // The merge starts at .002, asks once for .001, and gets no answer, which is Finish. The
        // old target stays.
        QTest::newRow(".001 missing, Finish") << QList<int>{2, 3} << false << false << 1;
        QTest::newRow("gap at .003, Finish") << QList<int>{1, 2, 4} << false << false << 1;
        QTest::newRow("cancel during the copy") << QList<int>{1, 2, 3} << true << false << 0;
        // With .001 to .004 present, the missing .005 is taken as the end without a prompt.
        QTest::newRow("four present, .005 missing") << QList<int>{1, 2, 3, 4} << false << true << 0;
        // With only .001 present, a prompt asks for .002. Finish then merges the single segment.
        QTest::newRow("single segment, Finish at .002") << QList<int>{1} << false << true << 1;
    }
    void mergeKeepsOldTarget()
    {
        QFETCH(QList<int>, present);
        QFETCH(bool, cancelMidway);
        QFETCH(bool, merged);
        QFETCH(int, prompts);
        WorkDir w;
        const QByteArray base = w.path() + "/data.zip";
        QByteArray whole;
        for (int i : present) {
            // Each segment is 70000 bytes of its own pattern. whole is the merge expected when it
            // completes.
            const QByteArray part = pattern(70000, char('a' + i));
            writeFile(base + SegmentSuffix(i), part);
            whole += part;
        }
        writeFile(base, "old target");
        Answers a;
        // Overwriting is allowed, so the old target survives only because the merge does not
        // complete.
        a.overwrite = YesNoAll::Yes;
        std::atomic_bool cancel{false};
        FaultHook hook;
        if (cancelMidway) {
            hook.cancelFlag = &cancel;
            // The hook gets the same flag the job checks, with a cancelAt mark of 100000.
            hook.cancelAt = 100000;
        }
        // The merge is started from the first present segment. An empty dest keeps the result
        // beside it.
        const int r = runEngine(merge({base + SegmentSuffix(present.first())}, QByteArray()), a, {&hook, &cancel});
        QCOMPARE(a.asked.filter(QStringLiteral("merge path")).size(), prompts);
        if (merged) {
            QCOMPARE(r, 1);
            QCOMPARE(readAll(base), whole);
        } else {
            QCOMPARE(readAll(base), QByteArray("old target"));
        }
        // deleteSources is not set, so every segment stays.
        for (int i : present)
            QVERIFY(exists(base + SegmentSuffix(i)));
        QVERIFY(leftovers(w.path()).isEmpty());
    }

    // The path prompt for a missing .002 leads to the rest of the series elsewhere.
    void mergePromptFindsMovedSegments()
    {
        WorkDir w;
        const QByteArray a1 = w.path() + "/f.bin.001";
        QVERIFY(::mkdir(QByteArray(w.path() + "/disk2").constData(), 0755) == 0);
        writeFile(a1, "one-");
        writeFile(w.path() + "/disk2/f.bin.002", "two-");
        writeFile(w.path() + "/disk2/f.bin.003", "three");
        Answers a;
        // The prompt for .002 is answered with disk2, where .003 is then found beside it. The
        // missing .004 prompts again, gets no answer, and the merge finishes.
        a.paths << w.path() + "/disk2/f.bin.002";
        QCOMPARE(runEngine(merge({a1}, QByteArray()), a), 1);
        QCOMPARE(readAll(w.path() + "/f.bin"), QByteArray("one-two-three"));
        // After the prompt a missing .004 is asked for again rather than taken as the end.
        QCOMPARE(a.asked.filter(QStringLiteral("merge path")).size(), 2);
    }

    // Faults at chosen calls: no output under a final name, the source and any old target kept;
    // segments completed before the fault stay.
    void injectedFaults_data()
    {
        QTest::addColumn<bool>("isMerge");
        QTest::addColumn<int>("call");
        QTest::addColumn<QByteArray>("pathPart");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QStringList>("remaining");
        // Split rows: a 250000-byte source in 100000-byte segments. Every fault hits segment 2, so
        // only .001 remains, and the source stays despite deleteSources.
        const QStringList keptSplit{"f.bin=250000", "f.bin.001=100000"};
        // Offset 150000 lies inside the source's second segment, 100000 to 199999.
        QTest::newRow("split: read in segment 2") << false << int(IoCall::Read) << QByteArray("f.bin") << 150000ll << keptSplit;
        QTest::newRow("split: write of segment 2") << false << int(IoCall::Write) << QByteArray("f.bin.002") << 0ll << keptSplit;
        QTest::newRow("split: close of segment 2") << false << int(IoCall::Close) << QByteArray("f.bin.002") << 0ll << keptSplit;
        QTest::newRow("split: rename of segment 2") << false << int(IoCall::Rename) << QByteArray("f.bin.002") << 0ll << keptSplit;
        // Merge rows: the 3-byte old target and all three segments stay.
        const QStringList keptMerge{"f.bin=3", "f.bin.001=100000", "f.bin.002=100000", "f.bin.003=50000"};
        QTest::newRow("merge: read of .002") << true << int(IoCall::Read) << QByteArray("f.bin.002") << 5000ll << keptMerge;
        // Offset 120000 in the target falls in the data copied from .002.
        QTest::newRow("merge: write") << true << int(IoCall::Write) << QByteArray("f.bin") << 120000ll << keptMerge;
        QTest::newRow("merge: close") << true << int(IoCall::Close) << QByteArray("f.bin") << 0ll << keptMerge;
        QTest::newRow("merge: rename") << true << int(IoCall::Rename) << QByteArray("f.bin") << 0ll << keptMerge;
    }
    void injectedFaults()
    {
        QFETCH(bool, isMerge);
        QFETCH(int, call);
        QFETCH(QByteArray, pathPart);
        QFETCH(qint64, offset);
        QFETCH(QStringList, remaining);
        WorkDir w;
        const QByteArray f = w.path() + "/f.bin";
        if (isMerge) {
            writeFile(f, "old");
            writeFile(f + ".001", pattern(100000, 'a'));
            writeFile(f + ".002", pattern(100000, 'b'));
            writeFile(f + ".003", pattern(50000, 'c'));
        } else {
            writeFile(f, pattern(250000));
        }
        FaultHook hook;
        // One rule: the chosen call on a path containing pathPart fails with EIO at the given
        // offset.
        hook.rules << FaultHook::Rule{IoCall(call), pathPart, offset, EIO};
        Answers a;
        a.overwrite = YesNoAll::Yes;
        SplitMergeRequest r = isMerge ? merge({f + ".001"}, QByteArray()) : split({f}, QByteArray(), 100000);
        r.deleteSources = true;
        QCOMPARE(runEngine(r, a, {&hook}), 0);
        QCOMPARE(listTree(w.path()), remaining);
        // Exactly one error is reported, and no delete question follows a failed run.
        QCOMPARE(a.errors.size(), 1);
        QVERIFY(a.asked.filter(QStringLiteral("delete")).isEmpty());
    }

    // A disk that fills up: the partial segment goes, the path prompt offers another place;
    // a merge reports and leaves everything as it was.
    void fullDisk()
    {
        // A 256 KiB tmpfs: the first 200000-byte segment fits, but too little room is left for a
        // second.
        Tmpfs small(256 * 1024);
        if (!small.ok())
            QSKIP("mounting a tmpfs is not possible here (needs root)");
        WorkDir w;
        const QByteArray f = w.path() + "/f.bin";
        writeFile(f, pattern(600000));
        Answers a;
        // The prompts for the second and third segments are answered with places in the work
        // folder.
        a.paths << w.path() + "/f.bin.002" << w.path() + "/f.bin.003";
        // 200000-byte segments: the first fits, the second finds too little room left.
        QCOMPARE(runEngine(split({f}, small.path(), 200000), a), 1);
        QCOMPARE(listTree(small.path()), QStringList{"f.bin.001=200000"});
        QVERIFY(a.asked.filter(QStringLiteral("split path")).size() >= 1);
        // The three segments, wherever they landed, join into the original 600000 bytes.
        QCOMPARE(readAll(small.path() + "/f.bin.001") + readAll(w.path() + "/f.bin.002") + readAll(w.path() + "/f.bin.003"),
                 pattern(600000));

        // Merging onto the small disk: no room for the whole, nothing left behind.
        writeFile(small.path() + "/keep", "old");
        Answers m;
        m.overwrite = YesNoAll::Yes;
        SplitMergeRequest r = merge({w.path() + "/f.bin.002"}, small.path());
        // The merge target on the small disk is "keep", an existing 3-byte file.
        r.renameTo = QStringLiteral("keep");
        // Moves .001 beside .002 and .003 so the whole series sits in the work folder. Its 600000
        // bytes cannot fit on the small disk.
        writeFile(w.path() + "/f.bin.001", readAll(small.path() + "/f.bin.001"));
        QVERIFY(::unlink(QByteArray(small.path() + "/f.bin.001").constData()) == 0);
        QCOMPARE(runEngine(r, m), 0);
        QCOMPARE(readAll(small.path() + "/keep"), QByteArray("old"));
        QCOMPARE(listTree(small.path()), QStringList{"keep=3"});
        // The single error reported is ENOSPC, and "keep" still holds "old".
        QCOMPARE(m.errors, QList<int>{ENOSPC});

        // A write that meets a full disk half way: the partial segment goes and the prompt
        // offers another place for it.
        WorkDir w2;
        const QByteArray g = w2.path() + "/g.bin";
        writeFile(g, pattern(30000));
        QVERIFY(::mkdir(QByteArray(w2.path() + "/elsewhere").constData(), 0755) == 0);
        FaultHook hook;
        // The write of g.bin.002 fails with ENOSPC at offset 5000, halfway through the 10000-byte
        // segment.
        hook.rules << FaultHook::Rule{IoCall::Write, g + ".002", 5000, ENOSPC};
        Answers p;
        p.paths << w2.path() + "/elsewhere/g.bin.002";
        // The prompt is answered with "elsewhere". .003 follows there too, and the partial .002 is
        // gone.
        QCOMPARE(runEngine(split({g}, QByteArray(), 10000), p, {&hook}), 1);
        QCOMPARE(listTree(w2.path()), (QStringList{"elsewhere/", "elsewhere/g.bin.002=10000", "elsewhere/g.bin.003=10000",
                                                   "g.bin=30000", "g.bin.001=10000"}));
        // A full disk leads to the path prompt, not to a reported error.
        QCOMPARE(p.errors, QList<int>());
    }

    // The free-space check happens before writing: a too-small disk asks for another place, and
    // the typed path is checked like any target (an existing file is asked about, the source refused).
    void pathPromptChecksTheTypedPath()
    {
        // 64 KiB cannot hold even one 150000-byte segment, so the prompt comes before anything is
        // written.
        Tmpfs small(64 * 1024);
        if (!small.ok())
            QSKIP("mounting a tmpfs is not possible here (needs root)");
        WorkDir w;
        const QByteArray f = w.path() + "/f.bin";
        writeFile(f, pattern(300000));
        writeFile(w.path() + "/other", "keep me");
        Answers a;
        a.overwrite = YesNoAll::No;
        // The typed path is an existing file. The overwrite question is answered No, the file
        // keeps its contents, and no path answers remain.
        a.paths << w.path() + "/other";
        QCOMPARE(runEngine(split({f}, small.path(), 150000), a), 1);
        QCOMPARE(readAll(w.path() + "/other"), QByteArray("keep me"));
        QVERIFY(a.asked.contains(QStringLiteral("overwrite ") + QFile::decodeName(w.path() + "/other")));

        Answers b;
        // Typing the source's own path is refused with kErrIsSource, and the source is unchanged.
        b.paths << f;
        QCOMPARE(runEngine(split({f}, small.path(), 150000), b), 1);
        QCOMPARE(b.errors, QList<int>{kErrIsSource});
        QCOMPARE(readAll(f), pattern(300000));
    }

    // One run never overwrites its own output, and only files are split.
    void ownOutputAndNonFiles()
    {
        WorkDir w;
        QVERIFY(::mkdir(QByteArray(w.path() + "/a").constData(), 0755) == 0);
        QVERIFY(::mkdir(QByteArray(w.path() + "/b").constData(), 0755) == 0);
        QVERIFY(::mkdir(QByteArray(w.path() + "/dir").constData(), 0755) == 0);
        QVERIFY(::mkdir(QByteArray(w.path() + "/out").constData(), 0755) == 0);
        writeFile(w.path() + "/a/x.bin", pattern(30, 'a'));
        writeFile(w.path() + "/b/x.bin", pattern(30, 'b'));
        Answers a;
        a.overwrite = YesNoAll::YesToAll;
        // Both x.bin files would produce out/x.bin.001 and .002. The folder gives kErrNotAFile,
        // and b's segments would overwrite a's output, giving kErrOwnOutput even under YesToAll.
        SplitMergeRequest r = split({w.path() + "/a/x.bin", w.path() + "/dir", w.path() + "/b/x.bin"}, w.path() + "/out", 20);
        r.deleteSources = true;
        QCOMPARE(runEngine(r, a), 1);
        QCOMPARE(a.errors, (QList<int>{kErrNotAFile, kErrOwnOutput}));
        // 30 bytes in 20-byte segments: .001 has 20 bytes and .002 has 10, all from a.
        QCOMPARE(readAll(w.path() + "/out/x.bin.001") + readAll(w.path() + "/out/x.bin.002"), pattern(30, 'a'));
        QVERIFY(exists(w.path() + "/dir"));
        QVERIFY(exists(w.path() + "/b/x.bin"));
        // Only the source that was fully split is deleted; the folder and b/x.bin stay.
        QVERIFY(!exists(w.path() + "/a/x.bin"));
    }

    // Yes to All: an older, longer series loses its extra segments, which would otherwise be merged.
    void staleSegmentsUnderYesToAll()
    {
        WorkDir w;
        const QByteArray f = w.path() + "/f";
        writeFile(f, pattern(25));
        // Writes an older series of four segments.
        for (int i = 1; i <= 4; ++i)
            writeFile(f + SegmentSuffix(i), "stale");
        Answers a;
        a.overwrite = YesNoAll::YesToAll;
        QCOMPARE(runEngine(split({f}, QByteArray(), 10), a), 1);
        // 25 bytes in 10-byte segments makes three. The stale .004 is removed, so the series ends
        // at .003.
        QCOMPARE(listTree(w.path()), (QStringList{"f=25", "f.001=10", "f.002=10", "f.003=5"}));
        // YesToAll means a single question for the whole run.
        QCOMPARE(a.asked.size(), 1);
    }
};

KORV_TEST_GUILESS_MAIN(TestSplitMerge)
#include "test_splitmerge.moc"
