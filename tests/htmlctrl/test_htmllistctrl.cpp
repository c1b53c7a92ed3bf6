/*
 * Tests CHTMLListCtrl, a scrolling list of markup items. Each test runs on a shown window with a
 * 13-pixel font and no frame, so heights and positions are predictable. makeList creates and shows
 * the widget, waits for it to be exposed, and only then calls Create. Recorder catches every
 * notify and command signal in order, so tests compare exact sequences of codes and indexes. The
 * tests follow a list from inserting through keyboard, wheel and mouse use to deletion, relayout
 * and painting.
 */
#include "htmlctrl/htmllistctrl.h"
#include "testmain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace korv;

namespace {

using Note = QPair<int, int>; // (code, index)

// Every notification and command in the order they were sent; a command shows as (-id, -1).
struct Recorder
{
    QList<Note> notes;
    explicit Recorder(CHTMLListCtrl *list)
    {
        // The list itself is the connection's context, so these connections end when the list is
        // destroyed.
        QObject::connect(list, &CHTMLListCtrl::notify, list, [this](int code, int index) { notes.append({code, index}); });
        // Commands are negated so that they share one list with notifications: a click on link 13
        // shows as (-13, -1).
        QObject::connect(list, &CHTMLListCtrl::command, list, [this](int id) { notes.append({-id, -1}); });
    }
    // Returns what was recorded so far and empties the recorder, so each check sees only what the
    // last action sent.
    QList<Note> take() { return std::exchange(notes, {}); }
};

// A list on screen with a fixed font, so heights do not depend on the machine's default.
std::unique_ptr<CHTMLListCtrl> makeList(quint32 style = 0, QSize size = QSize(300, 200))
{
    auto list = std::make_unique<CHTMLListCtrl>();
    QFont font = list->font();
    font.setPixelSize(13);
    list->setFont(font);
    list->setFrameShape(QFrame::NoFrame);
    list->resize(size);
    list->show();
    // Returning null makes the caller's QVERIFY fail when the window never shows.
    if (!QTest::qWaitForWindowExposed(list.get()))
        return nullptr;
    list->Create(12, style);
    return list;
}

QPoint centreOf(const QRect &r)
{
    return r.center();
}

} // namespace

class TestHtmlListCtrl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heights();
    void hiddenItems();
    void batchMatchesSingleInserts();
    void layOutScrollsToTop();
    void selectOutOfRange_data();
    void selectOutOfRange();
    void shortListHasNoScrolling();
    void keys_data();
    void keys();
    void pageKeys();
    void scrollSteps();
    void mouseNotificationOrder();
    void hotLink();
    void deleteAllAndData();
    void relayoutAfterResize();
    void measuresLaterKeepingTheView();
    void paintsSelectionAndBoxes();
};

void TestHtmlListCtrl::heights()
{
    auto list = makeList();
    QVERIFY(list);
    const int one = list->InsertItem(QStringLiteral("<a>one line</a>"));
    const int two = list->InsertItem(QStringLiteral("<a>two</a><br><t>lines</t>"));
    const int fixed = list->InsertItem(QStringLiteral("fixed"), -1, 24);
    QCOMPARE(one, 0);
    QCOMPARE(fixed, 2);
    const int line = QFontMetrics(list->font()).height();
    // A one-line item measures the font's line height plus 10, within one pixel. A two-line item
    // measures at least two lines plus 9.
    QVERIFY(qAbs(list->GetItemHeight(one) - (line + 10)) <= 1);
    QVERIFY(list->GetItemHeight(two) >= 2 * line + 9);
    QCOMPARE(list->GetItemHeight(fixed), 24);
    // A given height such as 24 is used as is, and the total is the plain sum of the item heights.
    QCOMPARE(list->totalHeight(), list->GetItemHeight(one) + list->GetItemHeight(two) + 24);
    QCOMPARE(list->GetItemRect(two).top(), list->GetItemHeight(one));
    // Two pixels below the first item's height already finds item two, since the rects stack from
    // 0 with no gap.
    QCOMPARE(list->itemAt(QPoint(10, list->GetItemHeight(one) + 2)), two);

    // Check boxes and images take room from the text, so a long text grows taller.
    const int plain = list->InsertItem(QString(QStringLiteral("word ")).repeated(11));
    const int before = list->GetItemHeight(plain);
    QPixmap image(120, 16);
    image.fill(Qt::blue);
    list->SetImageList({image});
    list->SetStyle(HTMLLIST_STYLE_CHECKBOX | HTMLLIST_STYLE_IMAGES);
    // The same eleven words lose width to the box and the 120-pixel image, so they wrap into more
    // lines.
    const int withBox = list->InsertItem(QString(QStringLiteral("word ")).repeated(11), 0);
    QVERIFY2(list->GetItemHeight(withBox) > before,
             qPrintable(QStringLiteral("%1 vs %2").arg(list->GetItemHeight(withBox)).arg(before)));
}

