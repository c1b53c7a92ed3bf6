/*
 * Times the finder window and its search engine against grep or find on the same tree, and creates
 * the trees those comparisons use. benchFind alternates which side goes first, compares the sets
 * of files both report, and collects wall time, CPU time and the longest gap of a 10 ms timer on
 * the GUI thread as a measure of stalls. runOurs drives a DlgQuickFind through BenchFindEnv, whose
 * RunningOperations let the wait continue until background work has ended too. runEngine calls
 * QfSearch directly. The make functions write seeded or regular trees: text files with occasional
 * hits, many empty files for name masks, and files dense with hits.
 */
#include "bench_find.h"
#include "bench_app.h"
#include "bench_util.h"

#include "companion/fileop/fileservices.h"
#include "companion/fileop/names.h"
#include "htmlctrl/htmllistctrl.h"
#include "mainframe/runningops.h"
#include "quickfind/dlgquickfind.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include "mainframe/histcombo.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korv;

namespace {

// The environment given to the finder window: the benchmark's options, no frame, and navigation
// ignored. Every operation it starts is kept in m_ops, so runOurs can wait until their count drops
// to zero.
class BenchFindEnv : public QuickFindEnv
{
public:
    explicit BenchFindEnv(AppOpts &opts) : m_opts(opts) {}
    AppOpts &Opts() override { return m_opts; }
    FrameOpts *Frame() override { return nullptr; }
    void StartOperation(std::unique_ptr<RunningOperation> op) override { m_ops.Start(std::move(op)); }
    void Navigate(const QByteArray &, std::optional<AutoFind>) override {}
    RunningOperations &Ops() { return m_ops; }

private:
    AppOpts &m_opts;
    RunningOperations m_ops;
};

// The longest gap of a 10 ms timer while nothing else runs: what the machine's load alone causes.
qint64 idleGap()
{
    QElapsedTimer sinceTick, clock;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = qMax(longest, sinceTick.restart()); });
    sinceTick.start();
    clock.start();
    tick.start();
    waitFor([&] { return clock.elapsed() > 2000; });
    return longest;
}

// CPU time (user and system) of this process's threads, or of its waited-for children.
qint64 cpuMs(int who)
{
    rusage u{};
    ::getrusage(who, &u);
    // Seconds and microseconds become milliseconds: 2 s and 345000 us give 2345 ms.
    const auto ms = [](const timeval &t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

struct OurRun
{
    qint64 ms = 0;
    qint64 cpu = 0;
    qint64 longestGapMs = 0;
    QSet<QByteArray> files;
    int items = 0;
};

// A name search puts the mask in inclMask and leaves findText empty; a content search does the
// reverse. The limit is the largest FIF_DATA allows.
FIF_DATA searchData(const QByteArray &dir, const QString &what, bool names, bool ignoreCase)
{
    FIF_DATA data;
    data.folderPath = dir;
    data.limit = FIF_DATA::kMaxLimit;
    data.matchCase = !ignoreCase;
    if (names)
        data.inclMask = what;
    else
        data.findText = what;
    return data;
}

OurRun runOurs(BenchFindEnv &env, const QByteArray &dir, const QString &what, bool names, bool ignoreCase)
{
    const FIF_DATA data = searchData(dir, what, names, ignoreCase);
    auto *w = new DlgQuickFind(env, data);
    w->show();
    // The find box holds the word for content searches and stays empty for name searches.
    w->FindBox()->setEditText(names ? QString() : what);
    OurRun r;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] { r.longestGapMs = qMax(r.longestGapMs, sinceTick.restart()); });
    // Lets the window show and lay out before the clock starts, so its first paint is not counted
    // as search time.
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    const qint64 cpu = cpuMs(RUSAGE_SELF);
    clock.start();
    sinceTick.start();
    tick.start();
    w->StartOrStop();
    // A million items take longer than the common minute.
    waitFor([&] { return !w->IsSearching() && env.Ops().Count() == 0; }, 600000);
    r.ms = clock.elapsed();
    r.cpu = cpuMs(RUSAGE_SELF) - cpu;
    // The time since the last tick is added too, so a stall lasting until the search ends is not
    // missed.
    r.longestGapMs = qMax(r.longestGapMs, sinceTick.elapsed());
    tick.stop();
    // items counts every row in the list. files keeps only the paths of QF_FOUND rows, which are
    // what is compared with grep or find.
    r.items = w->List()->GetItemCount();
    for (int i = 0; i < r.items; ++i)
        if (const QfResult *res = w->Result(i); res && res->kind == QF_FOUND)
            r.files.insert(res->path);
    w->close();
    QCoreApplication::processEvents();
    return r;
}

