/*
 * Times a bare folder view listing one folder offscreen until it signals that the listing is
 * complete. It then prints the item count, the elapsed time and the peak memory compared with the
 * memory of the empty view.
 */
#include "bench_list.h"

#include "companion/folderview/folderview.h"
#include "companion/shell/namespace.h"
#include "companion/shell/shellfolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>

using namespace korv;

namespace {

// Kilobytes of a /proc/self/status line ("VmRSS:", "VmHWM:").
long statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    }
    return 0;
}

} // namespace

int benchList(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: korvane-bench list DIR\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    const QString dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    const std::optional<PIDL> pidl = GetPidlOf(dir);
    if (!pidl) {
        std::fprintf(stderr, "not a folder: %s\n", argv[2]);
        return 1;
    }

    FolderView view;
    view.resize(1000, 700);
    view.setViewMode(FolderView::Details);
    view.show();
    QApplication::processEvents();
    // Taken after the empty view has been shown, so the printed growth is due to the listing.
    const long emptyKb = statusKb("VmRSS:");

    QElapsedTimer timer;
    QString error;
    bool complete = false;
    // Completion of the listing ends the event loop.
    QObject::connect(&view, &FolderView::listingComplete, &app, [&] {
        complete = true;
        app.quit();
    });
    timer.start();
    const ShellFolderPtr folder = iShellFolder::BindToAbs(*pidl, &error);
    if (!folder || !view.bind(folder, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // If the listing completed during bind, complete is already set and exec is skipped.
    if (!complete)
        app.exec();
    const qint64 ms = timer.elapsed();
    // Let the view lay the rows out and paint once, as a user would see them.
    view.repaint();
    QApplication::processEvents();

    // VmHWM is the peak resident size over the whole process, so the growth printed is that peak
    // minus the empty view's RSS.
    const long peakKb = statusKb("VmHWM:");
    std::printf("listed %d items in %lld ms, peak RSS %ld MiB (+%ld MiB above the empty view)\n", view.itemCount(),
                static_cast<long long>(ms), peakKb / 1024, (peakKb - emptyKb) / 1024);
    return view.itemCount() >= 0 ? 0 : 1;
}