void TestHtmlListCtrl::hiddenItems()
{
    auto list = makeList();
    QVERIFY(list);
    list->InsertItem(QStringLiteral("a"), -1, 30);
    // The last two arguments are the checked state and visibility. This hidden item keeps its 40,
    // but it adds nothing to the total, has an empty rect, and lets y = 35 fall in the next item.
    const int hidden = list->InsertItem(QStringLiteral("hidden"), -1, 40, false, false);
    const int last = list->InsertItem(QStringLiteral("c"), -1, 30);
    QCOMPARE(list->totalHeight(), 60);
    QVERIFY(list->GetItemRect(hidden).isEmpty());
    QCOMPARE(list->GetItemRect(last).top(), 30);
    QCOMPARE(list->itemAt(QPoint(5, 35)), last);

    list->SetItemVisible(hidden, true);
    list->LayOut();
    // Shown again, it takes its 40 between the two 30s: the tops become 0, 30 and 70, and the
    // total becomes 100.
    QCOMPARE(list->totalHeight(), 100);
    QCOMPARE(list->GetItemRect(hidden).top(), 30);
    QCOMPARE(list->GetItemRect(last).top(), 70);
    // Hiding takes effect at once, with no LayOut call.
    list->SetItemVisible(hidden, false);
    QCOMPARE(list->totalHeight(), 60);
    QCOMPARE(list->itemAt(QPoint(5, 35)), last);
}

// Appending many items at once places, hides and keeps the data of each as appending them one by
// one does.
void TestHtmlListCtrl::batchMatchesSingleInserts()
{
    auto single = makeList();
    auto batch = makeList();
    QVERIFY(single && batch);
    std::vector<CHTMLListCtrl::NewItem> items(4);
    items[0].text = QStringLiteral("<a>fixed</a>");
    items[0].height = 30;
    items[1].text = QStringLiteral("hidden");
    items[1].visible = false;
    items[2].text = QStringLiteral("<a>two</a><br><t>lines</t>");
    items[2].checked = true;
    items[3].text = QString(QStringLiteral("word ")).repeated(40); // wraps
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].data = int(i) * 10;
        const CHTMLListCtrl::NewItem &n = items[i];
        // The reference list inserts each item singly and sets its data afterwards.
        single->SetItemData(single->InsertItem(n.text, n.image, n.height, n.checked, n.visible), n.data);
    }
    // The single list gets this item last and the batch list first. So batch item i+1 is compared
    // with single item i, while the totals still match.
    single->InsertItem(QStringLiteral("before the batch"));
    batch->InsertItem(QStringLiteral("before the batch"));
    // InsertItems returns the index of the first item it added, here 1.
    QCOMPARE(batch->InsertItems(items), 1);
    QCOMPARE(batch->GetItemCount(), 5);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(batch->GetItemHeight(i + 1), single->GetItemHeight(i));
        QCOMPARE(batch->IsItemVisible(i + 1), items[size_t(i)].visible);
        QCOMPARE(batch->GetCheck(i + 1), items[size_t(i)].checked);
        QCOMPARE(*batch->itemData<int>(i + 1), i * 10);
    }
    QCOMPARE(batch->totalHeight(), single->totalHeight());
    QVERIFY(batch->GetItemRect(2).isEmpty());
    // Item 3 starts right after item 1, because hidden item 2 takes no room.
    QCOMPARE(batch->GetItemRect(3).top(), batch->GetItemRect(1).bottom() + 1);
}

