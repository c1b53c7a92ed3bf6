// korvane-quickfind-demo STATE DIR TEXT OUT.png: the finder window over DIR looking for TEXT, after
// its search, saved as a screenshot of the whole screen (run it under xvfb-run). STATE: results,
// options (its options menu open), combo (the include-files prompt open), help (its Help button
// pressed, the help window answering as the program's does).
#include "bench_app.h"

#include "app/helppages.h"
#include "app/helpwnd.h"
#include "companion/htmlhelp.h"

#include "companion/regkey.h"
#include "mainframe/dlgcombo.h"
#include "mainframe/histcombo.h"
#include "mainframe/runningops.h"
#include "quickfind/dlgquickfind.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

using namespace korv;

namespace {

// A minimal environment for the finder: it shares the bench options, has no frame options, starts
// operations in its own RunningOperations and ignores navigation requests.
class DemoEnv : public QuickFindEnv
{
public:
    explicit DemoEnv(AppOpts &opts) : m_opts(opts) {}
    AppOpts &Opts() override { return m_opts; }
    FrameOpts *Frame() override { return nullptr; }
    void StartOperation(std::unique_ptr<RunningOperation> op) override { m_ops.Start(std::move(op)); }
    void Navigate(const QByteArray &, std::optional<AutoFind>) override {}

private:
    AppOpts &m_opts;
    RunningOperations m_ops;
};

void shoot(const QString &out)
{
    // Window 0 grabs the whole screen, so menus and the help window outside the finder are
    // captured.
    QApplication::primaryScreen()->grabWindow(0).save(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fputs("usage: korvane-quickfind-demo STATE DIR TEXT OUT.png\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QTemporaryDir store;
    RegStore::setFilePath(store.filePath(QStringLiteral("Korvane.reg")));
    BenchApp services(store.path());
    DemoEnv env(services.Opts());
    const QString state = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[4]);
    FIF_DATA data;
    // The folder is stored as file-name-encoded bytes of its absolute path.
    data.folderPath = QFile::encodeName(QDir(QString::fromLocal8Bit(argv[2])).absolutePath());
    data.inclMask = QStringLiteral("*.txt;*.dat;*.c");
    // Only the help state replaces the handler: each request opens a new help window at a fixed
    // place, and the override and memory start at zero every time, so earlier requests never
    // change the page.
    if (state == QLatin1String("help")) {
        SetHelpHandler([](QWidget *, int id) {
            int override = 0;
            int memory = 0;
            auto *help = new CHelpWnd;
            help->ShowPage(HelpPageFor(id, override, memory));
            help->setGeometry(420, 120, 620, 460);
            help->show();
        });
    }
    auto *w = new DlgQuickFind(env, data);
    w->move(20, 20);
    w->resize(760, 520);
    w->show();
    // The text is set before StartOrStop, so the search looks for it.
    w->FindBox()->setEditText(QString::fromLocal8Bit(argv[3]));
    w->StartOrStop();
    QTimer poll;
    // Every 50 ms the timer checks whether the search is still running; the first time it has
    // finished, polling stops, the state is staged once, and 700 ms later the screen is saved and
    // the program quits.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (w->IsSearching())
            return;
        poll.stop();
        if (state == QLatin1String("options")) {
            QMenu *menu = w->BuildOptionsMenu();
            menu->popup(w->mapToGlobal(w->OptionsButton()->geometry().bottomLeft()));
        } else if (state == QLatin1String("help")) {
            w->HelpButton()->click();
        } else if (state == QLatin1String("combo")) {
            // The prompt uses the QuickFindInclMRU history key and starts with the finder's
            // include mask.
            auto *dlg = new DlgCombo(QStringLiteral("Quick Find"), QStringLiteral("Search in files:"),
                                     QStringLiteral("Note: Empty box means \"Search in ALL files\"."),
                                     QStringLiteral("QuickFindInclMRU"), w);
            dlg->SetText(data.inclMask);
            dlg->show();
        }
        QTimer::singleShot(700, [out] {
            shoot(out);
            QApplication::quit();
        });
    });
    poll.start(50);
    return app.exec();
}
