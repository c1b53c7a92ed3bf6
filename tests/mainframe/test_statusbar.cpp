// The main status bar: its indicator texts, which panes stand in which order, where their texts
// come from, the free space read off the user-interface thread, and the bar's commands.
#include "fakeapp.h"
#include "mainframe/cmdstatbar.h"
#include "mainframe/commands.h"
#include "mainframe/dlgindicators.h"
#include "mainframe/freespace.h"
#include "mainframe/indicatortexts.h"
#include "mainframe/mainframe.h"
#include "mainframe/panehost.h"
#include "settings/appopts.h"
#include "testmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace korv;

namespace {

// Mask covering every indicator option bit. setIndicatorBits clears it before setting a test's own
// bits, and the "all" row of the pane test uses it to switch every indicator on.
constexpr quint32 kAllIndicatorBits = 0xFF00u;

// ORs the option mask of each listed bit index, so bits({IndicatorTime, IndicatorDate}) is the two
// masks combined; the order of the list does not change the result.
quint32 bits(std::initializer_list<int> list)
{
    quint32 m = 0;
    for (int b : list)
        m |= BoolOpts::Mask(b);
    return m;
}

// Clears all indicator bits and the compact bit first, then sets exactly `on`, so a test starts
// from the given set alone rather than from the stored defaults or an earlier test's choice.
void setIndicatorBits(AppOpts &opts, quint32 on)
{
    opts.Set(kAllIndicatorBits | BoolOpts::Mask(AppOpts::CompactIndicators), false);
    opts.Set(on, true);
}

} // namespace

// Tests of the status bar. It is built either on its own through makeBar, with fake hooks and
// readers, or inside a full main frame for the commands, menus and stored choices.
class TestStatusBar : public QObject
{
    Q_OBJECT

private:
    // Options and policies live in this temporary store for one test; init makes a fresh one, so a
    // choice stored by one test, such as a hidden bar, does not reach the next.
    std::unique_ptr<test::TempStore> m_store;
    std::unique_ptr<test::FakeApp> m_app;

    // A bar on its own, with `pane` as the active panel.
    std::unique_ptr<CmdStatBar> makeBar(PaneHost *pane, QList<int> *posted = nullptr)
    {
        // The hooks stand in for the main frame. The active panel is the one passed in, Drive bar
        // reads as checked and Toolbar as disabled, as the context-menu test expects, and posted
        // command ids are recorded only when a list is given.
        CmdStatBar::Hooks hooks;
        hooks.activePane = [pane] { return pane; };
        hooks.commandState = [](int id) {
            CmdState s;
            s.checked = id == cmd::DrivebarShow;
            s.enabled = id != cmd::ToolbarShow;
            return s;
        };
        hooks.postCommand = [posted](int id) {
            if (posted)
                posted->append(id);
        };
        auto bar = std::make_unique<CmdStatBar>(m_app->Opts(), std::move(hooks));
        // Nothing on this machine's keyboard or memory may decide a test.
        bar->SetKeyLockReader([] { return KeyLocks{true, false, std::nullopt}; });
        // The key reader gives Caps on, Num off and Scroll unknown, and memory is fixed at 75
        // percent; the expected "CAPS", empty lock panes and "75%" texts below rest on these.
        bar->SetMemoryReader([] { return std::optional<int>(75); });
        // Rebuilt after the readers are replaced, so the first texts already come from the fakes.
        bar->RebuildIndicators();
        return bar;
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<test::TempStore>();
        m_app = std::make_unique<test::FakeApp>(*m_store);
    }

    void cleanup()
    {
        // The app was built on a reference to the store, so it is released before the store, the
        // reverse of init.
        m_app.reset();
        m_store.reset();
    }

    // ---- Texts ----

