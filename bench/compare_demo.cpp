// korvane-compare-demo STATE DIR1 DIR2 OUT.png: the main window with two panels on DIR1 and DIR2
// and one of the comparison windows open over it, saved as a screenshot of the whole screen (run
// it under xvfb-run). STATE: compare (the Compare Folders dialog), selected (both panels after the
// comparison), files (Find Differences on the first file of each folder), synch (Synchronize with
// masks), combo (a mask prompt), preview (the preview with its countdown), view (the preview with
// its first file shown by its view link in the image preview's path mode), resize and resizeinplace
// (Resize Images making copies, and in place), resizepreview (the preview of pictures made over).
#include "bench_app.h"

#include "mainframe/dlgcombo.h"
#include "companion/fileop/syncplan.h"
#include "compare/comparewalk.h"
#include "compare/dlgcompare.h"
#include "compare/dlgcomparefiles.h"
#include "compare/dlgsynch.h"
#include "compare/dlgsynchconfirm.h"
#include "companion/htmlhelp.h"
#include "compare/dlgsynchphoto.h"
#include "fileops/fileops.h"
#include "htmlctrl/htmllistctrl.h"
#include "imageview/imageview.h"
#include "mainframe/mainframe.h"
#include "panel/viewframe.h"
#include "quickedit/quicktools.h"
#include "settings/frameopts.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

using namespace korv;

