/*
 * Tests the markup renderer. ParseHtml turns markup into plain text, spans that carry a link
 * number or a style, and a list of break positions. DrawHTML lays that text out for a width, finds
 * link areas and paints. annotate writes a parse back as one string, so each parse row is a single
 * comparison. testTools fixes a 13-pixel font, so heights and link positions do not depend on the
 * machine.
 */
#include "htmlctrl/drawhtml.h"
#include "testmain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace korv;

namespace {

// The parse written out: links as [n:text], styled runs as {t|g|r:text}, breaks as "\n".
QString annotate(const ParsedHtml &p)
{
    QString out;
    for (const HtmlSpan &s : p.spans) {
        // The expected strings in parse_data only come out if the spans follow each other in order
        // and together cover the whole text.
        const QString piece = p.text.sliced(s.start, s.length);
        // A link wins over a style: in "link inside colour" the middle run shows only as [0:y], so
        // a linked span's style is never printed.
        if (s.link >= 0)
            out += u'[' + QString::number(s.link) + u':' + piece + u']';
        else if (s.style == HtmlExcerpt)
            out += u"{t:" + piece + u'}';
        else if (s.style == HtmlGreen)
            out += u"{g:" + piece + u'}';
        else if (s.style == HtmlRed)
            out += u"{r:" + piece + u'}';
        else
            out += piece;
    }
    return out;
}

DrawHTMLTools testTools()
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return DrawHTMLTools{font, QApplication::palette()};
}

} // namespace

class TestDrawHtml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void escapeRoundTrip_data();
    void escapeRoundTrip();
    void parseIsLinearInHostileInput();
    void heightForWidth();
    void linkAreas();
    void drawsLinksAndHotUnderline();
};

void TestDrawHtml::parse_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("breaks");

    QTest::newRow("plain") << "abc" << "abc" << 0;
    QTest::newRow("first link") << "<a>path</a><br>x" << "[0:path]\nx" << 1;
    QTest::newRow("numbered links") << "<a1>o</a1> <a9>p</a9>" << "[1:o] [9:p]" << 0;
    // Only a bare <a> (link 0) and <a1> to <a9> are link tags. <a0> and <a10> are dropped like
    // unknown tags and keep their text.
    QTest::newRow("no link 0 or 10") << "<a0>x</a0><a10>y</a10>" << "xy" << 0;
    // Three spellings of the break each add a newline. The trailing </br> adds none, so the count
    // stays 3.
    QTest::newRow("breaks") << "a<br>b<br/>c<br />d</br>" << "a\nb\nc\nd" << 3;
    QTest::newRow("tag case") << "<A1>x</A1><BR><Green>g</GREEN>" << "[1:x]\n{g:g}" << 1;
    QTest::newRow("styles") << "<t>e</t><green>g</green><red>r</red>" << "{t:e}{g:g}{r:r}" << 0;
    QTest::newRow("entities") << "&lt;a1&gt; &amp;amp;" << "<a1> &amp;" << 0;
    // Signs that start no known tag or entity stay as text, including the unfinished "&lt" at the
    // end.
    QTest::newRow("bare < and &") << "a < b & c > d &lt" << "a < b & c > d &lt" << 0;
    QTest::newRow("unknown tag dropped") << "<b>bold</b><img/>" << "bold" << 0;
    // A tag with attributes is no tag: "<a href=x>" stays as text while the stray </a> is dropped.
    QTest::newRow("attributes are text") << "<a href=x>y</a>" << "<a href=x>y" << 0;
    QTest::newRow("unfinished tag") << "x<a1" << "x<a1" << 0;
    QTest::newRow("link inside colour") << "<green>x<a>y</a>z</green>" << "{g:x}[0:y]{g:z}" << 0;
    // Closings need not nest: </a> ends the link though <t> opened inside it. So "y" is link and
    // excerpt (shown as link), and "z" keeps only the style.
    QTest::newRow("crossed closing") << "<a>x<t>y</a>z</t>" << "[0:x][0:y]{t:z}" << 0;
    QTest::newRow("unclosed link runs to the end") << "<a2>x<br>y" << "[2:x\ny]" << 1;
    QTest::newRow("newline in a name is no break") << "<a>a\nb</a>" << "[0:a\nb]" << 0;
    QTest::newRow("red built by name") << "<a>p</a><br><red>Cannot.</red>" << "[0:p]\n{r:Cannot.}" << 1;
}

