/*
 * Benchmarks three file operations. Split and merge run the split/merge engine directly on one
 * file, with answers fixed for an unattended run, and time only the engine's Run call. listtext
 * drives the real panel under the offscreen platform: it lists a folder, builds the List text of
 * every row and saves it, timed against `ls -l` with the two taking turns. The first listtext
 * round is a warm-up and is not counted.
 */
#include "bench_splitlist.h"
#include "bench_app.h"
#include "bench_util.h"

#include "companion/fileop/coreio.h"
#include "companion/fileop/job.h"
#include "companion/regkey.h"
#include "companion/shell/namespace.h"
#include "fileops/listtext.h"
#include "fileops/splitmerge.h"
#include "panel/viewframe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <cstdio>

using namespace korv;

namespace {

// A run without a user: existing targets are replaced, sources kept, failures printed.
class BenchAnswers : public SplitMergeQuestions
{
public:
    // Every overwrite is accepted and every source is kept, so repeated runs into the same folder
    // work without prompts.
    YesNoAll askOverwrite(const QByteArray &) override { return YesNoAll::YesToAll; }
    YesNoAll askDeleteSource(bool, const QByteArray &) override { return YesNoAll::NoToAll; }
    bool askRetry(int, const QByteArray &) override { return false; }
    bool askPath(bool, QByteArray *) override { return false; }
    void cannotDelete(const QByteArray &path) override { std::fprintf(stderr, "cannot delete %s\n", path.constData()); }
    void reportError(const QByteArray &path, int error) override
    {
        std::fprintf(stderr, "%s: %s\n", path.constData(), qPrintable(splitMergeErrorText(error)));
        // Setting this flag makes runEngine fail even when Run itself returns success.
        failed = true;
    }
    bool failed = false;
};

QByteArray absolute(const char *arg)
{
    return QFile::encodeName(QDir(QString::fromLocal8Bit(arg)).absolutePath());
}

int runEngine(bool merge, const QByteArray &source, const QByteArray &dir, quint64 segment)
{
    SplitMergeRequest r;
    r.merge = merge;
    r.sources = {source};
    r.destFolder = dir;
    r.segmentSize = segment;
    BenchAnswers answers;
    CoreIO io;
    FileOpEnv env;
    PolicyQuestions unused;
    // The engine reports through BenchAnswers, so this PolicyQuestions object only satisfies the
    // job's constructor.
    FileOpJob job(merge ? FileOp::Merge : FileOp::Split, 0, env, io, unused, nullptr);
    SplitMerge engine(job, answers);
    FileOpErr error = FileOpErr::None;
    QElapsedTimer t;
    t.start();
    // Only Run is timed; building the request and the engine is not.
    const int ok = engine.Run(r, &error);
    const qint64 ms = t.elapsed();
    if (!ok || answers.failed)
        return 1;
    std::printf("%s %s in %lld ms\n", merge ? "merged" : "split", source.constData(), static_cast<long long>(ms));
    return 0;
}

} // namespace

int benchSplit(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fputs("usage: korvane-bench split FILE DIR [BYTES]\n", stderr);
        return 2;
    }
    // BYTES defaults to 100 MiB (104,857,600). A value that is 0 or not a number also falls back
    // to 100 MiB, so the engine never gets a zero segment size.
    const quint64 segment = argc == 5 ? QByteArray(argv[4]).toULongLong() : 100ull << 20;
    return runEngine(false, absolute(argv[2]), absolute(argv[3]), segment == 0 ? 100ull << 20 : segment);
}

int benchMerge(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: korvane-bench merge FILE.001 DIR\n", stderr);
        return 2;
    }
    // The segment size is passed as 0 for a merge.
    return runEngine(true, absolute(argv[2]), absolute(argv[3]), 0);
}

int benchListText(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fputs("usage: korvane-bench listtext DIR FILE [RUNS]\n", stderr);
        return 2;
    }
    PanelBenchSetup setup(argv);
    BenchApp &services = setup.services;

    const QString dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    const QString file = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();
    // RUNS is at least 1, so the medians always have data. The loop makes RUNS + 1 rounds because
    // round 0 is dropped.
    const int runs = argc == 5 ? qMax(1, atoi(argv[4])) : 5;
    const std::optional<PIDL> target = GetPidlOf(dir);
    if (!target) {
        std::fprintf(stderr, "not a folder: %s\n", argv[2]);
        return 1;
    }
    ViewFrame panel(0, services);
    panel.resize(1000, 700);
    panel.SetStartupFolder(QDir::rootPath(), {});
    panel.show();
    panel.InitialUpdate();
    // The startup listing of the root folder must finish first, or the first BrowseTo would race
    // it.
    if (!waitFor([&] { return !panel.View().isListing(); }))
        return 1;

    ListTextOptions options;
    options.allRows = true;
    QList<qint64> whole, text, ls;
    qint64 bytes = 0;
    int rows = 0;
    for (int round = 0; round <= runs; ++round) {
        const bool lsFirst = round % 2 == 1;
        qint64 lsMs = lsFirst ? timeLs(dir) : 0;
        // The panel moves to the computer root first, so every round lists DIR fresh rather than
        // finding it already shown.
        if (!panel.BrowseTo(PIDL::computer()) || !waitFor([&] { return !panel.View().isListing(); }))
            return 1;
        QElapsedTimer t;
        t.start();
        if (!panel.BrowseTo(*target) || !waitFor([&] { return !panel.View().isListing(); }))
            return 1;
        QElapsedTimer step;
        step.start();
        // The text step starts only after listing is done, so it counts reading the view, building
        // the text and saving, and nothing else.
        const ListTable table = ReadListTable(panel.View(), true);
        const QByteArray out = ListFileBytes(BuildListText(table, options));
        QSaveFile save(file);
        // QSaveFile writes to a temporary file and replaces FILE only on commit, so a failed round
        // leaves the previous FILE intact.
        if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit())
            return 1;
        const qint64 textMs = step.elapsed();
        const qint64 wholeMs = t.elapsed();
        // Rows and bytes are overwritten each round; the summary prints the values from the last
        // round.
        rows = int(table.rows.size());
        bytes = out.size();
        if (!lsFirst)
            lsMs = timeLs(dir);
        // Round 0 warms caches for both the panel and ls and is not recorded.
        if (round == 0)
            continue;
        whole << wholeMs;
        text << textMs;
        ls << lsMs;
        std::printf("run %d: list and save %lld ms (text %lld ms), ls -l %lld ms\n", round,
                    static_cast<long long>(wholeMs), static_cast<long long>(textMs), static_cast<long long>(lsMs));
    }
    const qint64 lsMedian = median(ls);
    std::printf("%d rows, %lld bytes, median of %d: listed and saved %lld ms (%.2f x ls -l), text step %lld ms, "
                "ls -l %lld ms\n",
                rows, static_cast<long long>(bytes), runs, static_cast<long long>(median(whole)),
                lsMedian > 0 ? double(median(whole)) / double(lsMedian) : 0.0, static_cast<long long>(median(text)),
                static_cast<long long>(lsMedian));
    return 0;
}
