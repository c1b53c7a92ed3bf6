// Markup of result lists and scope lines: whatever the text, the parse covers its text with runs
// in order, links are 0 to 9, breaks sit on line-break characters, stripping gives what the parse
// shows, and escaped outside text comes back exactly with no link, break or colour of its own.

#include "fuzzsupport.h"

#include "htmlctrl/htmlmarkup.h"

using namespace korv;

namespace {

void checkParse(const QString &markup)
{
    const ParsedHtml p = ParseHtml(markup);
    FUZZ_CHECK(p.text.size() <= markup.size(), markup.left(200));
    qsizetype next = 0;
    for (const HtmlSpan &s : p.spans) {
        FUZZ_CHECK(s.start == next && s.length > 0, markup.left(200));
        FUZZ_CHECK(s.link >= -1 && s.link <= 9, markup.left(200));
        FUZZ_CHECK(s.style == HtmlPlain || s.style == HtmlExcerpt || s.style == HtmlGreen || s.style == HtmlRed,
                   markup.left(200));
        next = s.start + s.length;
    }
    FUZZ_CHECK(next == p.text.size(), markup.left(200));
    qsizetype last = -1;
    for (const qsizetype b : p.breaks) {
        FUZZ_CHECK(b > last && b < p.text.size() && p.text.at(b) == u'\n', markup.left(200));
        last = b;
    }
    FUZZ_CHECK(GetHTMLTextStripTags(markup) == p.text, markup.left(200));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const QString markup = in.text();
    const QString outside = in.text();
    checkParse(markup);

    const QString escaped = HtmlEscape(outside);
    FUZZ_CHECK(GetHTMLTextStripTags(escaped) == outside, outside.left(200));
    const ParsedHtml alone = ParseHtml(escaped);
    FUZZ_CHECK(alone.breaks.isEmpty(), outside.left(200));
    for (const HtmlSpan &s : alone.spans)
        FUZZ_CHECK(s.link == -1 && s.style == HtmlPlain, outside.left(200));

    // Inside a link the escaped text stays one link, whatever markup surrounds it.
    const QString wrapped = markup + QStringLiteral("<a>") + escaped + QStringLiteral("</a>");
    const ParsedHtml inLink = ParseHtml(wrapped);
    FUZZ_CHECK(inLink.text.endsWith(outside), wrapped.left(300));
    const qsizetype from = inLink.text.size() - outside.size();
    for (const HtmlSpan &s : inLink.spans) {
        if (s.start + s.length > from)
            FUZZ_CHECK(s.link == 0, wrapped.left(300));
    }
    checkParse(wrapped);
    return 0;
}
