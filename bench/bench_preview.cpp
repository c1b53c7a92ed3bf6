/*
 * Benchmarks image preview. It times a bare scaled decode of one JPEG against the real preview
 * window (DlgImgView) painting the same picture, and then the step to a neighbour the window has
 * already decoded ahead. It also makes photo-like test JPEGs, with an Exif orientation segment in
 * every third one. BenchPanel stands in for a file panel: it serves two paths to the window and,
 * on a step, makes the window show the new one at once. Each measurement runs RUNS times, the two
 * tools taking turns, and the medians are printed.
 */
#include "bench_preview.h"
#include "bench_app.h"

#include "imageview/dlgimgview.h"
#include "imageview/imgviewpanel.h"
#include "mainframe/commands.h"
#include "settings/frameopts.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

using namespace korv;

namespace {

// Sorts its own copy and takes the upper middle. For {4, 1, 3, 2} it returns 3, and for an empty
// list it returns 0, so a loop that never ran prints zeros instead of failing.
qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Two copies of the picture side by side, the way a folder of photos is stepped through.
class BenchPanel : public ImgViewPanel
{
public:
    BenchPanel(QStringList items, DlgImgView &view) : m_items(std::move(items)), m_view(view) {}
    QString FocusedPath() const override { return m_items.value(m_focus); }
    int SelectedCount() const override { return 1; }
    bool CanSelectNextItem(bool forward) const override
    {
        const int next = m_focus + (forward ? 1 : -1);
        return next >= 0 && next < m_items.size();
    }
    QString NextItemPath(bool forward) const override
    {
        // Returns an empty path at either end of the list, so the window has nothing to decode
        // ahead past the last item.
        return CanSelectNextItem(forward) ? m_items[m_focus + (forward ? 1 : -1)] : QString();
    }
    bool SelectNextItem(bool forward) override
    {
        if (!CanSelectNextItem(forward))
            return false;
        m_focus += forward ? 1 : -1;
        // Show is called here, inside the step, rather than left for later events; otherwise the
        // timer around RunCommand would stop before the picture changes.
        m_view.Show(FocusedPath(), 1); // at once, so that the step is timed whole
        return true;
    }
    bool SelectFirstItem() override { return false; }
    bool SelectLastItem() override { return false; }
    bool ShowObject(const QString &) override { return false; }
    void PostDelete() override {}
    void SetFocus(int focus) { m_focus = focus; }

private:
    QStringList m_items;
    DlgImgView &m_view;
    int m_focus = 0;
};

// A JPEG that compresses like a photo: smooth light with fine grain and a few edges.
QImage photoLike(int w, int h, quint32 seed)
{
    // The painter draws straight into this buffer, and the grain loop then edits its scan lines in
    // place, which is why the format is RGB32: each pixel is one QRgb.
    QImage img(w, h, QImage::Format_RGB32);
    // The same seed always gives the same image, so two runs of mkjpegs make identical files.
    QRandomGenerator rng(seed);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor::fromHsv(int(rng.bounded(360)), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(int(rng.bounded(360)), 160, 90));
    p.fillRect(img.rect(), sky);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv(int(rng.bounded(360)), int(rng.bounded(255)), int(rng.bounded(255)), 160));
        p.setPen(Qt::NoPen);
        // Ellipse radii are at least 10 pixels and at most about a sixth of the side plus 10,
        // giving a few large soft edges.
        p.drawEllipse(QPointF(rng.bounded(w), rng.bounded(h)), rng.bounded(w / 6) + 10, rng.bounded(h / 6) + 10);
    }
    p.end();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The noise is in -8..8 and is added equally to all three channels, then clamped; a
            // pixel of red 250 with n = 8 stays at 255.
            const int n = int(rng.bounded(17)) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255), std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img;
}