// The search alone on this thread, no window: what the engine costs without the list.
OurRun runEngine(const QByteArray &dir, const QString &what, bool names, bool ignoreCase)
{
    const FIF_DATA data = searchData(dir, what, names, ignoreCase);
    // QfSearch runs to the end on this thread; the results are then taken from the shared state
    // chunk by chunk.
    auto state = std::make_shared<QfSearchState>();
    OurRun r;
    QElapsedTimer clock;
    const qint64 cpu = cpuMs(RUSAGE_SELF);
    clock.start();
    QfSearch(data, state).Run();
    r.ms = clock.elapsed();
    r.cpu = cpuMs(RUSAGE_SELF) - cpu;
    for (const std::vector<QfItem> &chunk : state->Take().chunks)
        for (const QfItem &item : chunk) {
            ++r.items;
            if (item.record.kind == QF_FOUND)
                r.files.insert(item.record.path);
        }
    return r;
}

QSet<QByteArray> runStandard(const QStringList &command, qint64 *ms, qint64 *cpu)
{
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    // CPU time of children counts only processes already waited for, so the second reading comes
    // after waitForFinished. stderr is discarded so that error messages stay out of the parsed
    // output.
    const qint64 before = cpuMs(RUSAGE_CHILDREN);
    t.start();
    p.start(command.first(), command.mid(1));
    p.waitForFinished(-1);
    const QByteArray out = p.readAllStandardOutput();
    *ms = t.elapsed();
    *cpu = cpuMs(RUSAGE_CHILDREN) - before;
    QSet<QByteArray> files;
    // Each non-empty output line is one path, compared as raw bytes with the paths the finder
    // reports.
    for (const QByteArray &line : out.split('\n'))
        if (!line.isEmpty())
            files.insert(line);
    return files;
}

void writeText(const QByteArray &path, const QByteArray &text)
{
    // A failed open is silent; a short write is reported with perror.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (::write(fd, text.constData(), size_t(text.size())) != text.size())
            std::perror(path.constData());
        ::close(fd);
    }
}

} // namespace

int benchFind(int argc, char **argv)
{
    bool names = false;
    bool ignoreCase = false;
    bool engine = false;
    QList<QByteArray> args;
    // Flags may appear anywhere. The remaining arguments are DIR, WORD or MASK, and an optional
    // RUNS, in that order.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--names") == 0)
            names = true;
        else if (std::strcmp(argv[i], "--ignore-case") == 0)
            ignoreCase = true;
        else if (std::strcmp(argv[i], "--engine") == 0)
            engine = true;
        else
            args << argv[i];
    }
    if (args.size() < 2)
        return 2;
    // DIR is made absolute so that the finder's paths and those printed by grep or find can match
    // byte for byte.
    QByteArray dir = QFile::encodeName(QDir(QFile::decodeName(args[0])).absolutePath());
    const QString what = QString::fromLocal8Bit(args[1]);
    const int runs = args.size() > 2 ? qMax(1, args[2].toInt()) : 3;

    PanelBenchSetup setup(argv);
    BenchFindEnv env(setup.services.Opts());
    QStringList standard;
    if (names)
        standard = {QStringLiteral("find"), QFile::decodeName(dir), QStringLiteral("-name"), what};
    else
        standard = {QStringLiteral("grep"), ignoreCase ? QStringLiteral("-rli") : QStringLiteral("-rl"), QStringLiteral("--"),
                    what, QFile::decodeName(dir)};

    QList<qint64> ours, theirs, oursCpu, theirsCpu;
    // Measured once before any search, as the baseline the stall figure is judged against.
    const qint64 idle = idleGap();
    qint64 longestGap = 0;
    int items = 0;
    bool same = true;
    for (int i = 0; i < runs; ++i) {
        qint64 stdMs = 0;
        qint64 stdCpu = 0;
        QSet<QByteArray> expected;
        OurRun r;
        const auto runOne = [&] {
            return engine ? runEngine(dir, what, names, ignoreCase) : runOurs(env, dir, what, names, ignoreCase);
        };
        // Even runs start with ours and odd runs with the standard tool, so cache warmth favours
        // neither side.
        if (i % 2) {
            expected = runStandard(standard, &stdMs, &stdCpu);
            r = runOne();
        } else {
            r = runOne();
            expected = runStandard(standard, &stdMs, &stdCpu);
        }
        if (names) // find lists folders that match too; the finder lists files
            for (auto it = expected.begin(); it != expected.end();)
                it = FolderExists(*it) ? expected.erase(it) : std::next(it);
        // One mismatch clears same for the rest of the runs and prints the sizes of both sets; the
        // exit code then becomes 1.
        if (r.files != expected) {
            same = false;
            std::fprintf(stderr, "run %d: %lld files found, %lld by %s\n", i + 1, static_cast<long long>(r.files.size()),
                         static_cast<long long>(expected.size()), qPrintable(standard.first()));
        }
        ours << r.ms;
        theirs << stdMs;
        oursCpu << r.cpu;
        theirsCpu << stdCpu;
        longestGap = qMax(longestGap, r.longestGapMs);
        // items ends up as the count from the last run.
        items = r.items;
    }
    std::printf("%s: %lld ms (median of %d), %s: %lld ms, ratio x%.2f; %d items, %s; longest stall %lld ms\n",
                engine ? (names ? "search alone --names" : "search alone") : (names ? "find --names" : "find"), static_cast<long long>(median(ours)), runs,
                qPrintable(standard.mid(0, 2).join(u' ')), static_cast<long long>(median(theirs)),
                median(theirs) > 0 ? double(median(ours)) / double(median(theirs)) : 0.0, items,
                same ? "same files" : "FILES DIFFER", static_cast<long long>(longestGap));
    std::printf("CPU time (user and system, medians): %lld ms, %s: %lld ms, ratio x%.2f\n",
                static_cast<long long>(median(oursCpu)), qPrintable(standard.first()), static_cast<long long>(median(theirsCpu)),
                median(theirsCpu) > 0 ? double(median(oursCpu)) / double(median(theirsCpu)) : 0.0);
    std::printf("longest gap of the timer alone beforehand (the machine's load): %lld ms\n", static_cast<long long>(idle));
    return same ? 0 : 1;
}