    void freeSpaceText_data()
    {
        QTest::addColumn<quint64>("kb");
        QTest::addColumn<QString>("text");
        // Below 1024 KB the figure stays in KB; from 1024 it moves to MB and then GB, with at most
        // one decimal whose tenth is cut, not rounded.
        QTest::newRow("0") << quint64(0) << "0 KB";
        QTest::newRow("1023 KB") << quint64(1023) << "1023 KB";
        QTest::newRow("1024 is 1 MB") << quint64(1024) << "1 MB";
        // 1126 is 1024 + 102; the tenth is 102 * 10 / 1024 = 0.99, cut to 0, so no decimal shows.
        QTest::newRow("remainder 102 gives tenth 0") << quint64(1126) << "1 MB";
        // 1536 is 1024 + 512; 512 * 10 / 1024 = 5 gives "1.5".
        QTest::newRow("1.5 MB") << quint64(1536) << "1.5 MB";
        // 1048575 is 1023 * 1024 + 1023; the tenth, 1023 * 10 / 1024 = 9.99, is cut to 9, and the
        // unit stays MB below 1048576.
        QTest::newRow("largest MB, tenth cut") << quint64(1048575) << "1023.9 MB";
        QTest::newRow("1 GB") << quint64(1048576) << "1 GB";
        // 1153434 is 1048576 + 104858; 104858 * 10 / 1048576 = 0.99999 is cut to 0, where rounding
        // would have shown "1.1 GB".
        QTest::newRow("GB tenth cut, not rounded") << quint64(1153434) << "1 GB";
        // 1154048 is 1048576 + 105472; 105472 * 10 / 1048576 = 1.006 gives a tenth of 1.
        QTest::newRow("1.1 GB") << quint64(1154048) << "1.1 GB";
        // 5000 * 1048576 KB is 5,242,880,000, more than 2^32 = 4,294,967,296, so the figure has to
        // be carried in 64 bits.
        QTest::newRow("beyond 32 bits") << quint64(5000) * 1048576 << "5000 GB";
    }

    void freeSpaceText()
    {
        QFETCH(quint64, kb);
        QFETCH(QString, text);
        // The compact form is the bare figure; the long form only adds " free".
        QCOMPARE(indicators::FreeSpaceText(kb, true), text);
        QCOMPARE(indicators::FreeSpaceText(kb, false), text + QStringLiteral(" free"));
    }

    void countsAndMemoryTexts()
    {
        // The count texts begin with a space. With no selection or one selected object the total
        // shows; from two selected, the selection count shows.
        QCOMPARE(indicators::ObjectsText(12, 0, false), QStringLiteral(" 12 objects"));
        QCOMPARE(indicators::ObjectsText(12, 1, true), QStringLiteral(" 12 obj"));
        QCOMPARE(indicators::ObjectsText(12, 2, true), QStringLiteral(" 2 sel"));
        QCOMPARE(indicators::ObjectsText(12, 2, false), QStringLiteral(" 2 selected"));
        QCOMPARE(indicators::MemoryText(75, true), QStringLiteral("75%"));
        QCOMPARE(indicators::MemoryText(75, false), QStringLiteral("75% RAM used"));
    }

    void memoryPercentFromMeminfo_data()
    {
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<int>("percent"); // -1: unknown
        // 250 of 1000 kB available leaves 750 in use, 75 percent; the MemFree line plays no part
        // in that figure.
        QTest::newRow("quarter free") << QByteArray("MemTotal:  1000 kB\nMemFree: 10 kB\nMemAvailable:  250 kB\n") << 75;
        // 6 of 1000 kB in use is 0.6 percent, which rounds to 1.
        QTest::newRow("rounds to nearest") << QByteArray("MemTotal: 1000 kB\nMemAvailable: 994 kB\n") << 1;
        // 5 of 1000 kB in use is exactly 0.5 percent, which rounds up to 1.
        QTest::newRow("rounds half up") << QByteArray("MemTotal: 1000 kB\nMemAvailable: 995 kB\n") << 1;
        // Without MemAvailable, or with a zero total, the percentage is unknown rather than taken
        // from MemFree or divided by zero.
        QTest::newRow("no MemAvailable") << QByteArray("MemTotal: 1000 kB\nMemFree: 10 kB\n") << -1;
        QTest::newRow("zero total") << QByteArray("MemTotal: 0 kB\nMemAvailable: 0 kB\n") << -1;
        // A line whose name only begins with MemTotal is not read as it; 100 of 200 kB available
        // gives 50.
        QTest::newRow("prefix of another name") << QByteArray("MemTotalX: 5 kB\nMemTotal: 200 kB\nMemAvailable: 100 kB\n")
                                                << 50;
    }

