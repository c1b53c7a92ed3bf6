// The yardstick: an empty Qt main window with a menu bar and a status bar, nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("EmptyMainWindow"));
    w.menuBar()->addMenu(QStringLiteral("&File"));
    w.statusBar();
    w.resize(1100, 700);
    w.show();
    return app.exec();
}