int makeFindTree(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const QByteArray dir(argv[2]);
    const QByteArray word(argv[3]);
    const int files = argc > 4 ? atoi(argv[4]) : 20000;
    const int folders = argc > 5 ? qMax(1, atoi(argv[5])) : 200;
    // The fixed seed gives the same tree for the same arguments.
    QRandomGenerator rng(20261215);
    static const char *const kWords[] = {"alpha", "beta", "gamma", "delta", "über", "straße", "naïve", "café",
                                         "lorem", "ipsum", "dolor", "sit", "amet", "κόσμε", "данные", "file"};
    ::mkdir(dir.constData(), 0755);
    for (int f = 0; f < folders; ++f)
        ::mkdir(QByteArray(dir + "/d" + QByteArray::number(f)).constData(), 0755);
    for (int i = 0; i < files; ++i) {
        // 1 to 8 KiB at 4.4 KiB on average; 88 MiB for 20,000 files.
        const int size = 1024 + int(rng.bounded(7 * 1024 + 1));
        QByteArray text;
        text.reserve(size + 64);
        // About one file in twenty gets the word. It is added once the text reaches a random
        // offset, and the contains check stops this loop from adding it again in the same file.
        const bool hit = rng.bounded(20) == 0;
        const int hitAt = hit ? int(rng.bounded(size)) : -1;
        while (text.size() < size) {
            text += kWords[rng.bounded(int(std::size(kWords)))];
            text += rng.bounded(12) == 0 ? '\n' : ' ';
            if (hit && text.size() >= hitAt && !text.contains(word))
                text += word + ' ';
        }
        // Files go round-robin over the folders: with 200 folders, file 205 lands in d5/f205.txt.
        writeText(dir + "/d" + QByteArray::number(i % folders) + "/f" + QByteArray::number(i) + ".txt", text);
    }
    return 0;
}

int makeNameTree(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const QByteArray dir(argv[2]);
    const int entries = argc > 3 ? atoi(argv[3]) : 200000;
    const int folders = argc > 4 ? qMax(1, atoi(argv[4])) : 2000;
    ::mkdir(dir.constData(), 0755);
    for (int f = 0; f < folders; ++f)
        ::mkdir(QByteArray(dir + "/d" + QByteArray::number(f)).constData(), 0755);
    for (int i = 0; i < entries; ++i)
        writeText(dir + "/d" + QByteArray::number(i % folders) + "/file" + QByteArray::number(i) + (i % 10 ? ".dat" : ".txt"), {});
    return 0;
}

int makeHitTree(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const QByteArray dir(argv[2]);
    const QByteArray word(argv[3]);
    const int items = argc > 4 ? atoi(argv[4]) : 1000000;
    constexpr int kPerFile = 5000;
    ::mkdir(dir.constData(), 0755);
    QByteArray text;
    for (int i = 0; i < kPerFile; ++i)
        text += "line " + QByteArray::number(i) + ' ' + word + '\n';
    // Each file holds 5000 hits and the file count rounds up: 1,000,000 items gives 200 files,
    // while 7,000 gives 2 files and 10,000 hits.
    for (int f = 0; f * kPerFile < items; ++f)
        writeText(dir + "/f" + QByteArray::number(f) + ".txt", text);
    return 0;
}
