/*
 * Times the file panel browsing into a folder and coming back out of its first subfolder, compared
 * with ls -l on the same folder, and creates flat folders of empty files for that. benchPanel
 * builds a real ViewFrame offscreen on PanelBenchSetup and starts it at the root folder. In each
 * round it first goes to the computer node, so the next BrowseTo lists the folder anew. Round zero
 * warms the caches and is dropped, and the later rounds alternate whether ls runs before or after
 * the panel.
 */
#include "bench_panel.h"
#include "bench_app.h"
#include "bench_util.h"

#include "companion/pidl.h"
#include "companion/regkey.h"
#include "companion/shell/namespace.h"
#include "panel/viewframe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korv;

namespace {

// The first subfolder of `dir` by name, empty when it has none.
QString firstSubfolder(const QString &dir)
{
    // Sorted by name, so the choice does not depend on the order the file system lists entries in.
    const QStringList subs = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return subs.isEmpty() ? QString() : subs.first();
}

} // namespace

int makeFlatFolder(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: korvane-bench mkfiles DIR N\n", stderr);
        return 2;
    }
    const QByteArray dir(argv[2]);
    const int n = atoi(argv[3]);
    // An existing folder is accepted, so mkfiles can be rerun over the same DIR.
    if (::mkdir(dir.constData(), 0755) != 0 && errno != EEXIST)
        return 1;
    if (::mkdir(QByteArray(dir + "/sub").constData(), 0755) != 0 && errno != EEXIST)
        return 1;
    for (int i = 0; i < n; ++i) {
        // Six digits make name order equal number order: 7 becomes file000007.
        const QByteArray name = dir + "/file" + QByteArray::number(i).rightJustified(6, '0');
        // Without O_TRUNC an existing file is left as it is; each new one is empty.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return 1;
        ::close(fd);
    }
    return 0;
}

int benchPanel(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fputs("usage: korvane-bench panel DIR [RUNS]\n", stderr);
        return 2;
    }
    PanelBenchSetup setup(argv);
    BenchApp &services = setup.services;

    const QString dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    const int runs = argc == 4 ? qMax(1, atoi(argv[3])) : 5;
    const std::optional<PIDL> target = GetPidlOf(dir);
    const QString sub = firstSubfolder(dir);
    // With no subfolder, the focus timing is skipped and only browsing is measured.
    const std::optional<PIDL> subPidl = sub.isEmpty() ? std::nullopt : GetPidlOf(dir + QLatin1Char('/') + sub);
    if (!target) {
        std::fprintf(stderr, "not a folder: %s\n", argv[2]);
        return 1;
    }
    // Somewhere small to leave DIR for between runs.
    const PIDL elsewhere = PIDL::computer();

    ViewFrame panel(0, services);
    panel.resize(1000, 700);
    panel.SetStartupFolder(QDir::rootPath(), {});
    panel.show();
    panel.InitialUpdate();
    // The startup listing must finish before the first round; a failed wait ends the benchmark
    // with 1.
    if (!waitFor([&] { return !panel.View().isListing(); }))
        return 1;

    QList<qint64> browse, focus, ls;
    int items = 0;
    // One round more than asked: the first warms the caches for both tools and is not counted.
    for (int round = 0; round <= runs; ++round) {
        // Odd rounds time ls before the panel, even rounds after it.
        const bool lsFirst = round % 2 == 1;
        qint64 lsMs = lsFirst ? timeLs(dir) : 0;

        if (!panel.BrowseTo(elsewhere) || !waitFor([&] { return !panel.View().isListing(); }))
            return 1;
        QElapsedTimer t;
        t.start();
        if (!panel.BrowseTo(*target) || !waitFor([&] { return !panel.View().isListing(); }))
            return 1;
        const qint64 browseMs = t.elapsed();
        items = panel.ItemCount();

        qint64 focusMs = -1;
        if (subPidl) {
            if (!panel.BrowseTo(*subPidl) || !waitFor([&] { return !panel.View().isListing(); }))
                return 1;
            t.restart();
            // Timing stops when the subfolder just left is the focused item, even if the parent is
            // still being listed. The wait after it lets that listing finish before the next
            // round.
            if (!panel.GoToParent() || !waitFor([&] { return panel.View().focusedItemName() == sub; }))
                return 1;
            focusMs = t.elapsed();
            if (!waitFor([&] { return !panel.View().isListing(); }))
                return 1;
        }
        if (!lsFirst)
            lsMs = timeLs(dir);
        if (round == 0)
            continue;
        browse << browseMs;
        ls << lsMs;
        if (focusMs >= 0)
            focus << focusMs;
        // focusMs prints as -1 when DIR has no subfolder.
        std::printf("run %d: panel %lld ms, back with focus %lld ms, ls -l %lld ms\n", round,
                    static_cast<long long>(browseMs), static_cast<long long>(focusMs), static_cast<long long>(lsMs));
    }
    const qint64 lsMedian = median(ls);
    // Ratios come out as 0 when the ls median is 0.
    auto ratio = [&](qint64 ms) { return lsMedian > 0 ? double(ms) / double(lsMedian) : 0.0; };
    std::printf("%d items, median of %d: BrowseTo until listed %lld ms (%.2f x ls -l)", items, runs,
                static_cast<long long>(median(browse)), ratio(median(browse)));
    if (!focus.isEmpty())
        std::printf(", back with \"%s\" focused %lld ms (%.2f x ls -l)", qPrintable(sub),
                    static_cast<long long>(median(focus)), ratio(median(focus)));
    std::printf(", ls -l %lld ms\n", static_cast<long long>(lsMedian));
    return 0;
}