    void memoryPercentFromMeminfo()
    {
        QFETCH(QByteArray, meminfo);
        QFETCH(int, percent);
        const std::optional<int> got = indicators::MemoryInUsePercent(meminfo);
        // An empty optional is compared as -1, matching the table's "unknown".
        QCOMPARE(got.value_or(-1), percent);
    }

    void dateAndTimeFollowTheLocaleConversions()
    {
        // 86400 * 365 is one year of seconds after the epoch, a fixed moment, so the expected
        // texts do not depend on the clock.
        std::time_t when = 86400 * 365;
        char expect[64];
        struct tm local;
        // The expected texts come from strftime's %X and %x on the same local time, so the
        // indicators have to follow the locale's own time and date conversions.
        QVERIFY(::localtime_r(&when, &local));
        QVERIFY(std::strftime(expect, sizeof expect, "%X", &local) > 0);
        QCOMPARE(indicators::TimeText(when), QString::fromLocal8Bit(expect));
        QVERIFY(std::strftime(expect, sizeof expect, "%x", &local) > 0);
        QCOMPARE(indicators::DateText(when), QString::fromLocal8Bit(expect));
    }

    // ---- Panes ----

    void panesPresentPerBitsInOrder_data()
    {
        QTest::addColumn<quint32>("on");
        QTest::addColumn<QList<int>>("ids");
        using B = CmdStatBar;
        // The default options switch on Memory and Free space among the indicators, and the prompt
        // pane always stands first.
        QTest::newRow("defaults") << quint32(AppOpts::kDefaultFlags & kAllIndicatorBits)
                                  << QList<int>{B::PanePrompt, B::PaneMemory, B::PaneFree};
        QTest::newRow("none") << quint32(0) << QList<int>{B::PanePrompt};
        // With every bit on, the order is the bar's own, not the order of the bits.
        QTest::newRow("all, in their designed order")
            << kAllIndicatorBits
            << QList<int>{B::PanePrompt, B::PaneCaps,         B::PaneNum,       B::PaneScroll,  B::PaneMemory, B::PaneFree,
                          B::PaneSizeAdaptive, B::PaneSizeExact, B::PaneObjects, B::PaneDate, B::PaneTime};
        // The bar puts Date before Time whatever order the bits are named in.
        QTest::newRow("time before date in the bits, after it in the bar")
            << bits({AppOpts::IndicatorTime, AppOpts::IndicatorDate, AppOpts::IndicatorObjects})
            << QList<int>{B::PanePrompt, B::PaneObjects, B::PaneDate, B::PaneTime};
        // The single Locks bit brings three panes: Caps, Num and Scroll.
        QTest::newRow("locks are three panes")
            << bits({AppOpts::IndicatorLocks}) << QList<int>{B::PanePrompt, B::PaneCaps, B::PaneNum, B::PaneScroll};
    }

    void panesPresentPerBitsInOrder()
    {
        QFETCH(quint32, on);
        QFETCH(QList<int>, ids);
        setIndicatorBits(m_app->Opts(), on);
        PlaceholderPane pane;
        auto bar = makeBar(&pane);
        // PaneIds lists the panes in bar order, prompt pane first.
        QCOMPARE(bar->PaneIds(), ids);
        // The indicators stand right of the prompt pane, in the same order on screen.
        bar->resize(1000, 30);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        // Each indicator label, found by its object name "Pane<id>", has to start right of the one
        // before it, beginning from the prompt pane's right edge, so the screen order matches
        // PaneIds.
        int x = bar->PromptPane()->geometry().right();
        for (int id : ids.mid(1)) {
            auto *label = bar->findChild<QLabel *>(QStringLiteral("Pane%1").arg(id));
            QVERIFY(label && label->isVisible());
            QVERIFY2(label->geometry().left() > x, qPrintable(QString::number(id)));
            x = label->geometry().left();
        }
    }

