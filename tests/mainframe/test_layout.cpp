// The arrangement of the two panels, the scaling of the split positions, and window placement.
#include "companion/policies.h"
#include "companion/regkey.h"
#include "mainframe/korvsplit.h"
#include "mainframe/panehost.h"
#include "mainframe/panellayout.h"
#include "mainframe/placement.h"
#include "settings/frameopts.h"
#include "testenv.h"
#include "testmain.h"

#include <QSplitterHandle>
#include <QVBoxLayout>
#include <QtTest>

using namespace korv;

namespace {

// A splitter of known size in a shown window, with two placeholder panes.
struct Fixture
{
    // Resets the options, then applies the given flags and stored split positions; 0 stands for no
    // stored position, as noStoredPositionMeansHalf shows. The host gets a margin-free layout so
    // the splitter fills it exactly, giving known pane sizes.
    explicit Fixture(quint32 flags = FrameOpts::kDefaultFlags, quint32 splitX = 0, quint32 splitY = 0)
    {
        opts.Reset();
        opts.SetFlags(flags);
        opts.SetNum(FrameOpts::SplitX, splitX);
        opts.SetNum(FrameOpts::SplitY, splitY);
        auto *l = new QVBoxLayout(&host);
        l->setContentsMargins(0, 0, 0, 0);
        splitter = new KorvSplit(Qt::Horizontal, &host);
        l->addWidget(splitter);
        a = new PlaceholderPane(splitter);
        b = new PlaceholderPane(splitter);
        layout = std::make_unique<PanelLayout>(opts, splitter, a, b);
        host.resize(807, 507); // 800 and 500 for the panes besides the 7-pixel bar
        // Sizes are applied once the shown window is laid out, which is why the tests wait with
        // QTRY_COMPARE before the first check.
        host.show();
    }
    QList<int> sizes() const { return splitter->sizes(); }

    FrameOpts opts;
    QWidget host;
    // The splitter and both panes are owned by host through Qt parenting.
    KorvSplit *splitter = nullptr;
    PlaceholderPane *a = nullptr;
    PlaceholderPane *b = nullptr;
    // Declared last, so it is destroyed first, before host deletes the splitter and panes it
    // points to; opts, declared first, outlives both.
    std::unique_ptr<PanelLayout> layout;
};

// Drags the bar between the two panes horizontally by the given pixels, with press, move and
// release on handle 1. It therefore suits only side-by-side splits.
void dragBar(KorvSplit *splitter, int by)
{
    QSplitterHandle *h = splitter->handle(1);
    const QPoint start = h->rect().center();
    QTest::mousePress(h, Qt::LeftButton, {}, start);
    QTest::mouseMove(h, start + QPoint(by, 0));
    QTest::mouseRelease(h, Qt::LeftButton, {}, start + QPoint(by, 0));
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows give a, b, c and a*b/c rounded to nearest with halves away from zero. 1*3/2 = 1.5 gives
    // 2, -1.5 gives -2, and 10/3 = 3.33 gives 3.
    void mulDiv_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("result");
        QTest::addRow("exact") << 200 << 1600 << 800 << 400;
        QTest::addRow("half rounds up") << 1 << 3 << 2 << 2;
        QTest::addRow("below half rounds down") << 10 << 1 << 3 << 3;
        QTest::addRow("negative half away from zero") << -1 << 3 << 2 << -2;
        // The product 4e12 exceeds int, yet the result 1e6 must come out, so the product is formed
        // in a wider type.
        QTest::addRow("no overflow") << 2000000 << 2000000 << 4000000 << 1000000;
        // A zero divisor gives 0 instead of trapping.
        QTest::addRow("divide by zero") << 5 << 5 << 0 << 0;
    }

