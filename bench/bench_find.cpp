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
#include <sys/stat.h>
#include <unistd.h>

using namespace korv;

namespace {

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

struct OurRun
{
    qint64 ms = 0;
    qint64 longestGapMs = 0;
    QSet<QByteArray> files;
    int items = 0;
};

OurRun runOurs(BenchFindEnv &env, const QByteArray &dir, const QString &what, bool names, bool ignoreCase)
{
    FIF_DATA data;
    data.folderPath = dir;
    data.limit = FIF_DATA::kMaxLimit;
    data.matchCase = !ignoreCase;
    if (names)
        data.inclMask = what;
    else
        data.findText = what;
    auto *w = new DlgQuickFind(env, data);
    w->show();
    w->FindBox()->setEditText(names ? QString() : what);
    OurRun r;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] { r.longestGapMs = qMax(r.longestGapMs, sinceTick.restart()); });
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    tick.start();
    w->StartOrStop();
    // A million items take longer than the common minute.
    while (w->IsSearching() || env.Ops().Count() != 0) {
        if (clock.elapsed() > 600000)
            break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    r.ms = clock.elapsed();
    r.longestGapMs = qMax(r.longestGapMs, sinceTick.elapsed());
    tick.stop();
    r.items = w->List()->GetItemCount();
    for (int i = 0; i < r.items; ++i)
        if (const QfResult *res = w->Result(i); res && res->kind == QF_FOUND)
            r.files.insert(res->path);
    w->close();
    QCoreApplication::processEvents();
    return r;
}

QSet<QByteArray> runStandard(const QStringList &command, qint64 *ms)
{
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(command.first(), command.mid(1));
    p.waitForFinished(-1);
    const QByteArray out = p.readAllStandardOutput();
    *ms = t.elapsed();
    QSet<QByteArray> files;
    for (const QByteArray &line : out.split('\n'))
        if (!line.isEmpty())
            files.insert(line);
    return files;
}

void writeText(const QByteArray &path, const QByteArray &text)
{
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
    QList<QByteArray> args;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--names") == 0)
            names = true;
        else if (std::strcmp(argv[i], "--ignore-case") == 0)
            ignoreCase = true;
        else
            args << argv[i];
    }
    if (args.size() < 2)
        return 2;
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

    QList<qint64> ours, theirs;
    const qint64 idle = idleGap();
    qint64 longestGap = 0;
    int items = 0;
    bool same = true;
    for (int i = 0; i < runs; ++i) {
        qint64 stdMs = 0;
        QSet<QByteArray> expected;
        OurRun r;
        if (i % 2) {
            expected = runStandard(standard, &stdMs);
            r = runOurs(env, dir, what, names, ignoreCase);
        } else {
            r = runOurs(env, dir, what, names, ignoreCase);
            expected = runStandard(standard, &stdMs);
        }
        if (names) // find lists folders that match too; the finder lists files
            for (auto it = expected.begin(); it != expected.end();)
                it = FolderExists(*it) ? expected.erase(it) : std::next(it);
        if (r.files != expected) {
            same = false;
            std::fprintf(stderr, "run %d: %lld files found, %lld by %s\n", i + 1, static_cast<long long>(r.files.size()),
                         static_cast<long long>(expected.size()), qPrintable(standard.first()));
        }
        ours << r.ms;
        theirs << stdMs;
        longestGap = qMax(longestGap, r.longestGapMs);
        items = r.items;
    }
    std::printf("%s: %lld ms (median of %d), %s: %lld ms, ratio x%.2f; %d items, %s; longest stall %lld ms\n",
                names ? "find --names" : "find", static_cast<long long>(median(ours)), runs,
                qPrintable(standard.mid(0, 2).join(u' ')), static_cast<long long>(median(theirs)),
                median(theirs) > 0 ? double(median(ours)) / double(median(theirs)) : 0.0, items,
                same ? "same files" : "FILES DIFFER", static_cast<long long>(longestGap));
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
        const bool hit = rng.bounded(20) == 0;
        const int hitAt = hit ? int(rng.bounded(size)) : -1;
        while (text.size() < size) {
            text += kWords[rng.bounded(int(std::size(kWords)))];
            text += rng.bounded(12) == 0 ? '\n' : ' ';
            if (hit && text.size() >= hitAt && !text.contains(word))
                text += word + ' ';
        }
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
    for (int f = 0; f * kPerFile < items; ++f)
        writeText(dir + "/f" + QByteArray::number(f) + ".txt", text);
    return 0;
}