void TestHtmlListCtrl::layOutScrollsToTop()
{
    auto list = makeList();
    QVERIFY(list);
    for (int i = 0; i < 30; ++i)
        list->InsertItem(QStringLiteral("item %1").arg(i), -1, 40);
    list->Select(29);
    // Selecting the last of 30 rows of 40 scrolls only until that row's bottom reaches the view's
    // bottom: 1200 minus the view height.
    QCOMPARE(list->verticalScrollBar()->value(), 30 * 40 - list->viewport()->height());
    list->LayOut();
    // LayOut puts the scroll back at the top even with an item selected.
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QCOMPARE(list->GetItemRect(0).top(), 0);
}

void TestHtmlListCtrl::selectOutOfRange_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    // 3 equals the item count, one past the last index.
    QTest::newRow("count") << 3;
    QTest::newRow("far") << 1000;
}

void TestHtmlListCtrl::selectOutOfRange()
{
    QFETCH(int, index);
    auto list = makeList();
    QVERIFY(list);
    for (int i = 0; i < 3; ++i)
        list->InsertItem(QStringLiteral("x"));
    list->Select(1);
    Recorder rec(list.get());
    list->Select(index);
    QCOMPARE(list->GetSelectedIndex(), 1);
    // An out-of-range Select keeps the old selection and sends nothing. The next valid one sends a
    // single (1, 2), the code that comes with each selection change in these tests.
    QVERIFY(rec.notes.isEmpty());
    list->Select(2);
    QCOMPARE(rec.take(), (QList<Note>{{1, 2}}));
}

void TestHtmlListCtrl::shortListHasNoScrolling()
{
    auto list = makeList();
    QVERIFY(list);
    for (int i = 0; i < 4; ++i)
        list->InsertItem(QStringLiteral("x"), -1, 40);
    // Four rows of 40 fit in the 200-pixel view, so the scroll range is empty and PageDown only
    // moves the selection, to the last item.
    QCOMPARE(list->verticalScrollBar()->maximum(), 0);
    QTest::keyClick(list.get(), Qt::Key_PageDown);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QCOMPARE(list->GetSelectedIndex(), 3);
}

void TestHtmlListCtrl::keys_data()
{
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    // Five items, 0 to 4.
    QTest::newRow("Down, none selected: last") << QList<int>{} << -1 << int(Qt::Key_Down) << 4;
    QTest::newRow("Up, none selected: first") << QList<int>{} << -1 << int(Qt::Key_Up) << 0;
    QTest::newRow("Down") << QList<int>{} << 1 << int(Qt::Key_Down) << 2;
    QTest::newRow("Down stays on the last") << QList<int>{} << 4 << int(Qt::Key_Down) << 4;
    QTest::newRow("Up stays on the first") << QList<int>{} << 0 << int(Qt::Key_Up) << 0;
    QTest::newRow("Home") << QList<int>{} << 3 << int(Qt::Key_Home) << 0;
    QTest::newRow("End") << QList<int>{} << 1 << int(Qt::Key_End) << 4;
    // Down from 1 passes hidden items 2 and 3 and lands on 4. Up from 4 goes the other way and
    // lands on 1.
    QTest::newRow("Down skips hidden") << QList<int>{2, 3} << 1 << int(Qt::Key_Down) << 4;
    QTest::newRow("Up skips hidden") << QList<int>{2, 3} << 4 << int(Qt::Key_Up) << 1;
    // With nothing selected, Down takes the last visible item, so a hidden item 4 gives 3.
    QTest::newRow("Down, none selected, last hidden") << QList<int>{4} << -1 << int(Qt::Key_Down) << 3;
    QTest::newRow("Home, first hidden") << QList<int>{0} << 3 << int(Qt::Key_Home) << 1;
    QTest::newRow("End, last hidden") << QList<int>{3, 4} << 0 << int(Qt::Key_End) << 2;
    QTest::newRow("Down at the last visible") << QList<int>{4} << 3 << int(Qt::Key_Down) << 3;
}

