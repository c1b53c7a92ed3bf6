// The image preview window in the states worth looking at, each saved as a PNG of the window:
// a picture with its panes, full screen with the on-screen controls, a damaged file, the options.
//
//   korvane-imageview-demo OUTDIR PICTURE DAMAGED

#include "bench_app.h"

#include "imageview/dlgimgpvopts.h"
#include "imageview/dlgimgview.h"
#include "imageview/imgviewpanel.h"
#include "mainframe/commands.h"
#include "settings/frameopts.h"

#include <QApplication>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace korv;

namespace {

// A panel over a fixed list. The first item is the focused one, and the second is the next item
// only going forward. Going backward gives an empty path, and every select or show call reports
// failure.
class OnePanel : public ImgViewPanel
{
public:
    explicit OnePanel(QStringList items) : m_items(std::move(items)) {}
    QString FocusedPath() const override { return m_items.value(0); }
    int SelectedCount() const override { return 1; }
    // A next item exists only going forward and only when the list holds at least two paths.
    bool CanSelectNextItem(bool forward) const override { return forward && m_items.size() > 1; }
    QString NextItemPath(bool forward) const override { return forward ? m_items.value(1) : QString(); }
    bool SelectNextItem(bool) override { return false; }
    bool SelectFirstItem() override { return false; }
    bool SelectLastItem() override { return false; }
    bool ShowObject(const QString &) override { return false; }
    void PostDelete() override {}

private:
    QStringList m_items;
};

// Runs a local event loop for ms milliseconds so pending layout and paint events are handled.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits 300 ms, then grabs the widget alone rather than the screen, and prints whether the PNG was
// written.
bool save(QWidget *w, const QString &path)
{
    settle(300);
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Arguments after the third are ignored.
    if (argc < 4) {
        std::fputs("usage: korvane-imageview-demo OUTDIR PICTURE DAMAGED\n", stderr);
        return 2;
    }
    // Only the program name is handed to Qt, so the paths are never parsed as Qt options.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QTemporaryDir store;
    RegStore::setFilePath(store.filePath(QStringLiteral("Korvane.reg")));
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString picture = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString damaged = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
    FrameOpts frame;
    frame.Reset();
    OnePanel panel({picture, damaged});

    auto *view = new DlgImgView(frame);
    view->SetRotationMemory(RotationMemory(store.filePath(QStringLiteral("rot.ini"))));
    view->SetSaver([](const QString &, int, Turn, int) { return QString(); });
    view->SetPanel(&panel);
    view->Start();
    view->resize(900, 700);
    settle(200);
    view->Show(picture, 1);
    // ok accumulates as save(...) && ok. Because save is evaluated first, every screenshot is
    // still attempted, and any failure ends in exit code 1.
    bool ok = save(view, out + QStringLiteral("/imageview-window.png"));

    view->RunCommand(cmd::IVFullScreen);
    settle(300);
    // The area is found by its object name; the mouse move below is sent to it.
    QWidget *area = view->findChild<QWidget *>(QStringLiteral("1266"));
    const QPoint at = area->rect().center() + QPoint(40, 40);
    // A mouse move 40 px right and down of the area's centre, for the full-screen screenshot with
    // the on-screen controls.
    QMouseEvent move(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &move);
    ok = save(view, out + QStringLiteral("/imageview-fullscreen.png")) && ok;
    view->RunCommand(cmd::IVFullScreen);
    settle(200);

    view->Show(damaged, 1);
    ok = save(view, out + QStringLiteral("/imageview-damaged.png")) && ok;

    DlgImgPvOpts options(frame);
    options.show();
    ok = save(&options, out + QStringLiteral("/imageview-options.png")) && ok;
    // The view is deleted here, before panel and frame, which it was given references to, go out
    // of scope at return.
    delete view;
    return ok ? 0 : 1;
}
