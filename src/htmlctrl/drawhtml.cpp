#include "htmlctrl/drawhtml.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace korv {

namespace {

// Names and file contents may hold control characters; drawn raw they vanish or break the line,
// so they show as their Unicode pictures (a tab as a space, as in the lines it came from).
QChar displayChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\t')
        return u' ';
    if (u < 0x20)
        return QChar(char16_t(0x2400 + u));
    if (u == 0x7f)
        return QChar(char16_t(0x2421));
    if (u == 0x2028 || u == 0x2029)
        return QChar(char16_t(0x21b5));
    return c;
}

QColor styleColour(quint8 style, const QPalette &palette)
{
    switch (style) {
    case HtmlGreen:
        return QColor(0, 128, 0);
    case HtmlRed:
        return QColor(200, 0, 0);
    case HtmlExcerpt: {
        // A shade between text and background: the occurrence's link stands out of its excerpt.
        const QColor t = palette.color(QPalette::Text);
        const QColor b = palette.color(QPalette::Base);
        return QColor((t.red() * 3 + b.red()) / 4, (t.green() * 3 + b.green()) / 4, (t.blue() * 3 + b.blue()) / 4);
    }
    default:
        return palette.color(QPalette::Text);
    }
}

} // namespace

DrawHTML::DrawHTML(const QString &markup)
{
    setText(markup);
}

DrawHTML::~DrawHTML() = default;

void DrawHTML::setText(const QString &markup)
{
    // The list draws and hit-tests its items through one object: the same text again keeps its layout.
    if (markup == m_markup)
        return;
    m_markup = markup;
    m_parsed = ParseHtml(markup);
    m_display = m_parsed.text;
    for (QChar &c : m_display)
        c = displayChar(c);
    for (const qsizetype b : std::as_const(m_parsed.breaks))
        m_display[b] = QChar::LineSeparator;
    m_layout.reset();
    m_layoutWidth = -1;
    m_layoutHot = -1;
    m_links.clear();
}

QTextLayout &DrawHTML::layout(int width, const DrawHTMLTools &tools, int hotLink)
{
    width = qMax(width, 1);
    if (m_layout && m_layoutWidth == width && m_layoutFont == tools.font && m_layoutHot == hotLink
        && m_layoutPalette == tools.palette.cacheKey())
        return *m_layout;

    m_layout = std::make_unique<QTextLayout>(m_display, tools.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    // Colours go into the layout itself: drawn as overlays instead, each would be painted over the
    // text already drawn in the plain colour, and the antialiased edges of both would show.
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(m_parsed.spans.size());
    for (const HtmlSpan &span : std::as_const(m_parsed.spans)) {
        QTextLayout::FormatRange range;
        range.start = int(span.start);
        range.length = int(span.length);
        if (span.link >= 0) {
            range.format.setForeground(tools.palette.color(QPalette::Link));
            range.format.setFontUnderline(span.link == hotLink);
        } else {
            range.format.setForeground(styleColour(span.style, tools.palette));
        }
        formats.append(range);
    }
    m_layout->setFormats(formats);
    m_layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
    m_layoutWidth = width;
    m_layoutFont = tools.font;
    m_layoutHot = hotLink;
    m_layoutPalette = tools.palette.cacheKey();
    m_height = int(std::ceil(y));

    m_links.clear();
    for (const HtmlSpan &span : std::as_const(m_parsed.spans)) {
        if (span.link < 0)
            continue;
        const qsizetype end = span.start + span.length;
        for (int l = 0; l < m_layout->lineCount(); ++l) {
            const QTextLine line = m_layout->lineAt(l);
            const qsizetype from = qMax<qsizetype>(span.start, line.textStart());
            const qsizetype to = qMin<qsizetype>(end, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            qreal x1 = line.cursorToX(int(from));
            qreal x2 = line.cursorToX(int(to));
            if (x1 > x2)
                std::swap(x1, x2);
            if (x2 > x1)
                m_links.append(DrawHTMLLink{span.link, QRectF(x1, line.y(), x2 - x1, line.height())});
        }
    }
    return *m_layout;
}

qreal DrawHTML::lineHeight(const QFont &font)
{
    QTextLayout probe(QStringLiteral("x"), font);
    probe.beginLayout();
    QTextLine line = probe.createLine();
    line.setLineWidth(1000);
    probe.endLayout();
    return line.height();
}

// Underlining does not move the text, so measuring keeps whichever link the last drawing underlined.
int DrawHTML::height(int width, const DrawHTMLTools &tools)
{
    layout(width, tools, m_layoutHot);
    return m_height;
}

const DrawHTMLLinks &DrawHTML::links(int width, const DrawHTMLTools &tools)
{
    layout(width, tools, m_layoutHot);
    return m_links;
}

int DrawHTML::linkAt(const QPointF &pos, int width, const DrawHTMLTools &tools)
{
    for (const DrawHTMLLink &l : links(width, tools)) {
        if (l.area.contains(pos))
            return l.link;
    }
    return -1;
}

void DrawHTML::draw(QPainter *painter, const QRect &rect, const DrawHTMLTools &tools, int hotLink)
{
    QTextLayout &lay = layout(rect.width(), tools, hotLink);
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->setPen(tools.palette.color(QPalette::Text));
    lay.draw(painter, rect.topLeft());
    painter->restore();
}

} // namespace korv
