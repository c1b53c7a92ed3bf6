/*
 * Benchmarks tabs on the real panel under the offscreen platform. The first part opens DIR1 and a
 * second tab on DIR2, each with a file near the end of its listing focused, then times switching
 * between the tabs until the list shows that file focused, against `ls -l` of the same folder. The
 * second part measures resident memory with one tab, then with ten tabs on folders of 1,000 fresh
 * files, after visiting each tab once more. The first panel is destroyed before the second is
 * built, so its memory does not sit under the baseline.
 */
#include "bench_tabs.h"
#include "bench_app.h"
#include "bench_util.h"

#include "companion/regkey.h"
#include "companion/shell/namespace.h"
#include "panel/tabs.h"
#include "panel/viewframe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace korv;

namespace {

// Resident memory of this process in KiB.
qint64 vmRssKiB()
{
    // Linux only: the VmRSS line reads like "VmRSS:    12345 kB". After the 6-character key is cut
    // and the rest trimmed, the first word, 12345, is returned. The result is -1 if the file or
    // the line is missing.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A file near the end of the folder's listing (by name).
QString nearEnd(const QString &dir)
{
    const QStringList files = QDir(dir).entryList(QDir::Files, QDir::Name);
    // Picks the file a fiftieth of the way back from the end: in 1,000 files the index is 979, and
    // with fewer than 50 files it is the last file. Focusing it makes the view scroll far down.
    return files.isEmpty() ? QString() : files.at(files.size() - 1 - files.size() / 50);
}

bool listedWith(ViewFrame &panel, const QString &name)
{
    // Both conditions together: a finished listing with some other focus, or the right focus still
    // mid-listing, both keep waiting.
    return waitFor([&] { return !panel.View().isListing() && panel.View().focusedItemName() == name; });
}

bool makeFiles(const QString &dir, int n)
{
    if (!QDir().mkpath(dir))
        return false;
    for (int i = 0; i < n; ++i) {
        // Names are file00000 up to file00999, with five-digit padding. Without O_TRUNC, an
        // existing file is left as it is.
        const QByteArray name = QFile::encodeName(dir) + "/file" + QByteArray::number(i).rightJustified(5, '0');
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

} // namespace

int benchTabs(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fputs("usage: korvane-bench tabs DIR1 DIR2 [RUNS]\n", stderr);
        return 2;
    }
    PanelBenchSetup setup(argv);
    BenchApp &services = setup.services;

    const QString dirs[2] = {QDir(QString::fromLocal8Bit(argv[2])).absolutePath(),
                             QDir(QString::fromLocal8Bit(argv[3])).absolutePath()};
    // RUNS is at least 1. The loop makes 2 * (RUNS + 1) switches, and the first two are dropped.
    const int runs = argc == 5 ? qMax(1, atoi(argv[4])) : 5;
    QString items[2];
    std::optional<PIDL> pidls[2];
    for (int i = 0; i < 2; ++i) {
        pidls[i] = GetPidlOf(dirs[i]);
        items[i] = nearEnd(dirs[i]);
        if (!pidls[i] || items[i].isEmpty()) {
            std::fprintf(stderr, "not a folder with files: %s\n", qPrintable(dirs[i]));
            return 1;
        }
    }

    QList<qint64> switchMs, lsMs;
    {
        ViewFrame panel(0, services);
        panel.resize(1000, 700);
        // Passing the item makes the panel focus it on startup, so listedWith can wait for that
        // exact name.
        panel.SetStartupFolder(dirs[0], items[0]);
        panel.show();
        panel.InitialUpdate();
        TabsPart *tabs = panel.FindPart<TabsPart>();
        if (!tabs || !listedWith(panel, items[0]))
            return 1;
        if (!tabs->DuplicateTab(0) || !panel.BrowseTo(*pidls[1]) || !waitFor([&] { return !panel.View().isListing(); }))
            return 1;
        if (!panel.SelectByName(items[1]))
            return 1;
        // One switch more than asked each way: the first two warm the caches and are not counted.
        for (int round = 0; round < 2 * (runs + 1); ++round) {
            // The target is always the tab not selected now, so rounds alternate 0→1, 1→0.
            const int to = tabs->Selected() == 0 ? 1 : 0;
            // The ls order flips every pair of switches: rounds 0–1 time ls after the switch,
            // rounds 2–3 before it, and so on, so each direction gets both orders.
            const bool lsFirst = (round / 2) % 2 == 1;
            qint64 ls = lsFirst ? timeLs(dirs[to]) : 0;
            QElapsedTimer t;
            t.start();
            // Success is judged by the list showing the other tab's folder with its saved item
            // focused. Focus surviving the switch is part of what is timed.
            if (!panel.OnCommand(32878) || !listedWith(panel, items[to]))
                return 1;
            const qint64 ms = t.elapsed();
            if (!lsFirst)
                ls = timeLs(dirs[to]);
            if (round < 2)
                continue;
            switchMs << ms;
            lsMs << ls;
            std::printf("switch to tab %d: panel %lld ms, ls -l %lld ms\n", to, static_cast<long long>(ms),
                        static_cast<long long>(ls));
        }
        const qint64 sm = median(switchMs);
        const qint64 lm = median(lsMs);
        std::printf("%d items, median of %lld switches: %lld ms until listed with the item focused, "
                    "ls -l %lld ms (%.2f x)\n",
                    panel.ItemCount(), static_cast<long long>(switchMs.size()), static_cast<long long>(sm),
                    static_cast<long long>(lm), lm > 0 ? double(sm) / double(lm) : 0.0);
    }

    // Memory: ten tabs on folders of 1,000 files.
    QTemporaryDir data;
    // Each of the ten folders is made fresh under a temporary directory, which is removed when
    // `data` goes out of scope.
    QStringList small;
    for (int i = 0; i < 10; ++i) {
        small << data.filePath(QStringLiteral("t%1").arg(i));
        if (!makeFiles(small.last(), 1000))
            return 1;
    }
    ViewFrame panel(1, services);
    panel.resize(1000, 700);
    panel.SetStartupFolder(small.first(), {});
    panel.show();
    panel.InitialUpdate();
    TabsPart *tabs = panel.FindPart<TabsPart>();
    if (!tabs || !waitFor([&] { return !panel.View().isListing(); }))
        return 1;
    // Baseline after the first tab's listing has finished, so the ten-tab figure compares two
    // settled states.
    const qint64 one = vmRssKiB();
    for (int i = 1; i < 10; ++i) {
        const std::optional<PIDL> p = GetPidlOf(small.at(i));
        // Each new tab duplicates the currently selected tab and then browses it to the next
        // folder, so every tab ends up on its own folder.
        if (!p || !tabs->DuplicateTab(tabs->Selected()) || !panel.BrowseTo(*p)
            || !waitFor([&] { return !panel.View().isListing(); }))
            return 1;
    }
    // Every tab visited once more, as a user switching through them would.
    for (int i = 0; i < 10; ++i) {
        if (!panel.OnCommand(32878) || !waitFor([&] { return !panel.View().isListing(); }))
            return 1;
    }
    const qint64 ten = vmRssKiB();
    std::printf("%d tabs on 1,000-file folders: VmRSS %lld KiB with one tab, %lld KiB with ten, growth %.1f MiB\n",
                tabs->Count(), static_cast<long long>(one), static_cast<long long>(ten), double(ten - one) / 1024.0);
    return 0;
}
