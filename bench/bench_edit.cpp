/*
 * Measures the text editor window against plain file reading and writing, and writes large test
 * texts for it. benchEdit opens a copy of the file in the real editor in each run and times three
 * things: a load until painted, 200 typed keys painted one by one, and a save. It times the floor
 * helpers on the same text in alternating order, so neither side always meets warm caches first.
 * The editor's settings live in a temporary folder, and results print as medians with the RSS
 * growth of a load. makeText writes the seeded mixed-script input for those runs.
 */
#include "bench_edit.h"
#include "bench_app.h"

#include "companion/fileop/fileservices.h"
#include "companion/regkey.h"
#include "mainframe/commands.h"
#include "quickedit/dlgquickedit.h"
#include "quickedit/qeditbox.h"
#include "quickedit/quickedit.h"
#include "settings/frameopts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace korv;

namespace {

// A field of /proc/self/status in KiB (VmRSS, VmHWM).
qint64 statusKiB(const char *field)
{
    // The field name includes its colon; one more character is skipped and the first token is
    // read, so "VmRSS:\t  5120 kB" gives 5120. The result is -1 when the file or the field is
    // missing.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    // The copy is sorted, and for an even count the upper of the two middle values is taken: {3,
    // 9, 4, 1} sorts to {1, 3, 4, 9} and gives 4. An empty list gives 0.
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// The floor of loading: the whole file read and decoded into one string.
qint64 floorLoad(const QString &path, QString *out)
{
    QElapsedTimer t;
    t.start();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    *out = QString::fromUtf8(bytes);
    // Microseconds, the unit of every other figure in benchEdit.
    return t.nsecsElapsed() / 1000;
}

// The floor of saving: encoded and written to a new file, synced (as a save that can lose
// nothing must), and read back as a save's load back does.
qint64 floorSave(const QString &text, const QString &path)
{
    QElapsedTimer t;
    t.start();
    const QByteArray bytes = text.toUtf8();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Returns -1 when opening, the full write or the sync fails. The read back is part of the
    // timed figure.
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fdatasync(fd) != 0)
        return -1;
    ::close(fd);
    QString back;
    floorLoad(path, &back);
    return t.nsecsElapsed() / 1000;
}

void sendKey(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

} // namespace

int makeText(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    // The size is given in MiB, so "5" becomes 5 * 1024 * 1024 bytes.
    const qint64 size = QByteArray(argv[3]).toLongLong() * 1024 * 1024;
    const bool oneLine = argc > 4 && qstrcmp(argv[4], "line") == 0;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    static const char *const words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
                                        "Grüße", "Straße", "naïve", "café", "Ελληνικά", "текст", "漢字", "—"};
    // The fixed seed makes mktext write the same bytes for the same arguments.
    QRandomGenerator rng(42);
    QByteArray chunk;
    qint64 written = 0;
    int column = 0;
    while (written < size) {
        chunk.clear();
        // Text is built in chunks of at least 1 MiB. Each word adds its byte length plus one to
        // the column, and a line ends once the column passes a random bound from 60 to 89, unless
        // "line" asked for a single line.
        while (chunk.size() < (1 << 20)) {
            const char *w = words[rng.bounded(int(std::size(words)))];
            chunk += w;
            column += int(qstrlen(w)) + 1;
            if (!oneLine && column > 60 + int(rng.bounded(30))) {
                chunk += '\n';
                column = 0;
            } else {
                chunk += ' ';
            }
        }
        // The last chunk is cut to the bytes still missing, which is where a multibyte word can be
        // split.
        const qint64 n = qMin<qint64>(chunk.size(), size - written);
        if (f.write(chunk.constData(), n) != n)
            return 1;
        written += n;
    }
    // A cut in the middle of a character would make it 8-bit text: end on whole characters.
    f.close();
    QFile fix(path);
    if (fix.open(QIODevice::ReadWrite)) {
        qint64 end = fix.size();
        fix.seek(qMax<qint64>(0, end - 4));
        const QByteArray tail = fix.read(4);
        qsizetype cut = tail.size();
        // Steps back over continuation bytes (10xxxxxx) in the last four bytes. If a lead byte is
        // reached, that lead and its continuations are removed, whether the character was whole or
        // not. A tail ending E6 BC stops at E6 and shrinks the file by 2 bytes; an ASCII last byte
        // leaves the file as it is.
        while (cut > 0 && (quint8(tail[cut - 1]) & 0xC0) == 0x80)
            --cut;
        if (cut > 0 && quint8(tail[cut - 1]) >= 0xC0)
            fix.resize(end - (tail.size() - cut + 1));
    }
    return 0;
}

