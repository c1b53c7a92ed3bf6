#pragma once

#include <QList>
#include <QString>

namespace korv {

// The small markup the result lists, scope lines and welcome texts are written in:
//   <a> </a>          link 0          <a1> </a1> .. <a9> </a9>   links 1 to 9
//   <br> <br/>        line break      <t> </t>                   excerpt text
//   <green> </green>  <red> </red>    colours
//   &lt; &gt; &amp;   the three characters that would otherwise start markup
// Tag names ignore case. A well-formed tag of any other name is dropped, as browsers do; a '<' or
// '&' that starts nothing of the above stays a literal character, so text that was never escaped
// still shows whole.
enum HtmlStyle : quint8 {
    HtmlPlain = 0,
    HtmlExcerpt = 0x1,
    HtmlGreen = 0x2,
    HtmlRed = 0x4,
};

struct HtmlSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
    quint8 style = HtmlPlain; // one HtmlStyle: the innermost of the open ones
    int link = -1;            // link number 0 to 9, -1 outside links
    friend bool operator==(const HtmlSpan &, const HtmlSpan &) = default;
};

struct ParsedHtml
{
    // The text as a reader sees it: entities decoded, tags gone, a line break as '\n'.
    QString text;
    // Line breaks of the markup, by position in `text`: a '\n' that came from a file name or a
    // file's contents is a character to show, not a break.
    QList<qsizetype> breaks;
    // Consecutive runs of equal style and link, covering `text` without gaps.
    QList<HtmlSpan> spans;
};

[[nodiscard]] ParsedHtml ParseHtml(const QString &markup);

// The text of `markup` without its tags, entities decoded: what the markup shows.
[[nodiscard]] QString GetHTMLTextStripTags(const QString &markup);

// Outside text (names, paths, file contents, masks, error texts) made safe to put into markup:
// it shows literally, never makes a link, a break or a colour, and never vanishes.
[[nodiscard]] QString HtmlEscape(const QString &text);

} // namespace korv