// An Exif segment with Orientation `tag` put right after SOI.
QByteArray withOrientation(const QByteArray &jpeg, int tag)
{
    QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    tiff += char(tag);
    tiff += QByteArray("\0\0\0\0\0\0\0", 7); // the rest of the value, and no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The JPEG segment length is big-endian and counts its own two bytes along with the body, but
    // not the FF E1 marker.
    const quint16 length = qToBigEndian<quint16>(quint16(body.size() + 2));
    segment += QByteArray(reinterpret_cast<const char *>(&length), 2) + body;
    // The first two bytes are the SOI marker, so the new segment goes directly behind it and the
    // rest of the file follows unchanged.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

int makeJpegs(int argc, char **argv)
{
    // Arguments are mkjpegs DIR N W H. Non-numeric values parse as 0, so N = 0 writes no files and
    // still reports success.
    if (argc < 6)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const int n = QByteArray(argv[3]).toInt();
    const int w = QByteArray(argv[4]).toInt();
    const int h = QByteArray(argv[5]).toInt();
    QDir().mkpath(dir);
    for (int i = 0; i < n; ++i) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        // Seeds start at 1 for file 0, so each file in the set has different content.
        if (!writer.write(photoLike(w, h, quint32(i + 1))))
            return 1;
        // Every third one stands on its side, as a camera held upright writes it.
        if (i % 3 == 2)
            data = withOrientation(data, 6);
        // Names are zero-padded to four digits (photo0000.jpg, photo0001.jpg), so sorting by name
        // matches the order the files were written.
        QFile f(QStringLiteral("%1/photo%2.jpg").arg(dir).arg(i, 4, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            return 1;
    }
    std::printf("made %d JPEGs of %d x %d in %s\n", n, w, h, argv[2]);
    return 0;
}

int benchPreview(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    // RUNS defaults to 5. A value that is not a number parses as 0, which runs nothing and prints
    // zero medians.
    const int runs = argc > 3 ? QByteArray(argv[3]).toInt() : 5;
    PanelBenchSetup setup(argv);
    // Two more names for the same bytes: the picture and its neighbour, never in the page cache
    // only by luck of the order.
    const QString first = setup.storePath + QStringLiteral("/a.jpg");
    const QString second = setup.storePath + QStringLiteral("/b.jpg");
    // QFile::copy does not overwrite an existing file, so the store under setup.storePath must not
    // already hold a.jpg or b.jpg.
    if (!QFile::copy(file, first) || !QFile::copy(file, second)) {
        std::fprintf(stderr, "cannot copy %s\n", argv[2]);
        return 1;
    }
    FrameOpts frame;
    frame.Reset();
    const QSize area(800, 600);
    QList<qint64> bare, window, step;
    for (int run = 0; run < runs; ++run) {
        // Taking turns: the bare decode first in even runs, the window first in odd ones.
        for (int turn = 0; turn < 2; ++turn) {
            // With run 0 the bare decode goes first (turn 0) and the window second; with run 1 the
            // order flips, so neither tool always benefits from a warm cache.
            if ((run + turn) % 2 == 0) {
                QElapsedTimer t;
                t.start();
                QImageReader reader(first);
                // Orientation is ignored here, so the bare figure is a decode and scale only. It
                // also fits the whole picture into 800x600: a 4000x3000 source decodes at 800x600,
                // a 3000x4000 one at 450x600.
                reader.setAutoTransform(false);
                reader.setScaledSize(reader.size().scaled(area, Qt::KeepAspectRatio));
                const QImage img = reader.read();
                bare.append(t.nsecsElapsed() / 1000);
                if (img.isNull())
                    return 1;
                continue;
            }
            // A fresh window is made in each run, so no cached decode survives from the previous
            // run.
            auto *view = new DlgImgView(frame);
            // The widget found by that object name is the window's picture area. Its size is fixed
            // to the bare decode's box before showing, so both paths scale to the same target.
            view->findChild<QWidget *>(QStringLiteral("1266"))->setFixedSize(area);
            view->show();
            view->layout()->activate();
            // Layout and show events are handled before the timer starts, so their cost is not
            // counted as decode time.
            QCoreApplication::processEvents();
            BenchPanel panel({first, second}, *view);
            view->SetPanel(&panel);
            QWidget *areaWidget = view->findChild<QWidget *>(QStringLiteral("1266"));
            QElapsedTimer t;
            t.start();
            view->Show(first, 1);
            // repaint paints synchronously, so the elapsed time covers decode and first paint, not
            // just queuing.
            areaWidget->repaint();
            window.append(t.nsecsElapsed() / 1000);
            if (!view->ImageShown())
                return 1;
            // The neighbour decoded ahead, then the step to it.
            QThreadPool::globalInstance()->waitForDone();
            t.restart();
            view->RunCommand(cmd::IVNext);
            areaWidget->repaint();
            step.append(t.nsecsElapsed() / 1000);
            // The step must land on b.jpg; if the command did not move, the figure would be
            // meaningless and the bench fails.
            if (view->CurrentFile() != second)
                return 1;
            delete view;
        }
    }
    // The ratio divides by at least 1 µs, so a zero bare median cannot divide by zero.
    std::printf("preview %s: bare decode at 800x600 %lld us, window to first paint %lld us (%.2fx), "
                "step to a neighbour decoded ahead %lld us (median of %d)\n",
                argv[2], median(bare), median(window), double(median(window)) / double(std::max<qint64>(1, median(bare))),
                median(step), runs);
    return 0;
}