void TestHtmlListCtrl::keys()
{
    QFETCH(QList<int>, hidden);
    QFETCH(int, selected);
    QFETCH(int, key);
    QFETCH(int, expected);
    auto list = makeList();
    QVERIFY(list);
    for (int i = 0; i < 5; ++i)
        list->InsertItem(QStringLiteral("<a>%1</a>").arg(i), -1, 0, false, !hidden.contains(i));
    if (selected >= 0)
        list->Select(selected);
    Recorder rec(list.get());
    QTest::keyClick(list.get(), Qt::Key(key));
    QCOMPARE(list->GetSelectedIndex(), expected);
    // Every key sends exactly one (1, index), even when the selection stays where it was, as with
    // Down on the last item.
    QCOMPARE(rec.take(), (QList<Note>{{1, expected}}));
}

void TestHtmlListCtrl::pageKeys()
{
    auto list = makeList(HTMLLIST_STYLE_CHECKBOX, QSize(300, 200));
    QVERIFY(list);
    for (int i = 0; i < 20; ++i)
        list->InsertItem(QStringLiteral("item %1").arg(i), -1, 40);
    QScrollBar *bar = list->verticalScrollBar();
    // 20 rows of 40 make 800 pixels against a 200-pixel view, so the bar runs from 0 to 600.
    QCOMPARE(bar->maximum(), 800 - 200);
    Recorder rec(list.get());

    // None selected: the page's old centre moves with the scroll.
    QTest::keyClick(list.get(), Qt::Key_PageDown);
    QCOMPARE(bar->value(), 200);
    // The old centre y = 100 becomes 300 after the 200-pixel scroll, and 300 falls in item 7,
    // which spans 280 to 320.
    QCOMPARE(list->GetSelectedIndex(), 7);
    // From item 7 (centre 300) a page down lands under 500: item 12.
    QTest::keyClick(list.get(), Qt::Key_PageDown);
    QCOMPARE(bar->value(), 400);
    QCOMPARE(list->GetSelectedIndex(), 12);
    // The scroll reaches the end: the last item.
    QTest::keyClick(list.get(), Qt::Key_PageDown);
    QCOMPARE(bar->value(), 600);
    QCOMPARE(list->GetSelectedIndex(), 19);
    QCOMPARE(rec.take(), (QList<Note>{{1, 7}, {1, 12}, {1, 19}}));
    // Already there: only a repaint.
    QTest::keyClick(list.get(), Qt::Key_PageDown);
    QCOMPARE(list->GetSelectedIndex(), 19);
    QVERIFY(rec.take().isEmpty());

    QTest::keyClick(list.get(), Qt::Key_PageUp);
    QCOMPARE(bar->value(), 400);
    // Item 19's centre 780 moved up by 200 is 580, inside item 14 (560 to 600). The bar goes from
    // 600 to 400.
    QCOMPARE(list->GetSelectedIndex(), 14);
    QTest::keyClick(list.get(), Qt::Key_PageUp);
    QTest::keyClick(list.get(), Qt::Key_PageUp);
    QCOMPARE(bar->value(), 0);
    // As on the way down, once the scroll reaches its end (here the top) the selection jumps to
    // the first item.
    QCOMPARE(list->GetSelectedIndex(), 0);

    // Space toggles the selected box and reports the selection.
    rec.take();
    QTest::keyClick(list.get(), Qt::Key_Space);
    QVERIFY(list->GetCheck(0));
    // Unlike a click on the box, which also sends code 5, Space reports only the selection.
    QCOMPARE(rec.take(), (QList<Note>{{1, 0}}));
}