int benchEdit(int argc, char **argv)
{
    UseQuietOffscreenPlatform();
    QApplication app(argc, argv);
    // argv[2] is the file to edit and must be given. RUNS defaults to 3 and is at least 1.
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? qMax(1, atoi(argv[3])) : 3;
    QTemporaryDir dir;
    // The store path is set before any options are made, so the editor's settings go into the
    // temporary folder.
    RegStore::setFilePath(dir.filePath(QStringLiteral("Korvane.reg")));
    AppOpts opts;
    opts.Reset();
    FrameOpts frame;
    frame.Reset();
    QuickEdit host(opts, frame);
    const qint64 fileKiB = QFileInfo(path).size() / 1024;
    const QString copy = dir.filePath(QStringLiteral("edit.txt"));
    const QString floorCopy = dir.filePath(QStringLiteral("floor.txt"));
    // The editor works on a copy, so the saves never touch the given file.
    if (!QFile::copy(path, copy))
        return 1;

    QList<qint64> floorLoads, ourLoads, floorSaves, ourSaves;
    qint64 rssGrowth = 0;
    QList<qint64> keyTimes;
    for (int run = 0; run < runs; ++run) {
        // Taking turns: the floor goes first in even runs, ours in odd ones.
        QString text;
        const bool floorFirst = run % 2 == 0;
        if (floorFirst)
            floorLoads << floorLoad(copy, &text);
        // Releases the floor's copy of the text, so the RSS taken before opening does not include
        // it.
        text.clear();
        text.squeeze();
        const qint64 rssBefore = statusKiB("VmRSS:");
        QElapsedTimer t;
        t.start();
        DlgQuickEdit *e = host.Open(copy);
        // Opening must give a window holding text; otherwise the benchmark ends with 1.
        if (!e || e->Box()->Text().isEmpty())
            return 1;
        // The forced repaint makes the load time run until the first paint, not just until the
        // buffer is filled.
        e->Box()->viewport()->repaint();
        ourLoads << t.nsecsElapsed() / 1000;
        // Keeps the largest growth over all runs, not a median.
        rssGrowth = qMax(rssGrowth, statusKiB("VmRSS:") - rssBefore);
        if (!floorFirst)
            floorLoads << floorLoad(copy, &text);

        // 200 keys at the end of the text, each painted before the next.
        e->Box()->SetSelection(e->Box()->Buffer().Size(), e->Box()->Buffer().Size());
        e->Box()->EnsureCaretVisible();
        for (int k = 0; k < 200; ++k) {
            const QChar c = QChar(u'a' + k % 26);
            QElapsedTimer kt;
            kt.start();
            sendKey(e->Box(), Qt::Key_A + k % 26, QString(c));
            e->Box()->viewport()->repaint();
            keyTimes << kt.nsecsElapsed() / 1000;
        }

        if (floorFirst)
            floorSaves << floorSave(e->Box()->Text(), floorCopy);
        t.restart();
        e->RunCommand(cmd::QESave);
        e->Box()->viewport()->repaint();
        ourSaves << t.nsecsElapsed() / 1000;
        // A window still marked modified after the save command fails the benchmark with 1.
        if (e->IsModified())
            return 1;
        if (!floorFirst)
            floorSaves << floorSave(e->Box()->Text(), floorCopy);
        e->CloseWithoutPrompt();
        // No event loop runs here, so pending deferred deletions are delivered by hand before the
        // next run takes its RSS baseline.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(floorCopy);
    }
    // Sorted so that last() is the slowest key of all runs; there are runs times 200 keys in all.
    std::sort(keyTimes.begin(), keyTimes.end());
    const qint64 fl = median(floorLoads), ol = median(ourLoads), fs = median(floorSaves), os = median(ourSaves);
    std::printf("file %lld KiB, %d runs (medians)\n", fileKiB, runs);
    std::printf("load until painted: %8lld us, floor %8lld us, x%.2f\n", ol, fl, fl > 0 ? double(ol) / fl : 0.0);
    std::printf("save with load back: %7lld us, floor %8lld us, x%.2f\n", os, fs, fs > 0 ? double(os) / fs : 0.0);
    std::printf("key painted: median %lld us, slowest %lld us (%lld keys)\n", median(keyTimes),
                keyTimes.isEmpty() ? 0 : keyTimes.last(), qint64(keyTimes.size()));
    std::printf("memory after load: +%lld KiB (x%.2f of the file), peak RSS %lld KiB\n", rssGrowth,
                fileKiB > 0 ? double(rssGrowth) / fileKiB : 0.0, statusKiB("VmHWM:"));
    return 0;
}