    void textsFromThePanelPerBits_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("adaptive");
        QTest::addColumn<QString>("exact");
        QTest::addColumn<QString>("objects");
        QTest::addColumn<QString>("memory");
        QTest::newRow("long, one selected") << false << 1 << " 1.2 MB" << " 1,234,567 bytes" << " 40 objects"
                                            << "75% RAM used";
        QTest::newRow("compact, two selected") << true << 2 << " 1.2 MB" << " 1,234,567b" << " 2 sel" << "75%";
    }

    void textsFromThePanelPerBits()
    {
        QFETCH(bool, compact);
        QFETCH(int, selected);
        // The compact bit is ORed in as 1u next to all indicator bits.
        setIndicatorBits(m_app->Opts(), kAllIndicatorBits | (compact ? 1u : 0u));
        PlaceholderPane pane;
        // The panel keeps its size texts with the unit the compact bit asked for.
        pane.SetStatusFacts([&] {
            // The facts are 40 objects, the row's selection count, then the exact and the adaptive
            // size texts; the bar puts a space in front of each size text.
            return PaneHost::StatusFacts{40, selected, compact ? QStringLiteral("1,234,567b") : QStringLiteral("1,234,567 bytes"),
                                         QStringLiteral("1.2 MB")};
        });
        auto bar = makeBar(&pane);
        QFETCH(QString, adaptive);
        QFETCH(QString, exact);
        QFETCH(QString, objects);
        QFETCH(QString, memory);
        // With one selected the long form still shows the total " 40 objects"; with two selected
        // the compact form shows " 2 sel".
        QCOMPARE(bar->PaneText(CmdStatBar::PaneSizeAdaptive), adaptive);
        QCOMPARE(bar->PaneText(CmdStatBar::PaneSizeExact), exact);
        QCOMPARE(bar->PaneText(CmdStatBar::PaneObjects), objects);
        QCOMPARE(bar->PaneText(CmdStatBar::PaneMemory), memory);
        // Caps on from the fixed key reader gives "CAPS".
        QCOMPARE(bar->PaneText(CmdStatBar::PaneCaps), QStringLiteral("CAPS"));
        // Off and unknown locks show nothing.
        QCOMPARE(bar->PaneText(CmdStatBar::PaneNum), QString());
        QCOMPARE(bar->PaneText(CmdStatBar::PaneScroll), QString());
        // The time comes from the real clock, so only its presence is checked.
        QVERIFY(!bar->PaneText(CmdStatBar::PaneTime).isEmpty());
    }

    void panelChangeReachesTheBar()
    {
        setIndicatorBits(m_app->Opts(), bits({AppOpts::IndicatorObjects, AppOpts::IndicatorExactSize}));
        PlaceholderPane pane;
        int selected = 0;
        QString exact;
        // The facts read the two locals by reference, so changing them and emitting
        // statusFactsChanged is how this panel reports a change.
        pane.SetStatusFacts([&] { return PaneHost::StatusFacts{5, selected, exact, {}}; });
        auto bar = makeBar(&pane);
        QCOMPARE(bar->PaneText(CmdStatBar::PaneObjects), QStringLiteral(" 5 objects"));
        QCOMPARE(bar->PaneText(CmdStatBar::PaneSizeExact), QString());
        selected = 3;
        exact = QStringLiteral("300 bytes");
        Q_EMIT pane.statusFactsChanged();
        // QTRY because the bar may handle the signal later; the exact size then shows with its
        // leading space.
        QTRY_COMPARE(bar->PaneText(CmdStatBar::PaneObjects), QStringLiteral(" 3 selected"));
        QCOMPARE(bar->PaneText(CmdStatBar::PaneSizeExact), QStringLiteral(" 300 bytes"));
    }

    void panesGrowWithTheirTextsAndShrinkOnRebuild()
    {
        setIndicatorBits(m_app->Opts(), bits({AppOpts::IndicatorExactSize}));
        PlaceholderPane pane;
        QString exact;
        pane.SetStatusFacts([&] { return PaneHost::StatusFacts{0, 0, exact, {}}; });
        auto bar = makeBar(&pane);
        // A pane has some width even while its text is empty.
        const int initial = bar->PaneWidth(CmdStatBar::PaneSizeExact);
        QVERIFY(initial > 0);
        exact = QStringLiteral("123,456,789,012 bytes");
        bar->UpdateIndicators();
        const int grown = bar->PaneWidth(CmdStatBar::PaneSizeExact);
        // The pane widens to hold the whole text, checked against the label's own font metrics.
        QVERIFY(grown > initial);
        auto *label = bar->findChild<QLabel *>(QStringLiteral("Pane%1").arg(CmdStatBar::PaneSizeExact));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= grown);
        exact = QStringLiteral("1 bytes");
        bar->UpdateIndicators();
        // A shorter text on an update keeps the grown width; only RebuildIndicators measures
        // afresh and shrinks the pane.
        QCOMPARE(bar->PaneWidth(CmdStatBar::PaneSizeExact), grown);
        bar->RebuildIndicators();
        QVERIFY(bar->PaneWidth(CmdStatBar::PaneSizeExact) < grown);
    }

    // ---- Free space ----

    void freeSpaceOfTheActiveFolder()
    {
        setIndicatorBits(m_app->Opts(), bits({AppOpts::IndicatorFreeSpace}));
        QTemporaryDir dir;
        PlaceholderPane pane;
        pane.SetStartupFolder(dir.path(), {});
        auto bar = makeBar(&pane);
        QByteArray asked;
        // The reader is handed the active panel's folder as bytes and answers in bytes: 1536 *
        // 1024 + 100 bytes is 1536 KB once the 100 are dropped, shown as "1.5 MB free".
        bar->FreeSpace().SetReader([&asked](const QByteArray &path) {
            asked = path;
            return std::optional<quint64>(quint64(1536) * 1024 + 100);
        });
        bar->RebuildIndicators();
        // QTRY because the read runs off the user-interface thread and its result arrives later.
        QTRY_COMPARE(bar->PaneText(CmdStatBar::PaneFree), QStringLiteral("1.5 MB free"));
        QCOMPARE(QFile::decodeName(asked), dir.path());
        // Switching to compact and updating reformats the known figure at once, with no wait for
        // another read.
        m_app->Opts().Set(BoolOpts::Mask(AppOpts::CompactIndicators), true);
        bar->UpdateIndicators();
        QCOMPARE(bar->PaneText(CmdStatBar::PaneFree), QStringLiteral("1.5 MB"));

        // An unreadable volume and a folder outside the file system show nothing, not an error.
        bar->FreeSpace().SetReader([](const QByteArray &) { return std::optional<quint64>(); });
        // After an empty answer from the reader the pane is blank, and it stays blank for a panel
        // whose folder is empty.
        bar->RebuildIndicators();
        QTRY_COMPARE(bar->PaneText(CmdStatBar::PaneFree), QString());
        pane.SetStartupFolder(QString(), {});
        bar->UpdateIndicators();
        QCOMPARE(bar->PaneText(CmdStatBar::PaneFree), QString());
    }

    void freeSpaceOfARealFolder()
    {
        setIndicatorBits(m_app->Opts(), bits({AppOpts::IndicatorFreeSpace}));
        QTemporaryDir dir;
        PlaceholderPane pane;
        pane.SetStartupFolder(dir.path(), {});
        auto bar = makeBar(&pane);
        QTRY_VERIFY(!bar->PaneText(CmdStatBar::PaneFree).isEmpty());
        // The real figure cannot be known, only its form: a whole number with at most one decimal,
        // a unit and " free".
        static const QRegularExpression form(QStringLiteral("^\\d+(\\.\\d)? (KB|MB|GB) free$"));
        QVERIFY2(form.match(bar->PaneText(CmdStatBar::PaneFree)).hasMatch(), qPrintable(bar->PaneText(CmdStatBar::PaneFree)));
    }

    void aSlowVolumeNeverBlocksTheBar()
    {
        setIndicatorBits(m_app->Opts(), bits({AppOpts::IndicatorFreeSpace, AppOpts::IndicatorObjects}));
        QTemporaryDir dir;
        PlaceholderPane pane;
        pane.SetStartupFolder(dir.path(), {});
        pane.SetStatusFacts([] { return PaneHost::StatusFacts{7, 0, {}, {}}; });
        auto bar = makeBar(&pane);
        // Waits until the read started by makeBar has finished, so the count checked below is the
        // stuck read alone.
        QTRY_COMPARE(bar->FreeSpace().RunningReads(), 0);

        // A dead mount: the read hangs until the test lets it go.
        auto gate = std::make_shared<QSemaphore>();
        // The counter and the semaphore are shared pointers, so the reader running on another
        // thread and the test use the same objects.
        auto reads = std::make_shared<std::atomic<int>>(0);
        bar->FreeSpace().SetReader([gate, reads](const QByteArray &) {
            ++*reads;
            // The reader blocks on the semaphore until the test releases it, standing for a mount
            // that does not answer.
            gate->acquire();
            return std::optional<quint64>(quint64(2048) * 1024);
        });
        bar->RebuildIndicators();
        // These return although the read has not; the other panes are filled meanwhile, and the
        // stuck volume is not asked again and again.
        for (int i = 0; i < 5; ++i)
            bar->UpdateIndicators();
        // Other panes are filled while the read hangs, and a RunningReads of 1 shows that the five
        // updates started no further reads on the stuck volume.
        QCOMPARE(bar->PaneText(CmdStatBar::PaneObjects), QStringLiteral(" 7 objects"));
        QCOMPARE(bar->FreeSpace().RunningReads(), 1);
        QTRY_COMPARE(reads->load(), 1);
        // Releasing more permits than needed lets the one waiting read return 2048 KB, shown as "2
        // MB free".
        gate->release(10);
        QTRY_COMPARE(bar->PaneText(CmdStatBar::PaneFree), QStringLiteral("2 MB free"));
        QTRY_COMPARE(bar->FreeSpace().RunningReads(), 0);
    }

    void keptFiguresOnlyForRemovableAndNetworkVolumes()
    {
        // FreeKB takes a path, its volume's mount point and whether that volume's figures are
        // kept, answers from what it already has, and reads in the background.
        FreeSpaceProbe probe;
        auto reads = std::make_shared<std::atomic<int>>(0);
        probe.SetReader([reads](const QByteArray &) {
            ++*reads;
            return std::optional<quint64>(quint64(*reads) * 1024);
        });
        QSignalSpy changed(&probe, &FreeSpaceProbe::changed);
        // Kept: read once, then again only after the cache was cleared.
        QCOMPARE(probe.FreeKB("/mnt/usb/a", "/mnt/usb", true), std::optional<quint64>());
        QTRY_COMPARE(probe.FreeKB("/mnt/usb/a", "/mnt/usb", true), std::optional<quint64>(1));
        // Another path on the same kept volume is answered from the kept figure, and the read
        // count stays at 1.
        QCOMPARE(probe.FreeKB("/mnt/usb/b", "/mnt/usb", true), std::optional<quint64>(1));
        QTRY_COMPARE(probe.RunningReads(), 0);
        QCOMPARE(reads->load(), 1);
        // After ClearCache the next question reads again, giving 2.
        probe.ClearCache();
        probe.FreeKB("/mnt/usb/a", "/mnt/usb", true);
        QTRY_COMPARE(probe.FreeKB("/mnt/usb/a", "/mnt/usb", true), std::optional<quint64>(2));
        // Another volume forgets the old figure at once: it says nothing about this one.
        QCOMPARE(probe.FreeKB("/home/u", "/home", false), std::optional<quint64>());
        // A question about another mount point gets no answer until the third read gives 3.
        QTRY_COMPARE(probe.FreeKB("/home/u", "/home", false), std::optional<quint64>(3));
        // Not kept: every question reads again.
        QTRY_VERIFY(probe.FreeKB("/home/u", "/home", false) > std::optional<quint64>(3));
        // The probe emits changed as reads finish, and at least three reads finished above.
        QVERIFY(changed.count() >= 3);
    }

    // A file system without blocks has no free space to speak of: nothing rather than "0 KB free".
    void freeBytesByFileSystem_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("shown");
        // /proc has no blocks, so neither it nor a file inside it gives a figure; a path that does
        // not exist gives none either.
        QTest::newRow("proc") << QByteArray("/proc") << false;
        QTest::newRow("proc file") << QByteArray("/proc/self/status") << false;
        QTest::newRow("temporary folder") << QFile::encodeName(QDir::tempPath()) << true;
        QTest::newRow("missing") << QByteArray("/nonexistent/x") << false;
    }
    void freeBytesByFileSystem()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, shown);
        // Called directly on the static reader, with no probe instance involved.
        QCOMPARE(FreeSpaceProbe::ReadFreeBytes(path).has_value(), shown);
    }

    // ---- Commands and menus ----

    void showHideCommandAndItsPolicy()
    {
        // A full main frame, so the bar, the router's state for the command and the stored choice
        // are checked together.
        auto frame = std::make_unique<CMainFrame>(*m_app);
        frame->ApplyShowState(CMainFrame::Show::Normal);
        frame->SetReady();
        CmdStatBar *bar = frame->StatBar();
        QVERIFY(bar);
        // The frame's statusBar() is this same bar.
        QCOMPARE(frame->statusBar(), bar);
        QVERIFY(bar->isVisible());
        QVERIFY(frame->Router().Update(cmd::StatusbarShow).checked);

        // The command toggles: run on a visible bar it hides it, and the router's checked state
        // follows.
        QVERIFY(frame->RunCommand(cmd::StatusbarShow));
        QVERIFY(!bar->isVisible());
        QVERIFY(!frame->Router().Update(cmd::StatusbarShow).checked);

        // The choice outlives the window.
        frame.reset();
        // A new frame over the same store starts with the bar hidden, so the choice was stored.
        frame = std::make_unique<CMainFrame>(*m_app);
        frame->ApplyShowState(CMainFrame::Show::Normal);
        frame->SetReady();
        QVERIFY(!frame->StatBar()->isVisible());

        // With the policy set, the command still reports success but changes nothing; clearing the
        // policy lets it show the bar again.
        m_app->SetPolicies({QStringLiteral("DisableMenuViewStatusbarShow")});
        QVERIFY(frame->RunCommand(cmd::StatusbarShow));
        QVERIFY(!frame->StatBar()->isVisible());
        m_app->SetPolicies({});
        QVERIFY(frame->RunCommand(cmd::StatusbarShow));
        QVERIFY(frame->StatBar()->isVisible());
    }

    void refreshAllRebuildsTheIndicators()
    {
        CMainFrame frame(*m_app);
        frame.SetReady();
        // The options change behind the frame; only RefreshAll makes the bar rebuild to Prompt and
        // Time.
        setIndicatorBits(m_app->Opts(), bits({AppOpts::IndicatorTime}));
        QVERIFY(frame.RunCommand(cmd::RefreshAll));
        QCOMPARE(frame.StatBar()->PaneIds(), (QList<int>{CmdStatBar::PanePrompt, CmdStatBar::PaneTime}));
    }

    void indicatorsDialogWritesAndStoresTheBits()
    {
        CMainFrame frame(*m_app);
        frame.SetReady();
        setIndicatorBits(m_app->Opts(), bits({AppOpts::IndicatorMemory}));
        frame.StatBar()->RebuildIndicators();
        bool seen = false;
        // RunCommand blocks in the dialog's modal loop, so this zero-delay timer fires while the
        // dialog is open and drives it from there.
        QTimer::singleShot(0, this, [&] {
            auto *dlg = qobject_cast<DlgIndicators *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            seen = true;
            QVERIFY(dlg->Box(1098)->isChecked());
            QVERIFY(!dlg->Box(1273)->isChecked());
            dlg->Box(1098)->setChecked(false);
            dlg->Box(1273)->setChecked(true);
            dlg->Box(1383)->setChecked(true);
            dlg->accept();
        });
        QVERIFY(frame.RunCommand(cmd::StatusbarIndicators));
        // seen shows that the timer found the dialog. Afterwards the bar holds only Objects, in
        // compact form, with a count of 0.
        QVERIFY(seen);
        QCOMPARE(frame.StatBar()->PaneIds(), (QList<int>{CmdStatBar::PanePrompt, CmdStatBar::PaneObjects}));
        QCOMPARE(frame.StatBar()->PaneText(CmdStatBar::PaneObjects), QStringLiteral(" 0 obj"));
        // A freshly loaded AppOpts reads what the dialog stored.
        AppOpts stored;
        stored.Load();
        QVERIFY(stored.IsOn(AppOpts::IndicatorObjects) && stored.IsOn(AppOpts::CompactIndicators));
        QVERIFY(!stored.IsOn(AppOpts::IndicatorMemory));

        // Switched off by policy: no dialog.
        m_app->SetPolicies({QStringLiteral("DisableMenuViewStatusbarIndicators")});
        // With the policy set no modal widget should appear; if one does, the timer closes it, so
        // the test ends instead of waiting on it.
        seen = false;
        QTimer::singleShot(0, this, [&] {
            if (QApplication::activeModalWidget()) {
                seen = true;
                QApplication::activeModalWidget()->close();
            }
        });
        QVERIFY(frame.RunCommand(cmd::StatusbarIndicators));
        QVERIFY(!seen);
    }

    void contextMenuPostsItsCommands()
    {
        PlaceholderPane pane;
        QList<int> posted;
        auto bar = makeBar(&pane, &posted);
        // The menu is built with no parent, so the test owns and deletes it.
        std::unique_ptr<QMenu> menu(bar->BuildContextMenu(nullptr));
        const QList<QAction *> actions = menu->actions();
        // Four items in fixed order: Indicators, then the show toggles for Toolbar, Drive bar and
        // Status bar.
        QCOMPARE(actions.size(), 4);
        const QStringList texts{QStringLiteral("&Indicators..."), QStringLiteral("Show &Toolbar"),
                                QStringLiteral("Show &Drive bar"), QStringLiteral("Show &Status bar")};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(actions[i]->text(), texts[i]);
        QVERIFY(!actions[0]->isCheckable());
        // Checked and enabled states come from the commandState hook in makeBar: Drive bar
        // checked, Status bar not, Toolbar disabled.
        QVERIFY(actions[2]->isChecked() && !actions[3]->isChecked());
        QVERIFY(!actions[1]->isEnabled());
        // Triggering posts through the postCommand hook in the order triggered, not in menu order.
        actions[3]->trigger();
        actions[0]->trigger();
        QCOMPARE(posted, (QList<int>{cmd::StatusbarShow, cmd::StatusbarIndicators}));
    }

    void menuHelpTakesThePromptPaneAndGivesItBack()
    {
        PlaceholderPane pane;
        auto bar = makeBar(&pane);
        bar->show();
        QVERIFY(bar->PromptPane()->isVisible());
        // A menu-help message takes the prompt pane's place; clearing it brings the pane back.
        bar->showMessage(QStringLiteral("Copies the selected objects"));
        QVERIFY(!bar->PromptPane()->isVisible());
        bar->clearMessage();
        QVERIFY(bar->PromptPane()->isVisible());
    }
};

KORV_TEST_MAIN(TestStatusBar)
#include "test_statusbar.moc"
