/*
 * Drives a CStaticHtml inside a Surface parent with real mouse events, then checks the signals it
 * sends, the presses it lets through to the parent, its hover state and its height for a given
 * width. Each test builds a fresh Fixture. The Fixture sets the font, control id, notify style and
 * marked-up text in that order, then shows the parent. Points on links are either fixed or found
 * by laying out the same markup with DrawHTML.
 */
#include "htmlctrl/statichtml.h"
#include "testmain.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace korv;

namespace {

// Counts the presses that reach it, to see which clicks the text lets through.
class Surface : public QWidget
{
public:
    int presses = 0;

protected:
    // Qt passes a press the text control does not accept on to its parent, so this count shows
    // which clicks went through.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

const QString ScopeText = QStringLiteral("<a>WWWWWW</a> search in <green>/tmp/x</green>, in files <a2>WWWWWW</a2>.");

struct Fixture
{
    Surface parent;
    // Declared after parent, so parent exists when the text is made; the parent owns the text and
    // deletes it, hence the bare new.
    CStaticHtml *text = new CStaticHtml(&parent);

    Fixture(bool notify)
    {
        // A fixed 13 px font pins the size that the fixed points onFirst and onPlain were chosen
        // for.
        QFont font = text->font();
        font.setPixelSize(13);
        text->setFont(font);
        text->setControlId(1410);
        text->setNotifyStyle(notify);
        text->SetText(ScopeText);
        parent.resize(500, 60);
        text->setGeometry(0, 0, 500, 60);
        parent.show();
    }
    // Points on the first link, on the link <a2> and on plain text.
    QPoint onFirst() const { return QPoint(8, 6); }
    QPoint onSecond() const
    {
        // Lays out the same markup at the control's width, font and palette, so the centre of link
        // 2's area lands on <a2>; if no such link is found, the null QPoint is returned.
        DrawHTML html(ScopeText);
        const DrawHTMLTools tools{text->font(), text->palette()};
        for (const DrawHTMLLink &l : html.links(text->width(), tools)) {
            if (l.link == 2)
                return l.area.center().toPoint();
        }
        return {};
    }
    QPoint onPlain() const { return QPoint(480, 6); }
};

} // namespace

class TestStaticHtml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identityFromFirstText();
    void linkClicks_data();
    void linkClicks();
    void hotMark();
    void heightForWidth();
};

void TestStaticHtml::identityFromFirstText()
{
    // Id and notify style are fixed by the first SetText. Changing both and then setting new text
    // keeps 1410 and notifying, while the text itself is replaced.
    Fixture f(true);
    QCOMPARE(f.text->controlId(), 1410);
    QVERIFY(f.text->notifies());
    f.text->setControlId(7);
    f.text->setNotifyStyle(false);
    f.text->SetText(QStringLiteral("<a1>other</a1>"));
    QCOMPARE(f.text->controlId(), 1410);
    QVERIFY(f.text->notifies());
    QCOMPARE(f.text->GetText(), QStringLiteral("<a1>other</a1>"));
}

void TestStaticHtml::linkClicks_data()
{
    QTest::addColumn<bool>("notify");
    QTest::addColumn<int>("where"); // 0 first link, 2 link <a2>, -1 plain text
    QTest::addColumn<bool>("dbl");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("doubleClicked");
    QTest::addColumn<int>("parentPresses");

    // Link <a2> posts its command in every mode and never emits clicked or passes the press on.
    // The first link and plain text emit clicked when notifying; when silent they let the press
    // reach the parent.
    QTest::newRow("a2, notifying") << true << 2 << false << 1412 << 0 << 0 << 0;
    QTest::newRow("a2, silent") << false << 2 << false << 1412 << 0 << 0 << 0;
    QTest::newRow("a2, double click") << false << 2 << true << 1412 << 0 << 0 << 0;
    QTest::newRow("first link, notifying") << true << 0 << false << 0 << 1 << 0 << 0;
    QTest::newRow("first link, silent") << false << 0 << false << 0 << 0 << 0 << 1;
    QTest::newRow("plain, notifying") << true << -1 << false << 0 << 1 << 0 << 0;
    QTest::newRow("plain, double click") << true << -1 << true << 0 << 0 << 1 << 0;
    QTest::newRow("plain, silent") << false << -1 << false << 0 << 0 << 0 << 1;
}

void TestStaticHtml::linkClicks()
{
    QFETCH(bool, notify);
    QFETCH(int, where);
    QFETCH(bool, dbl);
    QFETCH(int, command);
    QFETCH(int, clicked);
    QFETCH(int, doubleClicked);
    QFETCH(int, parentPresses);
    Fixture f(notify);
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    const QPoint at = where == 0 ? f.onFirst() : where == 2 ? f.onSecond() : f.onPlain();
    QSignalSpy commands(f.text, &CStaticHtml::command);
    QSignalSpy clicks(f.text, &CStaticHtml::clicked);
    QSignalSpy doubles(f.text, &CStaticHtml::doubleClicked);

    if (dbl) {
        // A bare double-click event, because QTest's double click also sends presses and releases,
        // which would add clicked signals to the counts.
        QMouseEvent e(QEvent::MouseButtonDblClick, at, f.text->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(f.text, &e);
    } else {
        QTest::mouseClick(f.text, Qt::LeftButton, {}, at);
    }
    // A command is posted, so that its handler may replace the text under the click.
    QCOMPARE(commands.size(), 0);
    QTest::qWait(10);
    QCOMPARE(commands.size(), command ? 1 : 0);
    if (command)
        QCOMPARE(commands.at(0).at(0).toInt(), command);
    QCOMPARE(clicks.size(), clicked);
    if (clicked)
        QCOMPARE(clicks.at(0).at(0).toInt(), 1410);
    QCOMPARE(doubles.size(), doubleClicked);
    QCOMPARE(f.parent.presses, parentPresses);
}

void TestStaticHtml::hotMark()
{
    Fixture f(false);
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    // Hovering <a2> marks the control hot and shows a pointing hand; plain text clears both, and a
    // Leave event clears hot even with the pointer last on a link.
    QTest::mouseMove(f.text, f.onSecond());
    QVERIFY(f.text->isHot());
    QCOMPARE(f.text->cursor().shape(), Qt::PointingHandCursor);

    // When this variable names a folder, a picture of the hot state is saved there.
    const QByteArray dir = qgetenv("KORVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        f.parent.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/statichtml.png"));

    QTest::mouseMove(f.text, f.onPlain());
    QVERIFY(!f.text->isHot());
    QCOMPARE(f.text->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(f.text, f.onFirst());
    QVERIFY(f.text->isHot());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.text, &leave);
    QVERIFY(!f.text->isHot());
}

void TestStaticHtml::heightForWidth()
{
    Fixture f(false);
    QVERIFY(f.text->hasHeightForWidth());
    const int line = QFontMetrics(f.text->font()).height();
    // At 1000 px the sample fits on one line, allowed one pixel off the font's line height; at 120
    // px it wraps to more than two lines.
    QVERIFY(qAbs(f.text->heightForWidth(1000) - line) <= 1);
    QVERIFY(f.text->heightForWidth(120) > 2 * line);
    const int one = f.text->heightForWidth(1000);
    // Both <br> and <br/> break a line, so three lines take three times the one-line height
    // measured above.
    f.text->SetText(QStringLiteral("one<br>two<br/>three"));
    QCOMPARE(f.text->heightForWidth(1000), 3 * one);
}

KORV_TEST_MAIN(TestStaticHtml)
#include "test_statichtml.moc"
