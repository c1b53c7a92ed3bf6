// folderview-demo [MODE [ICONSIZE]] [FOLDER]: the folder view alone in a window, for looking at it.
// MODE is a view-mode number (1 icons, 2 small icons, 3 list, 4 details, 5 thumbnails, 6 tiles).
// --select NAME selects an item once listed; --menu opens the context menu on it; --props opens
// its properties.
#include "companion/folderview/folderview.h"
#include "companion/msgbox.h"
#include "companion/shell/namespace.h"
#include "companion/shell/notifyhub.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QAbstractItemView>
#include <QStatusBar>
#include <QTimer>

using namespace korv;

// Opens a FolderView in a window on the folder and mode given on the command line. A status bar
// shows the counts after each listing and selection change, and navigation requests rebind the
// view in place.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString select;
    bool menu = false;
    bool props = false;
    // --select is taken together with its value only when a value follows it.
    if (const qsizetype i = args.indexOf(QStringLiteral("--select")); i >= 0 && i + 1 < args.size()) {
        select = args.at(i + 1);
        args.remove(i, 2);
    }
    menu = args.removeAll(QStringLiteral("--menu")) > 0;
    props = args.removeAll(QStringLiteral("--props")) > 0;
    int mode = FolderView::Details;
    int size = 0;
    // Leading positive numbers are read in order: the first is the mode and the second the icon
    // size, e.g. "4 96 /tmp" gives Details at size 96.
    if (!args.isEmpty() && args.first().toInt() > 0)
        mode = args.takeFirst().toInt();
    if (!args.isEmpty() && args.first().toInt() > 0)
        size = args.takeFirst().toInt();
    // An argument containing ":/" is passed on unchanged; any other path is made absolute, and no
    // argument means the home folder.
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
    // std::exchange empties select, so only the first listing selects; listings after later
    // navigation leave the selection alone.
    QObject::connect(view, &FolderView::listingComplete, &window, [&] {
        if (select.isEmpty())
            return;
        view->selectByName(select);
        const QString chosen = std::exchange(select, QString());
        // chosen is captured by value because select has just been cleared. The 500 ms delay lets
        // the selection settle before the properties or the context menu open.
        QTimer::singleShot(500, view, [&, chosen] {
            if (props)
                view->execEditCommand(FolderView::CmdProperties);
            if (menu) {
                QAbstractItemView *v = view->currentView();
                const QRect r = v->visualRect(v->currentIndex());
                // The menu opens at the centre of the current item, in global coordinates.
                view->showContextMenu(v->viewport()->mapToGlobal(r.center()));
            }
        });
    });
    QObject::connect(view, &FolderView::selectionChanged, &window, update);
    QObject::connect(view, &FolderView::navigateRequested, &window, [&](const PIDL &target) {
        QString error;
        // A failed navigation shows the error, and the window stays on its current folder.
        if (!view->bindPidl(target, &error))
            Msg(&window, error, MB_OK | MB_ICONERROR);
    });
    QString error;
    // If the start folder cannot be bound, the program exits with 1 after showing the error.
    if (!view->bindPidl(*GetPidlOf(start), &error)) {
        Msg(nullptr, error, MB_OK | MB_ICONERROR);
        return 1;
    }
    window.resize(1000, 640);
    window.setWindowTitle(QStringLiteral("Folder view"));
    window.show();
    return app.exec();
}