// Builds the main frame with two panels, waits 800 ms, opens the window that STATE names, then
// grabs the screen 1500 ms later into OUT and quits. An unknown STATE opens nothing and still
// saves the screenshot.
int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fputs("usage: korvane-compare-demo STATE DIR1 DIR2 OUT.png\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QTemporaryDir store;
    // The registry store points at a file inside a temporary folder, which QTemporaryDir deletes
    // when main returns.
    RegStore::setFilePath(store.filePath(QStringLiteral("Korvane.reg")));
    BenchApp services(store.path());
    const QString state = QString::fromLocal8Bit(argv[1]);
    const QString dirs[2] = {QDir(QString::fromLocal8Bit(argv[2])).absolutePath(),
                             QDir(QString::fromLocal8Bit(argv[3])).absolutePath()};
    const QString out = QString::fromLocal8Bit(argv[4]);

    // Filled by the factory below as the frame creates each panel; the code that follows relies on
    // indexes 0 and 1 both existing.
    QList<ViewFrame *> panels;
    auto ops = std::make_unique<FileOps>();
    // A raw pointer is kept because ownership of ops moves to the frame at AddCommandPart, and the
    // pointer stays usable while the frame lives.
    FileOps *fileOps = ops.get();
    // The frame calls this once per panel index i, and each panel starts on dirs[i].
    CMainFrame frame(services, [&](int i, QWidget *parent) {
        auto *p = new ViewFrame(i, services, parent);
        p->SetStartupFolder(dirs[i], {});
        panels.append(p);
        return p;
    });
    fileOps->SetMainFrame(&frame);
    frame.AddCommandPart(std::move(ops));
    frame.SetInternalViewer(new ImageView(frame));
    QuickTools quickTools(services.Opts());
    quickTools.SetMainFrame(&frame);
    // No help window here: a Help button says which page it would show.
    SetHelpHandler([](QWidget *, int id) { std::fprintf(stderr, "help page %d\n", id); });
    frame.resize(1000, 600);
    frame.show();
    // Called after the frame is shown, once every panel exists.
    for (ViewFrame *p : panels)
        p->InitialUpdate();
    frame.SetActivePanel(panels[0], true);

    const auto shoot = [&] {
        // grabWindow(0) captures the whole screen, not only the frame, so dialogs that are
        // separate windows appear too.
        QApplication::primaryScreen()->grabWindow(0).save(out);
        app.quit();
    };
    AppOpts &opts = services.Opts();
    // The 800 ms delay gives the panels time to list their folders before a dialog opens over
    // them.
    QTimer::singleShot(800, &frame, [&] {
        if (state == QLatin1String("compare") || state == QLatin1String("selected")) {
            auto *dlg = new DlgCompare(opts, frame.Opts(), *panels[0], *panels[1], &frame);
            dlg->show();
            // Accepting at once runs the comparison, so the screenshot shows both panels after it.
            if (state == QLatin1String("selected"))
                dlg->accept();
        } else if (state == QLatin1String("files")) {
            // value(0) returns an empty QFileInfo for a folder with no files, so an empty path is
            // then passed on.
            const QString a = QDir(dirs[0]).entryInfoList(QDir::Files, QDir::Name).value(0).filePath();
            const QString b = QDir(dirs[1]).entryInfoList(QDir::Files, QDir::Name).value(0).filePath();
            (new DlgCompareFiles(opts, frame.Opts(), a, b, &frame))->show();
        } else if (state == QLatin1String("synch") || state == QLatin1String("combo")) {
            // The masks are stored before the dialog is built so that it shows them.
            opts.SetStr(AppOpts::SyncInclFiles, QStringLiteral("*.txt;*.md"));
            opts.SetStr(AppOpts::SyncExclSubfolders, QStringLiteral("build;.git"));
            panels[0]->View().selectAll();
            auto *dlg = new DlgSynch(opts, frame.Opts(), *panels[0], *panels[1], fileOps, &frame);
            dlg->show();
            if (state == QLatin1String("combo")) {
                // Parented to the synch dialog so the prompt is shown over it and pre-filled with
                // the include mask just set.
                auto *prompt = new DlgCombo(QStringLiteral("Synchronize"), QStringLiteral("Include files:"),
                                            QStringLiteral("Note: Empty box means \"Include ALL files\"."),
                                            QStringLiteral("SyncInclMRU"), dlg);
                prompt->SetText(opts.Str(AppOpts::SyncInclFiles));
                prompt->show();
            }
        } else if (state == QLatin1String("resize") || state == QLatin1String("resizeinplace")) {
            // ResizeInPlace is true only for the resizeinplace state, while the other resize
            // options are set the same for both states.
            opts.opts4().Set(BoolOpts::Mask(AppOpts4::ResizeInPlace), state == QLatin1String("resizeinplace"));
            opts.opts4().Set(BoolOpts::Mask(AppOpts4::ResizeRotateByExif), true);
            opts.opts4().Set(BoolOpts::Mask(AppOpts4::ResizeReduceLarger), true);
            opts.opts3().Set(BoolOpts::Mask(AppOpts3::ResizeDeleteOrphans), true);
            opts.SetNum(AppOpts::SyncPhotoPixels, 1024);
            panels[0]->View().selectAll();
            (new DlgSynchPhoto(opts, frame.Opts(), *panels[0], *panels[1], fileOps, &frame))->show();
        } else if (state == QLatin1String("resizepreview")) {
            FileEnum top;
            top.Read(QFile::encodeName(dirs[0]));
            QList<QByteArray> names;
            // Every top-level entry of DIR1 is offered, and the *.jpg mask given to
            // PlanPhotosInPlace narrows them down.
            for (const FileEnumEntry &e : top.entries())
                names.append(e.name);
            const PhotoOptions photo{true, true, 1024, true};
            const SyncPlan plan = PlanPhotosInPlace(QFile::encodeName(dirs[0]), names, QStringLiteral("*.jpg"), photo);
            auto *dlg = new DlgSynchConfirm(frame.Opts(), dirs[0], dirs[0], plan.items, plan.unreadable, -1, {}, &frame);
            dlg->setWindowTitle(QStringLiteral("Resize Images - Preview"));
            dlg->SetHeadline(QStringLiteral("These images in %1 are made over in place: untick what is not to be done.").arg(dirs[0]));
            dlg->show();
        } else if (state == QLatin1String("preview") || state == QLatin1String("view")) {
            SyncOptions o;
            o.restoreOlder = true;
            o.deleteUnselectedOrphans = true;
            FileEnum top;
            top.Read(QFile::encodeName(dirs[0]));
            // The selection holds every top-level entry of DIR1, so the plan covers the whole
            // folder against DIR2.
            for (const FileEnumEntry &e : top.entries())
                o.selection.append(e.name);
            const SyncPlan plan = PlanSync(QFile::encodeName(dirs[0]), QFile::encodeName(dirs[1]), o);
            // Callbacks the confirm dialog uses for its compare and view links; both capture
            // locals of main, which outlive the dialog because app.exec runs inside main.
            const auto compare = [&](QWidget *parent, const QString &a, const QString &b) {
                (new DlgCompareFiles(opts, frame.Opts(), a, b, parent))->show();
            };
            const auto view = [&](QWidget *parent, const QString &path, Qt::KeyboardModifiers modifiers) {
                quickTools.ViewPath(parent, path, modifiers);
            };
            auto *dlg = new DlgSynchConfirm(frame.Opts(), dirs[0], dirs[1], plan.items, plan.unreadable, 30, compare,
                                            view, &frame);
            // open() shows the dialog window-modal and returns at once, so the code that follows
            // still runs.
            dlg->open();
            if (state == QLatin1String("view")) {
                // As a click on the view link of the first picture (else of the first file) does.
                CHTMLListCtrl *list = dlg->List();
                int pick = -1;
                // Takes the first row with an <a2> tag, then moves to any later tagged row
                // containing .png, so the last .png row wins. For rows 0 (txt), 1 (png) and 2
                // (png), pick goes 0, 1, 2.
                for (int i = 0; i < list->GetItemCount(); ++i) {
                    const QString text = list->GetItemText(i);
                    if (text.contains(QStringLiteral("<a2>")) && (pick < 0 || text.contains(QStringLiteral(".png"))))
                        pick = i;
                }
                if (pick >= 0) {
                    // Emits the same two signals a click on the link does: the button release on
                    // the row, then the command with the list's id plus 2.
                    Q_EMIT list->notify(HTMLLIST_LBUTTONUP, pick);
                    Q_EMIT list->command(list->id() + 2);
                }
            }
        }
        // The screenshot is taken 1500 ms after the state is set up, whichever branch ran.
        QTimer::singleShot(1500, &frame, shoot);
    });
    return app.exec();
}
