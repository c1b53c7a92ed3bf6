/*
 * Makes test folders for the tree benchmark and times the folder bar expanding a root node.
 * makeSubfolders creates DIR and N empty, zero-padded subfolders, and folders that already exist
 * do not count as failures. benchTree shows a real FolderBar. Each round it resets the model's
 * root, expands it and runs the event loop until the model emits listed, then repaints. The ls -l
 * timing is taken before or after that, alternating by round. A 5 ms heartbeat records the longest
 * gap between its ticks as the stall. Round 0 is dropped as warm-up, and medians are printed at
 * the end.
 */
#include "bench_tree.h"
#include "bench_app.h"
#include "bench_util.h"

#include "companion/pidl.h"
#include "panel/folderbar.h"
#include "panel/foldertreemodel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

using namespace korv;

int makeSubfolders(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: korvane-bench mkdirs DIR N\n", stderr);
        return 2;
    }
    const QByteArray dir(argv[2]);
    // atoi yields 0 for a non-numeric N, so only DIR is made; a negative N makes no subfolders
    // either.
    const int n = atoi(argv[3]);
    if (::mkdir(dir.constData(), 0755) != 0 && errno != EEXIST)
        return 1;
    for (int i = 0; i < n; ++i) {
        // Padding to six digits keeps name order equal to number order up to 999999, e.g. i=42
        // gives folder000042.
        const QByteArray name = dir + "/folder" + QByteArray::number(i).rightJustified(6, '0');
        if (::mkdir(name.constData(), 0755) != 0 && errno != EEXIST)
            return 1;
    }
    return 0;
}

int benchTree(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fputs("usage: korvane-bench tree DIR [RUNS]\n", stderr);
        return 2;
    }
    PanelBenchSetup setup(argv);
    const QString dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    // A RUNS below 1 or not a number is raised to 1.
    const int runs = argc == 4 ? qMax(1, atoi(argv[3])) : 5;
    const std::optional<PIDL> target = PIDL::fromPath(dir);
    if (!target) {
        std::fprintf(stderr, "not a folder: %s\n", argv[2]);
        return 1;
    }
    FolderBar bar;
    bar.resize(300, 700);
    bar.show();
    FolderTreeModel &model = bar.Model();
    QTreeView *tree = bar.Tree();

    qint64 longestGap = 0;
    QElapsedTimer beat;
    QTimer heartbeat;
    heartbeat.setInterval(5);
    // Each tick stores the time since the previous one, so with a 5 ms interval a value of 120
    // means the thread was blocked for about 120 ms.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, beat.restart());
    });

    QList<qint64> expand, ls;
    int rows = 0;
    qint64 worstGap = 0;
    // Runs runs+1 rounds, because round 0 only warms the caches and is skipped at the end of the
    // body.
    for (int round = 0; round <= runs; ++round) {
        // Odd rounds time ls before the tree and even rounds after it, so neither tool always
        // profits from a cache the other warmed: round 1 has ls first, round 2 the tree first.
        const bool lsFirst = round % 2 == 1;
        qint64 lsMs = lsFirst ? timeLs(dir) : 0;

        // A fresh, unread root each round, as a folder the user has not opened yet.
        model.setRoot(*target);
        const QModelIndex root = model.rootIndex();
        bool listed = false;
        // The connection is removed each round further down; a leftover one would write into the
        // `listed` of a round whose scope has ended.
        const QMetaObject::Connection done = QObject::connect(&model, &FolderTreeModel::listed, [&] { listed = true; });
        // Reset here so the stall covers only this round's expansion.
        longestGap = 0;
        beat.start();
        heartbeat.start();
        QElapsedTimer t;
        t.start();
        tree->expand(root);
        // Asks for the children directly whenever the model has more to fetch, instead of
        // depending on the view to request them.
        if (model.canFetchMore(root))
            model.fetchMore(root);
        // waitFor gives up after its default 60 s and returns false.
        if (!waitFor([&] { return listed; })) {
            std::fputs("the folder was not listed within a minute\n", stderr);
            return 1;
        }
        // Shown: the view has laid out and painted the new rows.
        tree->viewport()->repaint();
        // The elapsed time includes the forced repaint, so it measures listed and shown.
        const qint64 expandMs = t.elapsed();
        heartbeat.stop();
        QObject::disconnect(done);
        // Counted once the listing is complete; the printed count is that of the last round.
        rows = model.rowCount(model.rootIndex());

        if (!lsFirst)
            lsMs = timeLs(dir);
        if (round == 0)
            continue;
        expand << expandMs;
        ls << lsMs;
        worstGap = std::max(worstGap, longestGap);
        std::printf("run %d: tree %lld ms (longest stall %lld ms), ls -l %lld ms\n", round,
                    static_cast<long long>(expandMs), static_cast<long long>(longestGap), static_cast<long long>(lsMs));
    }
    // With an even count, median takes the upper middle: for 4 runs, index 2 of the sorted list.
    const qint64 lsMedian = median(ls);
    // The ratio is printed as 0.00 when the ls median rounds to 0 ms, which avoids a division by
    // zero.
    std::printf("%d subfolders, median of %d: expanded and shown %lld ms (%.2f x ls -l), ls -l %lld ms, "
                "longest stall %lld ms\n",
                rows, runs, static_cast<long long>(median(expand)),
                lsMedian > 0 ? double(median(expand)) / double(lsMedian) : 0.0, static_cast<long long>(lsMedian),
                static_cast<long long>(worstGap));
    return 0;
}