void TestHtmlListCtrl::scrollSteps()
{
    auto list = makeList();
    QVERIFY(list);
    for (int i = 0; i < 20; ++i)
        list->InsertItem(QStringLiteral("item %1").arg(i), -1, 40);
    QScrollBar *bar = list->verticalScrollBar();

    const QPoint at = list->viewport()->rect().center();
    QWheelEvent down(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &down);
    // One wheel notch of 120 scrolls one 40-pixel row. The 240 that follows is two notches up, and
    // the value stops at 0.
    QCOMPARE(bar->value(), 40);
    QWheelEvent upTwo(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &upTwo);
    QCOMPARE(bar->value(), 0);

    // From 0, a single step reaches 50 and a page step then 100. Three page steps back stop at 0
    // rather than going below it.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(bar->value(), 50);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(bar->value(), 100);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(bar->value(), 0);
    bar->setValue(bar->maximum() - 10);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Ten pixels before the end, a page step stops at the maximum instead of passing it.
    QCOMPARE(bar->value(), bar->maximum());
    // The items follow the scroll at once.
    QCOMPARE(list->GetItemRect(19).bottom(), list->viewport()->height() - 1);
}

void TestHtmlListCtrl::mouseNotificationOrder()
{
    auto list = makeList(HTMLLIST_STYLE_CHECKBOX);
    QVERIFY(list);
    list->InsertItem(QStringLiteral("<a1>WWWWWWWWWW</a1> plain text after"));
    list->InsertItem(QStringLiteral("second"));
    QWidget *vp = list->viewport();
    const QRect item = list->GetItemRect(0);
    // The box point sits 7 pixels right of CheckBoxLeft in the item. The link point is 5 pixels
    // past the left margin plus the box width, where the link text starts.
    const QPoint box(item.left() + CHTMLListCtrl::CheckBoxLeft + 7, item.center().y());
    const QPoint onLink(item.left() + CHTMLListCtrl::MarginLeft + CHTMLListCtrl::CheckBoxWidth + 5,
                        item.top() + CHTMLListCtrl::MarginTop + 5);
    const QPoint plain(item.right() - 5, onLink.y());
    const QPoint below(10, list->totalHeight() + 10);
    Recorder rec(list.get());

    QTest::mouseClick(vp, Qt::LeftButton, {}, box);
    QVERIFY(list->GetCheck(0));
    // A click on the box toggles it and sends codes 2, 5, 1 and 3 for item 0, in that order. The
    // click also gives the list the focus.
    QCOMPARE(rec.take(), (QList<Note>{{2, 0}, {5, 0}, {1, 0}, {3, 0}}));
    QVERIFY(list->hasFocus());

    QTest::mouseMove(vp, onLink);
    // The value follows the link number on top of 12: the bare <a> gives 12 in hotLink, and <a1>
    // gives 13 here.
    QCOMPARE(list->hotLink(), 13);
    QTest::mouseClick(vp, Qt::LeftButton, {}, onLink);
    // A click on the link sends the plain-click codes without 5, then command 13. The box stays
    // checked.
    QCOMPARE(rec.take(), (QList<Note>{{2, 0}, {1, 0}, {3, 0}, {-13, -1}}));
    QVERIFY(list->GetCheck(0));

    QTest::mouseMove(vp, plain);
    // 0 stands for no hot link, as over plain text.
    QCOMPARE(list->hotLink(), 0);
    QTest::mouseClick(vp, Qt::RightButton, {}, list->GetItemRect(1).center());
    QCOMPARE(list->GetSelectedIndex(), 1);
    // A right click selects item 1 and sends codes 6, 1 and then 7.
    QCOMPARE(rec.take(), (QList<Note>{{6, 1}, {1, 1}, {7, 1}}));

    QTest::mouseDClick(vp, Qt::LeftButton, {}, centreOf(list->GetItemRect(1)));
    // Only (4, 1) is looked for, since the presses that make up the double click send their own
    // notes first.
    QVERIFY(rec.take().contains(Note{4, 1}));

    QTest::mouseClick(vp, Qt::LeftButton, {}, below);
    QCOMPARE(list->GetSelectedIndex(), -1);
    // A click below all items clears the selection, and its notes carry index -1.
    QCOMPARE(rec.take(), (QList<Note>{{2, -1}, {1, -1}, {3, -1}}));
}

