// korvane-fileops-demo STATE DIR1 DIR2 OUT.png: the main window with two panels (with their folder
// bars) on DIR1 and DIR2, in one of the states of the folder, link, drop and clipboard commands,
// saved as a screenshot of the whole screen (run it under xvfb-run). STATE: bars, dropmenu,
// newfolder, link, clipboard.
#include "bench_app.h"

#include "companion/regkey.h"
#include "companion/shell/namespace.h"
#include "fileops/dlgjunction.h"
#include "fileops/dlgnewfolder.h"
#include "fileops/droppart.h"
#include "fileops/fileops.h"
#include "mainframe/commands.h"
#include "mainframe/mainframe.h"
#include "mainframe/mainmenu.h"
#include "panel/viewframe.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

using namespace korv;

namespace {

// Depth-first search over nested submenus for an exact title, mnemonic ampersand included. It
// returns the first match found, or nullptr when no submenu at any depth matches.
QMenu *findSubmenu(QMenu *menu, const QString &title)
{
    for (QAction *a : menu->actions()) {
        if (!a->menu())
            continue;
        if (a->menu()->title() == title)
            return a->menu();
        if (QMenu *deeper = findSubmenu(a->menu(), title))
            return deeper;
    }
    return nullptr;
}

} // namespace

// Builds the frame with two panels, sets up the state after 1 s and grabs the screen at 2.5 s. The
// bars state, like an unknown one, only selects the first item, leaving the panels and their
// folder bars as they are.
int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fputs("usage: korvane-fileops-demo STATE DIR1 DIR2 OUT.png\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QTemporaryDir store;
    RegStore::setFilePath(store.filePath(QStringLiteral("Korvane.reg")));
    BenchApp services(store.path());
    const QString state = QString::fromLocal8Bit(argv[1]);
    const QString dirs[2] = {QDir(QString::fromLocal8Bit(argv[2])).absolutePath(),
                             QDir(QString::fromLocal8Bit(argv[3])).absolutePath()};
    const QString out = QString::fromLocal8Bit(argv[4]);

    auto owned = std::make_unique<FileOps>();
    FileOps *ops = owned.get();
    QList<ViewFrame *> panels;
    CMainFrame frame(services, [&](int i, QWidget *parent) {
        auto *p = new ViewFrame(i, services, parent);
        p->SetStartupFolder(dirs[i], {});
        // Each panel is attached to the file operations part as it is created, while ops is still
        // owned here; the frame takes it over at AddCommandPart.
        ops->AttachPanel(*p);
        panels.append(p);
        return p;
    });
    ops->SetMainFrame(&frame);
    frame.AddCommandPart(std::move(owned));
    frame.SetReady();
    frame.resize(1100, 600);
    frame.show();
    for (ViewFrame *p : panels)
        p->InitialUpdate();
    frame.SetActivePanel(panels[0], true);

    QTimer::singleShot(1000, &frame, [&] {
        ViewFrame *active = panels[0];
        // The first item is selected in every state, so the dialogs and menus have an item to act
        // on.
        active->View().selectFirstItem();
        if (state == QLatin1String("dropmenu")) {
            // A drop menu for copying a single item named report.txt, popped up at the centre of
            // the active panel.
            QMenu *menu = BuildDropMenu(active, DropMenuCommands(DropCopy, 1), QStringLiteral("report.txt"));
            menu->popup(active->mapToGlobal(active->rect().center()));
        } else if (state == QLatin1String("newfolder")) {
            auto *dlg = new DlgNewFolder(frame.Opts(), active->CurrentPath(), active->CurrentFolder().toNativePath(), {}, &frame);
            // The dialog is placed at the panel's popup point rather than at its default position.
            dlg->SetPoint(active->GetPopupPoint());
            dlg->show();
        } else if (state == QLatin1String("link")) {
            auto *dlg = new DlgJunctionPoint(frame.Opts(), active->CurrentFolder().toNativePath(),
                                             panels[1]->CurrentFolder().toNativePath(), {}, &frame);
            dlg->show();
        } else if (state == QLatin1String("clipboard")) {
            active->View().setViewMode(FolderView::Details);
            QMenu *command = frame.Menu().Popup(1);
            QMenu *clip = findSubmenu(command, QStringLiteral("Copy to C&lipboard"));
            QMenu *column = findSubmenu(command, QStringLiteral("C&olumn"));
            // The menus are shown only if the command menu and both submenus were found; otherwise
            // the screenshot shows the panels alone.
            if (command && clip && column) {
                // Each menu is prepared before it pops up.
                frame.Menu().Prepare(command);
                frame.Menu().Prepare(clip);
                frame.Menu().Prepare(column);
                command->popup(frame.mapToGlobal(QPoint(60, 30)));
                // The menus cascade: each opens at the top-right of its parent, lowered by 200 and
                // 120 px so all three stay visible.
                clip->popup(command->geometry().topRight() + QPoint(0, 200));
                column->popup(clip->geometry().topRight() + QPoint(0, 120));
            }
        }
    });
    // Fires 1.5 s after the state is set up, leaving time for menus and dialogs to paint.
    QTimer::singleShot(2500, &frame, [&] {
        QApplication::primaryScreen()->grabWindow(0).save(out);
        app.quit();
    });
    return app.exec();
}