void TestDrawHtml::parse()
{
    QFETCH(QString, markup);
    QFETCH(QString, expected);
    QFETCH(int, breaks);
    const ParsedHtml p = ParseHtml(markup);
    QCOMPARE(annotate(p), expected);
    QCOMPARE(p.breaks.size(), breaks);
    // The stripping helper must give exactly the parser's text for the same markup.
    QCOMPARE(GetHTMLTextStripTags(markup), p.text);
}

void TestDrawHtml::escapeRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("link tag") << "<a1>x</a1>";
    QTest::newRow("entity") << "&amp; &lt;";
    QTest::newRow("break tag") << "a<br>b";
    QTest::newRow("newline") << "a\nb";
    QTest::newRow("lone signs") << "<<>>&&<";
    QTest::newRow("empty") << "";
    // Invalid UTF-8 decodes to replacement characters, and these must survive escaping like any
    // other character.
    QTest::newRow("not UTF-8 as decoded") << QString::fromUtf8("caf\xe9 \xff");
}

// Outside text put into markup comes back exactly and never makes a link or a break.
void TestDrawHtml::escapeRoundTrip()
{
    QFETCH(QString, text);
    const QString escaped = HtmlEscape(text);
    QCOMPARE(GetHTMLTextStripTags(escaped), text);
    // Placing the escaped text inside a link and an excerpt shows that escaping adds no tag: the
    // one break is the explicit <br>.
    const ParsedHtml inLink = ParseHtml(u"<a>" + escaped + u"</a><br><t>" + escaped + u"</t>");
    QCOMPARE(inLink.text, text + u'\n' + text);
    QCOMPARE(inLink.breaks.size(), 1);
    // Spans inside the first copy (start below text.size()) must carry link 0, and every later
    // span, including the newline and the excerpt, none. An escaped "<a1>" that became a tag would
    // show another number.
    for (const HtmlSpan &s : inLink.spans)
        QCOMPARE(s.link, s.start < text.size() ? 0 : -1);
}

// Thousands of '<' without '>' and deep nesting must not make parsing quadratic.
void TestDrawHtml::parseIsLinearInHostileInput()
{
    const QString opens = QString(200000, u'<');
    QCOMPARE(ParseHtml(opens).text, opens);
    QString nested;
    for (int i = 0; i < 20000; ++i)
        nested += QStringLiteral("<t><a1>x");
    for (int i = 0; i < 20000; ++i)
        nested += QStringLiteral("</t></a1>");
    const ParsedHtml p = ParseHtml(nested);
    // 20000 excerpt-and-link openings with their crossed closings leave only the x's.
    QCOMPARE(p.text, QString(20000, u'x'));
}