void TestHtmlListCtrl::hotLink()
{
    auto list = makeList();
    QVERIFY(list);
    list->InsertItem(QStringLiteral("<a>WWWWWWWW</a> and <a1>occurrence</a1>"));
    QWidget *vp = list->viewport();
    const QPoint onLink(CHTMLListCtrl::MarginLeft + 5, CHTMLListCtrl::MarginTop + 5);
    QTest::mouseMove(vp, onLink);
    QCOMPARE(list->hotLink(), 12);
    // Over a link the viewport shows a pointing hand, and away from links it goes back to the
    // arrow.
    QCOMPARE(vp->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(vp, QPoint(onLink.x(), list->totalHeight() + 20));
    QCOMPARE(list->hotLink(), 0);
    QCOMPARE(vp->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(vp, onLink);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(vp, &leave);
    // Leaving the viewport clears the hot link even though the last move ended on the link.
    QCOMPARE(list->hotLink(), 0);
}

void TestHtmlListCtrl::deleteAllAndData()
{
    auto record = std::make_shared<QString>(QStringLiteral("record"));
    {
        auto list = makeList();
        QVERIFY(list);
        for (int i = 0; i < 3; ++i)
            list->InsertItem(QStringLiteral("x"));
        list->SetItemData(1, record);
        list->SetItemData(2, 42);
        QCOMPARE(*list->itemData<std::shared_ptr<QString>>(1), record);
        QCOMPARE(*list->itemData<int>(2), 42);
        QVERIFY(!list->itemData<QString>(2)); // the wrong type is refused, not reinterpreted
        // Index 3 has no item (only 0 to 2), so nothing comes back.
        QVERIFY(!list->itemData<int>(3));
        // One reference is the test's, the other is held by item 1.
        QCOMPARE(record.use_count(), 2);

        QList<int> visited;
        list->ForEachItem([&](int i) {
            visited << i;
            // ForEachItem stops once the callback returns false: true for 0, false for 1, so item
            // 2 is never visited.
            return i < 1;
        });
        QCOMPARE(visited, (QList<int>{0, 1}));

        list->Select(2);
        Recorder rec(list.get());
        list->DeleteAll();
        // DeleteAll sends code 8 for each item in index order, and no selection note, though item
        // 2 was selected.
        QCOMPARE(rec.take(), (QList<Note>{{8, 0}, {8, 1}, {8, 2}}));
        QCOMPARE(list->GetItemCount(), 0);
        QCOMPARE(list->GetSelectedIndex(), -1);
        QCOMPARE(list->totalHeight(), 0);
        // Deleting the items released their data, leaving only the test's reference.
        QCOMPARE(record.use_count(), 1);

        list->InsertItem(QStringLiteral("again"));
        list->SetItemData(0, record);
    }
    // Destroying the control frees what its items held.
    QCOMPARE(record.use_count(), 1);
}

void TestHtmlListCtrl::relayoutAfterResize()
{
    auto list = makeList(0, QSize(600, 200));
    QVERIFY(list);
    const QString text = QString(QStringLiteral("word ")).repeated(30);
    for (int i = 0; i < 10; ++i)
        list->InsertItem(text);
    const int wide = list->GetItemHeight(0);
    // Scrolling away from 0 first shows that the later relayout returns to the top.
    list->verticalScrollBar()->setValue(50);
    list->resize(200, 200);
    // Not while the sizes keep coming...
    QCOMPARE(list->GetItemHeight(0), wide);
    // ...but once they stop.
    QTRY_VERIFY_WITH_TIMEOUT(list->GetItemHeight(0) > wide, 2000);
    // The delayed relayout resets the scroll like LayOut does.
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    int total = 0;
    for (int i = 0; i < 10; ++i)
        total += list->GetItemHeight(i);
    // After re-measuring at the narrower width, the total is again the plain sum of the item
    // heights.
    QCOMPARE(list->totalHeight(), total);
}

// Items are first placed by an estimate of one line per break; the ones that wrap grow as they are
// measured in the background, and growth above the view moves the scroll position with it.
void TestHtmlListCtrl::measuresLaterKeepingTheView()
{
    auto list = makeList(0, QSize(200, 200));
    QVERIFY(list);
    // A scroll bar appearing would narrow the view and lay everything out again from the top.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QTRY_COMPARE(list->verticalScrollBar()->isVisible(), true);
    const QString wraps = QString(QStringLiteral("word ")).repeated(20);
    for (int i = 0; i < 100; ++i)
        list->InsertItem(QStringLiteral("<a>%1</a> ").arg(i) + wraps);
    QVERIFY(!list->allMeasured());
    const int estimated = list->totalHeight();
    list->verticalScrollBar()->setValue(list->GetItemRect(50).top());
    // Scrolling to item 50's top puts that item at y = 0 of the view.
    QCOMPARE(list->GetItemRect(50).top(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(list->allMeasured(), 5000);
    // The measured total is more than twice the estimate, yet item 50 has not moved off the top.
    QVERIFY(list->totalHeight() > 2 * estimated);
    QCOMPARE(list->GetItemRect(50).top(), 0);
    int total = 0;
    for (int i = 0; i < 100; ++i)
        total += list->GetItemHeight(i);
    QCOMPARE(list->totalHeight(), total);
    // y = 2 in the viewport still falls in item 50.
    QCOMPARE(list->itemAt(QPoint(5, 2)), 50);
}

void TestHtmlListCtrl::paintsSelectionAndBoxes()
{
    auto list = makeList(HTMLLIST_STYLE_CHECKBOX | HTMLLIST_STYLE_GRIDLINES | HTMLLIST_STYLE_IMAGES, QSize(420, 260));
    QVERIFY(list);
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, Qt::white);
    list->setPalette(pal);
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setBrush(QColor(40, 120, 200));
        p.drawEllipse(1, 1, 14, 14);
    }
    list->SetImageList({image});
    list->InsertItem(QStringLiteral("<a>/home/user/notes.txt</a><br><t>the </t><a1>word</a1><t> in its line</t>"), 0);
    // Item 1 is inserted checked, with escaped signs in its name, a stray </br> and a red line.
    list->InsertItem(QStringLiteral("<a>/home/user/&lt;a1&gt; &amp; odd</a></br><br><red>Cannot search the file.</red>"),
                     0, 0, true);
    // A hidden item between them must take no room in the picture.
    list->InsertItem(QStringLiteral("<a>/home/user/skipped</a>"), 0, 0, false, false);
    list->InsertItem(QStringLiteral("<green>fixed height, no top margin</green>"), -1, 24);
    list->Select(1);

    const QImage shot = list->viewport()->grab().toImage();
    const QRect sel = list->GetItemRect(1);
    const QRect other = list->GetItemRect(0);
    // Text starts after the box, the image and their gaps; the right end is background.
    QCOMPARE(shot.pixelColor(sel.right() - 3, sel.center().y()), QColor(240, 240, 240));
    // The selected row's right end shows the (240, 240, 240) selection background, and the
    // unselected row's right end shows the white base.
    QCOMPARE(shot.pixelColor(other.right() - 3, other.center().y()), QColor(Qt::white));
    // With the grid-lines style, an item's bottom pixel row is drawn in the palette's Mid colour.
    QCOMPARE(shot.pixelColor(other.right() - 3, other.bottom()).rgb(), pal.color(QPalette::Mid).rgb());
    // The image starts after the left margin, the box width and ImageOffset. Eight pixels in lies
    // inside the drawn circle, so its colour shows there.
    QCOMPARE(shot.pixelColor(CHTMLListCtrl::MarginLeft + CHTMLListCtrl::CheckBoxWidth + CHTMLListCtrl::ImageOffset + 8,
                             other.center().y()),
             QColor(40, 120, 200));

    // A picture of the whole widget is saved only when KORVANE_SCREENSHOT_DIR is set. It is taken
    // with the focus on the list and the mouse over the selected item's first line.
    const QByteArray dir = qgetenv("KORVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        list->setFocus();
        QTest::mouseMove(list->viewport(), QPoint(CHTMLListCtrl::MarginLeft + 45, sel.top() + CHTMLListCtrl::MarginTop + 4));
        list->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/htmllistctrl.png"));
    }
}

KORV_TEST_MAIN(TestHtmlListCtrl)
#include "test_htmllistctrl.moc"
