#pragma once

#include "htmlctrl/htmlmarkup.h"

#include <QFont>
#include <QList>
#include <QPalette>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QPointF;
class QTextLayout;

namespace korv {

// What a text is drawn with: the control's font and palette (links in the palette's link colour).
struct DrawHTMLTools
{
    QFont font;
    QPalette palette;
};

// One piece of a link as laid out, relative to the text's origin; a link that wraps has one area
// per line.
struct DrawHTMLLink
{
    int link = -1;
    QRectF area;
};
using DrawHTMLLinks = QList<DrawHTMLLink>;

// One markup text, parsed once and laid out for a width on demand; the layout of the last width
// and font is kept, so measuring and then drawing or hit-testing at that width lays out once.
class DrawHTML
{
public:
    explicit DrawHTML(const QString &markup = QString());
    ~DrawHTML();
    DrawHTML(const DrawHTML &) = delete;
    DrawHTML &operator=(const DrawHTML &) = delete;

    void setText(const QString &markup);
    const QString &text() const { return m_markup; }
    const ParsedHtml &parsed() const { return m_parsed; }

    // The height of one line of text in `font`, as the layout stacks them.
    static qreal lineHeight(const QFont &font);
    // Height in pixels of the text wrapped to `width` (at least one line).
    int height(int width, const DrawHTMLTools &tools);
    // The link areas of the text wrapped to `width`.
    const DrawHTMLLinks &links(int width, const DrawHTMLTools &tools);
    // The link number under `pos` (relative to the text's origin), -1 for none.
    int linkAt(const QPointF &pos, int width, const DrawHTMLTools &tools);
    // Draws the text wrapped to rect's width from rect's top left, clipped to rect; `hotLink` is
    // the link under the mouse, drawn underlined.
    void draw(QPainter *painter, const QRect &rect, const DrawHTMLTools &tools, int hotLink = -1);

private:
    QTextLayout &layout(int width, const DrawHTMLTools &tools, int hotLink = -1);

    QString m_markup;
    ParsedHtml m_parsed;
    QString m_display;
    std::unique_ptr<QTextLayout> m_layout;
    int m_layoutWidth = -1;
    QFont m_layoutFont;
    int m_layoutHot = -1;
    qint64 m_layoutPalette = 0;
    int m_height = 0;
    DrawHTMLLinks m_links;
};

} // namespace korv
