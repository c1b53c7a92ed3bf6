/*
 * Measures how long the panel's thread stops answering while another process fills a watched
 * folder with files and then empties it. The child is this same program started with mkfiles or
 * rmfiles. A 10 ms precise timer on the panel's event loop records the gaps between its ticks.
 * Each phase ends a second after the panel shows the expected row count, after a two-minute limit,
 * or when the child fails. Before each round, the same timer runs alone for three seconds to give
 * the idle gap for comparison.
 */
#include "bench_stall.h"
#include "bench_app.h"
#include "bench_util.h"

#include "companion/regkey.h"
#include "companion/shell/namespace.h"
#include "panel/viewframe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace korv;

namespace {

// The tick interval; any gap well above it means the loop was busy elsewhere. Gaps over 100 ms are
// counted separately.
constexpr int kTickMs = 10;
// After the panel shows the final count, stalls may still come (a late reload, a re-sort).
constexpr int kSettleMs = 1000;
// Hard cap on one phase, so a panel that never catches up cannot hang the bench.
constexpr int kPhaseLimitMs = 120000;

struct PhaseResult
{
    qint64 longestGapMs = 0;
    int gapsOver100 = 0;
    qint64 caughtUpMs = -1; // until the panel showed the final count; -1: it never did
    bool childOk = false;
};

// Runs `program` as another process and the event loop beside it, with a 10 ms timer measuring
// the gaps between its ticks, until the panel shows `expected` rows and kSettleMs have passed.
PhaseResult runPhase(ViewFrame &panel, const QStringList &args, int expected)
{
    PhaseResult r;
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 doneAt = -1;
    bool childDone = false;
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(args);
    child.setStandardOutputFile(QProcess::nullDevice());
    // The child's exit code is recorded here, but the loop is left running: the phase must still
    // wait for the panel to catch up.
    QObject::connect(&child, &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
        r.childOk = status == QProcess::NormalExit && code == 0;
        childDone = true;
    });
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // The first tick measures from sinceTick.start(), so even a startup delay counts as a gap.
        const qint64 gap = sinceTick.restart();
        r.longestGapMs = std::max(r.longestGapMs, gap);
        if (gap > 100)
            ++r.gapsOver100;
        const qint64 now = clock.elapsed();
        // Catching up needs all three conditions: the child has finished, the count matches, and
        // no listing is in progress. A count that matches only briefly during a reload therefore
        // does not end the phase.
        if (childDone && doneAt < 0 && panel.ItemCount() == expected && !panel.View().isListing()) {
            doneAt = now;
            // This is measured from the phase start, so it includes the child's own run time, not
            // only the panel's lag after it.
            r.caughtUpMs = now;
        }
        // A child that failed ends the phase at once; caughtUpMs then stays -1, and benchStall
        // reports the failure.
        if ((doneAt >= 0 && now - doneAt >= kSettleMs) || now > kPhaseLimitMs || (childDone && !r.childOk))
            loop.quit();
    });
    clock.start();
    sinceTick.start();
    tick.start();
    child.start();
    loop.exec();
    tick.stop();
    // After a time-out the child may still be running; this waits for it so the next phase does
    // not overlap it.
    child.waitForFinished(-1);
    return r;
}

// The same timer with nothing happening: what the machine's own load costs the thread, the floor
// under the figures of the phases.
qint64 idleGap(int ms)
{
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // Only the longest gap is kept. The loop ends on the first tick at or after `ms`.
        longest = std::max(longest, sinceTick.restart());
        if (clock.elapsed() >= ms)
            loop.quit();
    });
    clock.start();
    sinceTick.start();
    tick.start();
    loop.exec();
    return longest;
}

void print(const char *phase, int files, const PhaseResult &r)
{
    std::printf("  %s %d files: longest stall %lld ms, %d stalls over 100 ms, panel caught up after %lld ms\n",
                phase, files, static_cast<long long>(r.longestGapMs), r.gapsOver100,
                static_cast<long long>(r.caughtUpMs));
}

} // namespace

// Deletes fileNNNNNN with six-digit zero padding (file000000 to file(N-1)), the names mkfiles must
// have used. It stops with 1 at the first name it cannot unlink.
int removeFlatFolder(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: korvane-bench rmfiles DIR N\n", stderr);
        return 2;
    }
    const QByteArray dir(argv[2]);
    const int n = atoi(argv[3]);
    for (int i = 0; i < n; ++i) {
        const QByteArray name = dir + "/file" + QByteArray::number(i).rightJustified(6, '0');
        if (::unlink(name.constData()) != 0)
            return 1;
    }
    return 0;
}

int benchStall(int argc, char **argv)
{
    if (argc < 3 || argc > 5) {
        std::fputs("usage: korvane-bench stall DIR [FILES] [RUNS]\n", stderr);
        return 2;
    }
    PanelBenchSetup setup(argv);
    BenchApp &services = setup.services;

    const QString dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    // FILES defaults to 50,000 and RUNS to 3, each at least 1.
    const int files = argc >= 4 ? qMax(1, atoi(argv[3])) : 50000;
    const int runs = argc == 5 ? qMax(1, atoi(argv[4])) : 3;
    // DIR is created if needed and must be empty, so the panel's row counts equal exactly what the
    // child adds: FILES + 1 after mkfiles and 1 after rmfiles.
    if (!QDir().mkpath(dir) || !QDir(dir).isEmpty()) {
        std::fprintf(stderr, "not an empty folder: %s\n", argv[2]);
        return 1;
    }
    const std::optional<PIDL> target = GetPidlOf(dir);
    if (!target)
        return 1;

    ViewFrame panel(0, services);
    panel.resize(1000, 700);
    // The panel shows DIR from the start, so both phases watch changes rather than a first
    // listing.
    panel.SetStartupFolder(dir, {});
    panel.show();
    panel.InitialUpdate();
    const QString count = QString::number(files);
    QList<qint64> create, remove, idle;
    for (int run = 1; run <= runs; ++run) {
        idle << idleGap(3000);
        // "mkfiles" adds the subfolder "sub", which stays.
        const PhaseResult made = runPhase(panel, {QStringLiteral("mkfiles"), dir, count}, files + 1);
        const PhaseResult gone = runPhase(panel, {QStringLiteral("rmfiles"), dir, count}, 1);
        std::printf("run %d: idle for 3 s, longest gap %lld ms\n", run, static_cast<long long>(idle.last()));
        print("make", files, made);
        print("remove", files, gone);
        if (!made.childOk || !gone.childOk || made.caughtUpMs < 0 || gone.caughtUpMs < 0) {
            std::fputs("the other process failed, or the panel never showed the folder as it is\n", stderr);
            return 1;
        }
        create << made.longestGapMs;
        remove << gone.longestGapMs;
    }
    // Runs only after every round succeeded; an early return leaves "sub" in DIR.
    QDir(dir).rmdir(QStringLiteral("sub"));
    std::printf("median of %d: longest stall while %d files were made %lld ms, while they were removed %lld ms, "
                "idle %lld ms\n",
                runs, files, static_cast<long long>(median(create)), static_cast<long long>(median(remove)),
                static_cast<long long>(median(idle)));
    return 0;
}