    void mulDiv()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, result);
        QCOMPARE(MulDiv(a, b, c), result);
    }

    // Each area is fed to one SplitScaler in turn, scaling x and y by the ratio of the new area to
    // the remembered one.
    void scaler_data()
    {
        QTest::addColumn<QList<QSize>>("areas");
        QTest::addColumn<quint32>("x");
        QTest::addColumn<quint32>("y");
        QTest::addColumn<quint32>("wantX");
        QTest::addColumn<quint32>("wantY");
        QTest::addRow("first size only remembered") << QList<QSize>{{800, 500}} << 300u << 200u << 300u << 200u;
        // 300*1600/800 = 600 and 200*750/500 = 300.
        QTest::addRow("wider and taller") << QList<QSize>{{800, 500}, {1600, 750}} << 300u << 200u << 600u << 300u;
        QTest::addRow("same size") << QList<QSize>{{800, 500}, {800, 500}} << 300u << 200u << 300u << 200u;
        // 301*801/800 = 301.38 rounds back to 301.
        QTest::addRow("rounded") << QList<QSize>{{800, 500}, {801, 500}} << 301u << 200u << 301u << 200u;
        // A minimized window reports an empty area: neither scaled to 0 nor taken as the base of
        // the next scaling.
        QTest::addRow("minimized and back") << QList<QSize>{{800, 500}, {0, 0}, {800, 500}} << 300u << 200u << 300u << 200u;
        // The empty area is skipped, so the base stays 800x500: 300*1600/800 = 600 and
        // 200*1000/500 = 400.
        QTest::addRow("minimized then larger") << QList<QSize>{{800, 500}, {0, 0}, {1600, 1000}} << 300u << 200u << 600u << 400u;
        // A zero width counts as empty even with a nonzero height.
        QTest::addRow("zero width") << QList<QSize>{{800, 500}, {0, 500}} << 300u << 200u << 300u << 200u;
    }

    void scaler()
    {
        QFETCH(QList<QSize>, areas);
        QFETCH(quint32, x);
        QFETCH(quint32, y);
        QFETCH(quint32, wantX);
        QFETCH(quint32, wantY);
        // Resize updates x and y in place through references, so their final values hold the
        // result of the whole sequence.
        SplitScaler s;
        for (const QSize &area : areas)
            s.Resize(area, x, y);
        QCOMPARE(x, wantX);
        QCOMPARE(y, wantY);
        QVERIFY(!s.Remembered().isEmpty());
    }

    // With no stored position both panes get half of the 800 pixels. The halves of the width and
    // of the 500-pixel height are written back as the stored positions.
    void noStoredPositionMeansHalf()
    {
        Fixture f;
        QTRY_COMPARE(f.sizes(), (QList<int>{400, 400}));
        QCOMPARE(f.opts.Num(FrameOpts::SplitX), 400u);
        QCOMPARE(f.opts.Num(FrameOpts::SplitY), 250u);
    }

    void storedPositionAndScaling()
    {
        // A stored SplitX of 200 gives panes 200 and 800-200 = 600.
        Fixture f(FrameOpts::kDefaultFlags, 200);
        QTRY_COMPARE(f.sizes(), (QList<int>{200, 600}));
        // Scaled with the whole area, bar included: 200 * 1607 / 807.
        f.host.resize(1607, 507);
        // 200*1607/807 = 398.27 rounds to 398, and the second pane gets 1600-398 = 1202.
        QTRY_COMPARE(f.opts.Num(FrameOpts::SplitX), 398u);
        QCOMPARE(f.sizes(), (QList<int>{398, 1202}));
        // A tiny position keeps the least pane size (or the pane's own least size, when larger).
        f.opts.SetNum(FrameOpts::SplitX, 3);
        f.layout->ApplySplitPosition();
        QVERIFY(f.sizes().first() >= CSplitter2::kMinPane);
        // The position is raised only to the least size, not reset to half.
        QVERIFY(f.sizes().first() < 20);
    }

    // Maximize hides the other pane, ShowOnly trades which one is visible, and Split brings both
    // back with a still first. Swap exchanges the panel indices and the splitter order.
    void maximizeSplitSwap()
    {
        Fixture f;
        QTRY_COMPARE(f.sizes(), (QList<int>{400, 400}));
        f.layout->Maximize(f.b);
        QVERIFY(!f.layout->IsSplit());
        QVERIFY(f.b->isVisible());
        QVERIFY(!f.a->isVisible());
        // Tab while maximized shows the other panel in the same place.
        f.layout->ShowOnly(f.a);
        QVERIFY(f.a->isVisible() && !f.b->isVisible());
        f.layout->Split();
        QVERIFY(f.layout->IsSplit());
        QVERIFY(f.a->isVisible() && f.b->isVisible());
        QCOMPARE(f.splitter->widget(0), f.a);

        f.layout->Swap();
        QCOMPARE(f.a->PanelIndex(), 1);
        QCOMPARE(f.b->PanelIndex(), 0);
        QCOMPARE(f.layout->Pane(0), f.b);
        QCOMPARE(f.splitter->widget(0), f.b);
        // The halves are equal, so this check cannot tell whether sizes moved with the panes.
        QCOMPARE(f.sizes(), (QList<int>{400, 400}));
    }

    // SplitInDirection(true) means side by side, with horizontal orientation and SideBySide on.
    // Its result reports whether the split was equalised, turned or newly split.
    void splitDirections()
    {
        Fixture f(FrameOpts::kDefaultFlags, 100);
        QTRY_COMPARE(f.sizes(), (QList<int>{100, 700}));
        // Split Vertically while split vertically makes both panes equal.
        QCOMPARE(f.layout->SplitInDirection(true), PanelLayout::SplitResult::Equalised);
        // The equalised position is half of the 800-pixel width.
        QCOMPARE(f.opts.Num(FrameOpts::SplitX), 400u);
        QCOMPARE(f.sizes(), (QList<int>{400, 400}));
        // The other direction turns the split and uses its own position.
        f.opts.SetNum(FrameOpts::SplitY, 150);
        QCOMPARE(f.layout->SplitInDirection(false), PanelLayout::SplitResult::Turned);
        QVERIFY(!f.opts.IsOn(FrameOpts::SideBySide));
        QCOMPARE(f.splitter->orientation(), Qt::Vertical);
        // The vertical split has 507-7 = 500 pixels, so 150 leaves 350.
        QCOMPARE(f.sizes(), (QList<int>{150, 350}));
        // From maximized, the direction asked for.
        f.layout->Maximize(f.a);
        QCOMPARE(f.layout->SplitInDirection(true), PanelLayout::SplitResult::Split);
        QVERIFY(f.layout->IsSplit() && f.opts.IsOn(FrameOpts::SideBySide));
        QCOMPARE(f.splitter->orientation(), Qt::Horizontal);
    }

    // The lock is asked through the lambda at each drag. The empty policy file leaves it off, so
    // the first drag moves the bar and stores the position. The rewritten file switches it on, so
    // the second drag changes nothing.
    void dragStoresPositionUnlessLocked()
    {
        test::TempStore store;
        const QString file = store.writeFile(QStringLiteral("policies.reg"), QByteArray());
        Policies policies(file);
        Fixture f;
        // Any nonzero policy value locks the bar.
        f.splitter->SetDragLock([&] { return policies.IsOn(QStringLiteral("LockPositionMainSplitter"), 0) != 0; });
        QTRY_COMPARE(f.sizes(), (QList<int>{400, 400}));
        dragBar(f.splitter, -100);
        // From 400/400, dragging by -100 gives 300/500.
        QCOMPARE(f.sizes(), (QList<int>{300, 500}));
        QCOMPARE(f.opts.Num(FrameOpts::SplitX), 300u);

        store.writeFile(QStringLiteral("policies.reg"), "REGEDIT4\n\n[Policies]\n\"LockPositionMainSplitter\"=dword:00000001\n");
        dragBar(f.splitter, 150);
        QCOMPARE(f.sizes(), (QList<int>{300, 500}));
        QCOMPARE(f.opts.Num(FrameOpts::SplitX), 300u);
    }

    void placeOnScreen_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("placed");
        const QList<QRect> one{QRect(0, 0, 1280, 770)};
        const QList<QRect> two{QRect(0, 0, 1280, 770), QRect(1280, 0, 1920, 1050)};
        QTest::addRow("on screen stays") << QRect(100, 100, 800, 600) << one << QRect(100, 100, 800, 600);
        QTest::addRow("partly on screen stays") << QRect(1000, 500, 800, 600) << one << QRect(1000, 500, 800, 600);
        // Off the only screen, so it is centred: (1280-800)/2 = 240 and (770-600)/2 = 85.
        QTest::addRow("removed monitor: centred") << QRect(1500, 100, 800, 600) << one << QRect(240, 85, 800, 600);
        // Shrunk to leave 10 pixels on each side, 1280-20 = 1260 and 770-20 = 750, then placed at
        // 10,10.
        QTest::addRow("too large: shrunk and centred") << QRect(-3000, 0, 1500, 900) << one << QRect(10, 10, 1260, 750);
        // Off both screens and nearest the second, so it is centred there: 1280+(1920-400)/2 =
        // 2040 and (1050-300)/2 = 375.
        QTest::addRow("nearest of two") << QRect(3400, 100, 400, 300) << two << QRect(2040, 375, 400, 300);
        QTest::addRow("on the second stays") << QRect(1500, 100, 400, 300) << two << QRect(1500, 100, 400, 300);
    }

    void placeOnScreen()
    {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, placed);
        QCOMPARE(PlaceOnScreen(saved, screens), placed);
    }

    // Stores a placement with negative coordinates, loads it back, then reads the raw values to
    // check the edge convention and the empty case.
    void placementRoundTrip()
    {
        test::TempStore store;
        // Before anything is stored, Load returns nothing.
        QVERIFY(!FramePlacement::Load());
        FramePlacement p{2, QRect(-1200, -20, 900, 640)};
        p.Store();
        const std::optional<FramePlacement> back = FramePlacement::Load();
        QVERIFY(back);
        QCOMPARE(back->show, 2);
        QCOMPARE(back->rect, p.rect);
        // As window rectangles are counted: right and bottom are exclusive.
        RegKey key;
        QVERIFY(key.Open(QString::fromLatin1(kAppKeyPath) + QStringLiteral("\\Frame Window")));
        // Stored as DWORDs, so negative values are read back through qint32. Right is -1200+900 =
        // -300, one past QRect::right(), and bottom is -20+640 = 620.
        QCOMPARE(qint32(key.GetDWORD(QStringLiteral("Right"), 0)), -300);
        QCOMPARE(qint32(key.GetDWORD(QStringLiteral("Bottom"), 0)), 620);
        // Top equal to bottom means nothing was saved.
        key.SetDWORD(QStringLiteral("Bottom"), quint32(-20));
        QVERIFY(!FramePlacement::Load());
    }
};

KORV_TEST_MAIN(TestLayout)
#include "test_layout.moc"
