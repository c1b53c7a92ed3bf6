/*
 * Times the folder comparison, the byte comparison of two files and the synchronization planner
 * from the command line. Each turns its path arguments into absolute paths, runs the library call
 * once under a QElapsedTimer and prints the elapsed milliseconds with a count or a verdict. All
 * three use the same exit codes: 2 for wrong usage, 1 when something could not be read or
 * compared, 0 otherwise.
 */
#include "bench_compare.h"

#include "companion/fileop/syncplan.h"
#include "compare/comparewalk.h"
#include "compare/filediff.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>

using namespace korv;

namespace {

// A relative argument is joined to the current folder and trailing slashes are dropped, so "a/"
// given in /home becomes "/home/a". A bare "/" keeps its one slash because the loop stops at size
// 1.
QByteArray absolutePath(const char *arg)
{
    QByteArray p(arg);
    if (!p.startsWith('/'))
        p = QFile::encodeName(QDir::currentPath()) + '/' + p;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}

} // namespace

int benchCompare(int argc, char **argv)
{
    // argv[1] is the subcommand, so options and paths start at index 2.
    int first = 2;
    CompareOptions options;
    options.reportAll = true;
    if (argc > first && std::strcmp(argv[first], "--contents") == 0) {
        options.contents = true;
        ++first;
    }
    if (argc != first + 2) {
        std::fputs("usage: korvane-bench compare [--contents] A B\n", stderr);
        return 2;
    }
    const QByteArray a = absolutePath(argv[first]);
    const QByteArray b = absolutePath(argv[first + 1]);
    const CompareCriteria activeSide{true, true, false, true, true, false, true};
    // The other side adds only what the first did not see: its own unique objects.
    const CompareCriteria passiveSide{true, false, false, false, false, false, false};
    qint64 differences = 0;
    // Both walks feed this one counter, so the printed figure is A's differences plus the objects
    // found only on B's side.
    const CompareReport count = [&](const QByteArray &, const FileEnumEntry &) { ++differences; };
    QElapsedTimer timer;
    timer.start();
    FolderCompare cmp(options);
    cmp.Walk(a, b, activeSide, count);
    cmp.Walk(b, a, passiveSide, count);
    const qint64 ms = timer.elapsed();
    for (const auto &[path, error] : cmp.Unreadable())
        std::fprintf(stderr, "cannot read %s: %s\n", path.constData(), std::strerror(error));
    std::printf("compared%s, %lld differences in %lld ms\n", options.contents ? " contents" : "",
                static_cast<long long>(differences), static_cast<long long>(ms));
    // Any path that either walk could not read is listed on stderr and makes the exit code 1, even
    // though the count is still printed.
    return cmp.Unreadable().isEmpty() ? 0 : 1;
}

int benchDiff(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: korvane-bench diff F1 F2\n", stderr);
        return 2;
    }
    QString report;
    FileDiffEnv env;
    env.append = [&](const QString &piece) { report += piece; };
    int failed = 0;
    // showError only records the code. The text of a failure arrives through append into report,
    // which is printed only when the outcome is Error.
    env.showError = [&](int error) { failed = error; };
    QElapsedTimer timer;
    timer.start();
    const FileDiffOutcome outcome = FindFileDifferences(QFile::decodeName(absolutePath(argv[2])),
                                                        QFile::decodeName(absolutePath(argv[3])), env);
    const qint64 ms = timer.elapsed();
    // Any outcome other than NoDifference or Different is printed as "error".
    const char *verdict = outcome == FileDiffOutcome::NoDifference ? "no difference"
                        : outcome == FileDiffOutcome::Different    ? "different"
                                                                   : "error";
    std::printf("compared: %s in %lld ms\n", verdict, static_cast<long long>(ms));
    if (outcome == FileDiffOutcome::Error)
        std::fprintf(stderr, "%s\n", qPrintable(report));
    return outcome == FileDiffOutcome::Error ? 1 : 0;
}

int benchSyncPlan(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: korvane-bench syncplan SOURCE DEST\n", stderr);
        return 2;
    }
    const QByteArray source = absolutePath(argv[2]);
    const QByteArray dest = absolutePath(argv[3]);
    QElapsedTimer timer;
    timer.start();
    // The timer starts before the options are built, so reading SOURCE's top level to fill the
    // selection is part of the figure.
    SyncOptions o;
    o.restoreOlder = true;
    o.updateEqualTimeSizeDiffers = true;
    o.deleteUnselectedOrphans = true;
    FileEnum top;
    top.Read(source);
    // Every top-level name of SOURCE is selected. Together with the three options turned on, this
    // makes the plan as large as these options allow.
    for (const FileEnumEntry &e : top.entries())
        o.selection.append(e.name);
    const SyncPlan plan = PlanSync(source, dest, o);
    const qint64 ms = timer.elapsed();
    std::printf("planned %lld steps in %lld ms\n", static_cast<long long>(plan.items.size()), static_cast<long long>(ms));
    // The step count is plan.items.size(). Anything unreadable during planning gives exit code 1.
    return plan.unreadable.isEmpty() ? 0 : 1;
}