void TestDrawHtml::heightForWidth()
{
    const DrawHTMLTools tools = testTools();
    DrawHTML one(QStringLiteral("<a>name</a>"));
    DrawHTML two(QStringLiteral("<a>name</a><br><t>excerpt</t>"));
    DrawHTML empty;
    DrawHTML newline(QStringLiteral("<a>a\nb</a>"));
    const int line = one.height(400, tools);
    QVERIFY(line > 0);
    // An empty DrawHTML still takes one line, and a newline inside a link is no break, so both
    // match the one-line height.
    QCOMPARE(empty.height(400, tools), line);
    QCOMPARE(newline.height(400, tools), line);
    // Two lines are allowed one pixel less than twice a single line.
    QVERIFY(two.height(400, tools) >= 2 * line - 1);

    DrawHTML longText(QString(QStringLiteral("word ")).repeated(40));
    const int wide = longText.height(2000, tools);
    const int narrow = longText.height(80, tools);
    QCOMPARE(wide, line);
    // Forty words fit on one line at 2000 pixels but wrap into more than four lines at 80.
    QVERIFY2(narrow > 4 * line, qPrintable(QString::number(narrow)));
    // Anything too long for the width is broken anywhere rather than left past the edge.
    DrawHTML unbroken(QString(300, u'x'));
    QVERIFY(unbroken.height(100, tools) > 3 * line);
}

void TestDrawHtml::linkAreas()
{
    const DrawHTMLTools tools = testTools();
    DrawHTML html(QStringLiteral("see <a>first</a> and <a2>second</a2>"));
    const DrawHTMLLinks links = html.links(1000, tools);
    QCOMPARE(links.size(), 2);
    QCOMPARE(links[0].link, 0);
    QCOMPARE(links[1].link, 2);
    QVERIFY(links[0].area.right() <= links[1].area.left());
    QCOMPARE(html.linkAt(links[0].area.center(), 1000, tools), 0);
    QCOMPARE(html.linkAt(links[1].area.center(), 1000, tools), 2);
    // x = 1 lies in "see " before the first link. The next point is 20 pixels past the second
    // link's right end. Both find no link.
    QCOMPARE(html.linkAt(QPointF(1, links[0].area.center().y()), 1000, tools), -1);
    QCOMPARE(html.linkAt(QPointF(links[1].area.right() + 20, 1), 1000, tools), -1);

    // A link that wraps is found on each of its lines.
    DrawHTML wrapped(QStringLiteral("<a3>") + QString(QStringLiteral("long link ")).repeated(10) + QStringLiteral("</a3>"));
    const DrawHTMLLinks parts = wrapped.links(120, tools);
    // A link that wraps gives one area per line, and each area reports the same link number.
    QVERIFY(parts.size() > 2);
    for (const DrawHTMLLink &l : parts) {
        QCOMPARE(l.link, 3);
        QCOMPARE(wrapped.linkAt(l.area.center(), 120, tools), 3);
    }
}

void TestDrawHtml::drawsLinksAndHotUnderline()
{
    DrawHTMLTools tools = testTools();
    tools.palette.setColor(QPalette::Link, QColor(0, 0, 255));
    tools.palette.setColor(QPalette::Text, QColor(0, 0, 0));
    DrawHTML html(QStringLiteral("<a1>link</a1> text"));
    // hot is the link number drawn as hot; -1 draws none as hot.
    auto render = [&](int hot) {
        QImage img(200, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        html.draw(&p, QRect(0, 0, 200, 40), tools, hot);
        return img;
    };
    const QImage cold = render(-1);
    const QImage hot = render(1);
    const QRectF area = html.links(200, tools).value(0).area;
    int blue = 0, dark = 0;
    for (int y = 0; y < cold.height(); ++y) {
        for (int x = 0; x < cold.width(); ++x) {
            const QColor c = cold.pixelColor(x, y);
            // Blue pixels come from the link colour. Dark pixels right of the link's area can only
            // be the " text" run in the text colour.
            if (c.blue() > 200 && c.red() < 100)
                ++blue;
            else if (c.red() < 100 && c.blue() < 100 && x > area.right() + 2)
                ++dark;
        }
    }
    QVERIFY(blue > 10);
    QVERIFY(dark > 10);
    QVERIFY(cold != hot);
    // The underline changes only the link.
    QCOMPARE(cold.copy(int(area.right()) + 2, 0, 100, 40), hot.copy(int(area.right()) + 2, 0, 100, 40));
}

KORV_TEST_MAIN(TestDrawHtml)
#include "test_drawhtml.moc"
