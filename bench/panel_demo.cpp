// korvane-panel-demo STATE DIR1 DIR2 OUT.png: the main window with two panels on DIR1 and DIR2 in
// one of the states of their titles, tabs and favorites, saved as a screenshot of the whole screen
// (run it under xvfb-run). STATE: titles, nofocus, jump, tabs, maximized, favorites, organize,
// create; for the folder tree: narrow (a deep folder in a narrow bar), treemenu (a folder's item
// menu), treerename (renaming in place), chooser (the folder chooser), dragimage (the picture of a
// drag of several objects, shown beside the list).
#include "bench_app.h"

#include "companion/histlist.h"
#include "companion/regkey.h"
#include "companion/shell/namespace.h"
#include "mainframe/mainframe.h"
#include "mainframe/panellayout.h"
#include "panel/dlgfavorites.h"
#include "panel/favorites.h"
#include "panel/folderbar.h"
#include "panel/folderchooser.h"
#include "panel/foldertreepart.h"
#include "panel/jump.h"
#include "panel/tabs.h"
#include "panel/viewframe.h"
#include "panel/viewtitlebar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTreeView>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

using namespace korv;

// Four arguments after the program name are required (state, two folders, output file); any other
// count prints the usage and exits with 2 before any Qt object exists.
int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fputs("usage: korvane-panel-demo STATE DIR1 DIR2 OUT.png\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    // The registry file is placed in a temporary directory, so every run starts from an empty
    // store and the directory is removed when main returns.
    QTemporaryDir store;
    RegStore::setFilePath(store.filePath(QStringLiteral("Korvane.reg")));
    BenchApp services(store.path());
    // Underlined title folders are switched on for every state, so each screenshot shows titles
    // the same way.
    services.Opts().pane().Set(BoolOpts::Mask(PaneOpts::UnderlineTitleFolders), true);
    const QString state = QString::fromLocal8Bit(argv[1]);
    // Relative folder arguments are made absolute against the current directory, because they
    // serve both as startup folders and as paths for GetPidlOf.
    const QString dirs[2] = {QDir(QString::fromLocal8Bit(argv[2])).absolutePath(),
                             QDir(QString::fromLocal8Bit(argv[3])).absolutePath()};
    const QString out = QString::fromLocal8Bit(argv[4]);

    QList<ViewFrame *> panels;
    // The frame calls this factory once per panel index; each panel gets dirs[i] as its startup
    // folder and is appended to `panels` in creation order, so panels[0] is on DIR1 and panels[1]
    // on DIR2, and an index above 1 would read past `dirs`.
    CMainFrame frame(services, [&](int i, QWidget *parent) {
        auto *p = new ViewFrame(i, services, parent);
        p->SetStartupFolder(dirs[i], {});
        panels.append(p);
        return p;
    });
    // The part is moved into the frame, which owns it from here on; `fav` keeps a plain pointer
    // for the favorites and organize states.
    auto favorites = std::make_unique<FavoritesPart>(frame);
    FavoritesPart *fav = favorites.get();
    frame.AddCommandPart(std::move(favorites));
    frame.resize(1000, 560);
    frame.show();
    // Each panel's first update runs only after the frame is shown.
    for (ViewFrame *p : panels)
        p->InitialUpdate();
    // Panel 0 is made active and every state acts on it; panel 1 gets a *.txt quick filter, so the
    // passive panel lists only matching files.
    frame.SetActivePanel(panels[0], true);
    panels[1]->SetQuickFilter(QStringLiteral("*.txt"));

    // The state is staged 800 ms after start, leaving 1.2 s for it to be drawn before the 2000 ms
    // screenshot; both timers use the frame as context, so neither fires once the frame is gone.
    QTimer::singleShot(800, &frame, [&] {
        ViewFrame *active = panels[0];
        if (state == QLatin1String("titles")) {
            // A hot segment in the passive panel's title.
            ViewTitleBar *title = panels[1]->TitleBar();
            const TitleLayout &l = title->Layout();
            // With more than two segments the second-to-last is hovered. Its x is the text pane's
            // left + 4 + the segment's left − the layout's left offset, e.g. 30 + 4 + 100 − 20 =
            // 114, at half the bar's height.
            if (l.segments.size() > 2) {
                const TitleSegment &s = l.segments.at(l.segments.size() - 2);
                const QPointF at(title->TextPaneRect().left() + 4 + s.left - l.leftOffset, title->height() / 2);
                QMouseEvent move(QEvent::MouseMove, at, title->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(title, &move);
            }
        } else if (state == QLatin1String("nofocus")) {
            active->TitleBar()->SetListFocus(false);
        } else if (state == QLatin1String("jump")) {
            // Existing entries are loaded first and the list is stored back, so the two new
            // entries are in the saved history before the command runs.
            CSHistList history;
            history.Load(QStringLiteral("JumpMRU"));
            history.Add(dirs[1] + QStringLiteral("/*.txt"));
            history.Add(QDir::homePath());
            history.Store();
            // After command 38114, the popup of the panel's JumpPart box is opened, but only when
            // that part and its box exist.
            active->OnCommand(38114);
            if (JumpPart *jump = active->FindPart<JumpPart>(); jump && jump->Box())
                jump->Box()->showPopup();
        } else if (state == QLatin1String("tabs")) {
            // Duplicating tab 0, going to the parent, duplicating tab 1, browsing to the root and
            // duplicating tab 0 leaves several tabs on different folders; the strip menu for tab 1
            // opens at the centre of that tab.
            TabsPart *tabs = active->FindPart<TabsPart>();
            tabs->DuplicateTab(0);
            active->GoToParent();
            tabs->DuplicateTab(1);
            active->BrowseTo(*GetPidlOf(QDir::rootPath()));
            tabs->DuplicateTab(0);
            QMenu *menu = tabs->BuildStripMenu(1, tabs->Strip());
            menu->popup(tabs->Strip()->mapToGlobal(tabs->Strip()->tabRect(1).center()));
        } else if (state == QLatin1String("maximized")) {
            frame.Layout().Maximize(active);
        } else if (state == QLatin1String("favorites")) {
            // The list is emptied before Add, then read back and extended with a two-folder item
            // and a home item that has only its first folder set; SetList writes the result before
            // the menu is built.
            fav->SetList({});
            fav->Add();
            FavItem pair;
            pair.SetData(QStringLiteral("Both project folders"), *GetPidlOf(dirs[0]), *GetPidlOf(dirs[1]));
            QList<FavItem> list = fav->List();
            list.append(pair);
            FavItem home;
            home.first = *GetPidlOf(QDir::homePath());
            list.append(home);
            fav->SetList(list);
            QMenu *menu = fav->BuildMenu(&frame);
            menu->popup(active->GetPopupPoint());
        } else if (state == QLatin1String("narrow")) {
            // The bar is held at 110 pixels before browsing, so the folder tree must show DIR1's
            // path inside that width.
            active->FindPart<FolderTreePart>()->Bar().setFixedWidth(110);
            active->BrowseTo(*GetPidlOf(dirs[0]));
        } else if (state == QLatin1String("treemenu") || state == QLatin1String("treerename")) {
            FolderTreePart *tree = active->FindPart<FolderTreePart>();
            // Both states act on the tree's current item: rename starts in place, while the menu
            // state emits itemMenu itself with that item and the global centre of its row, as if
            // it had been requested there.
            const QModelIndex current = tree->Bar().Tree()->currentIndex();
            if (state == QLatin1String("treerename")) {
                tree->Bar().BeginRename();
            } else {
                const QPoint at = tree->Bar().Tree()->visualRect(current).center();
                Q_EMIT tree->Bar().itemMenu(current, tree->Bar().Tree()->viewport()->mapToGlobal(at));
            }
        } else if (state == QLatin1String("chooser")) {
            // The chooser starts on DIR2 and is shown modeless with the frame as parent, so the
            // event loop and the screenshot timer keep running.
            auto *chooser = new DlgFolderChooser(QStringLiteral("Choose the folder:"), GetPidlOf(dirs[1]), PIDL(), &frame);
            chooser->show();
        } else if (state == QLatin1String("dragimage")) {
            // A label holding the drag picture for three objects is placed at the centre of the
            // active list's viewport, as a child of it.
            QAbstractItemView *list = active->View().currentView();
            auto *picture = new QLabel(list->viewport());
            picture->setPixmap(makeObjectsDragImage(3, list->font()));
            picture->move(list->viewport()->width() / 2, list->viewport()->height() / 2);
            picture->show();
        } else if (state == QLatin1String("organize") || state == QLatin1String("create")) {
            FavItem pair;
            pair.SetData(QStringLiteral("Both project folders"), *GetPidlOf(dirs[0]), *GetPidlOf(dirs[1]));
            FavItem computer;
            computer.first = PIDL::computer();
            // Item texts come from the favorites part, so the dialog lists them as the favorites
            // menu would.
            auto *organize = new DlgOrganizeFav({pair, computer}, [&](const FavItem &f) { return fav->DisplayText(f); },
                                                active, &frame);
            organize->show();
            if (state == QLatin1String("create")) {
                // Static, so the item lives until the program ends rather than only until this
                // lambda returns.
                static FavItem item;
                item.SetData(QStringLiteral("New item"), PIDL::desktop(), std::nullopt);
                auto *edit = new CDlgEditFavItem(item, true, active, organize);
                edit->show();
            }
        }
    });
    QTimer::singleShot(2000, &frame, [&] {
        // Window 0 grabs the whole screen, so dialogs and popups outside the frame are captured;
        // the program then quits.
        QApplication::primaryScreen()->grabWindow(0).save(out);
        app.quit();
    });
    return app.exec();
}
