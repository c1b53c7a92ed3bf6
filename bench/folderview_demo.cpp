// folderview-demo [MODE [ICONSIZE]] [FOLDER]: the folder view alone in a window, for looking at it.
// MODE is a view-mode number (1 icons, 2 small icons, 3 list, 4 details, 5 thumbnails, 6 tiles).
#include "companion/folderview/folderview.h"
#include "companion/msgbox.h"
#include "companion/shell/namespace.h"
#include "companion/shell/notifyhub.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QStatusBar>

using namespace korv;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int mode = FolderView::Details;
    int size = 0;
    if (!args.isEmpty() && args.first().toInt() > 0)
        mode = args.takeFirst().toInt();
    if (!args.isEmpty() && args.first().toInt() > 0)
        size = args.takeFirst().toInt();
    const QString start = args.isEmpty()                          ? QDir::homePath()
        : args.first().contains(QLatin1String(":/")) ? args.first()
                                                      : QDir(args.first()).absolutePath();

    QMainWindow window;
    NotifyHub hub;
    auto *view = new FolderView(&window);
    view->setNotifyHub(&hub);
    view->setViewMode(mode, size);
    window.setCentralWidget(view);
    auto update = [&] {
        window.statusBar()->showMessage(QStringLiteral("%1 items, %2 selected - %3")
                                            .arg(view->itemCount())
                                            .arg(view->selectedCount())
                                            .arg(GetShellNameOf(view->currentFolder(), 1)));
    };
    QObject::connect(view, &FolderView::listingComplete, &window, update);
    QObject::connect(view, &FolderView::selectionChanged, &window, update);
    QObject::connect(view, &FolderView::navigateRequested, &window, [&](const PIDL &target) {
        QString error;
        if (!view->bindPidl(target, &error))
            Msg(&window, error, MB_OK | MB_ICONERROR);
    });
    QString error;
    if (!view->bindPidl(*GetPidlOf(start), &error)) {
        Msg(nullptr, error, MB_OK | MB_ICONERROR);
        return 1;
    }
    window.resize(1000, 640);
    window.setWindowTitle(QStringLiteral("Folder view"));
    window.show();
    return app.exec();
}
