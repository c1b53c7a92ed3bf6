/*
 * Turns the small markup into what a reader sees, in one pass from left to right. readTag and
 * readEntity recognise a token at a '<' or '&', and whatever they reject is copied as a literal
 * character. Opening tags go onto a stack. After every tag the current link and style are worked
 * out again from that stack. Each appended character either lengthens the last span or starts a
 * new one, so the spans stay maximal runs. GetHTMLTextStripTags returns just the text of that
 * parse, and HtmlEscape writes the three entities the parse decodes.
 */
#include "htmlctrl/htmlmarkup.h"

namespace korv {

namespace {

// Longer than any tag we know with room for "<br />"; bounding the look-ahead keeps a text full of
// '<' and no '>' linear instead of quadratic.
constexpr qsizetype MaxTagLength = 12;
// Deeper nesting than any text we build; beyond it opening tags are ignored so that closing a tag
// never scans an unbounded stack.
constexpr qsizetype MaxDepth = 32;

enum class TagKind { Unknown, Link, Break, Style };

struct Tag
{
    TagKind kind = TagKind::Unknown;
    bool closing = false;
    int link = -1;
    quint8 style = HtmlPlain;
    QString name; // lower case, for matching a closing tag with its opening one
};

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads a tag starting at markup[pos] == '<'; returns its length including '>' or 0 when the '<'
// starts no tag.
qsizetype readTag(const QString &markup, qsizetype pos, Tag *tag)
{
    // The whole tag, from '<' to '>', must fit in MaxTagLength characters: "<br />" gives length
    // 6, and "<a1>" gives length 4 with link 1. A name starts with an ASCII letter and goes on
    // with letters and digits. Spaces may follow it, and then one '/' for an opening tag only. A
    // well-formed name we do not know keeps the kind Unknown but still returns its length, so the
    // caller drops it.
    const qsizetype n = markup.size();
    qsizetype i = pos + 1;
    if (i < n && markup.at(i) == u'/') {
        tag->closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    if (i >= n || !isAsciiLetter(markup.at(i)))
        return 0;
    while (i < n && i - pos < MaxTagLength && (isAsciiLetter(markup.at(i)) || isAsciiDigit(markup.at(i))))
        ++i;
    const qsizetype nameEnd = i;
    while (i < n && markup.at(i) == u' ')
        ++i;
    bool selfClosing = false;
    if (i < n && markup.at(i) == u'/' && !tag->closing) {
        selfClosing = true;
        ++i;
    }
    if (i >= n || markup.at(i) != u'>' || i - pos >= MaxTagLength)
        return 0;

    tag->name = markup.sliced(nameStart, nameEnd - nameStart).toLower();
    const QString &name = tag->name;
    // A break counts whatever its slashes; a closing "</br>" is recognised here and then ignored
    // by the parser.
    if (name == u"br") {
        tag->kind = TagKind::Break;
    } else if (selfClosing) {
        tag->kind = TagKind::Unknown;
    } else if (name == u"a") {
        tag->kind = TagKind::Link;
        tag->link = 0;
    } else if (name.size() == 2 && name.at(0) == u'a' && name.at(1) >= u'1' && name.at(1) <= u'9') {
        tag->kind = TagKind::Link;
        tag->link = name.at(1).unicode() - u'0';
    } else if (name == u"t") {
        tag->kind = TagKind::Style;
        tag->style = HtmlExcerpt;
    } else if (name == u"green") {
        tag->kind = TagKind::Style;
        tag->style = HtmlGreen;
    } else if (name == u"red") {
        tag->kind = TagKind::Style;
        tag->style = HtmlRed;
    }
    return i + 1 - pos;
}

// Decodes the entity at markup[pos] == '&'; returns its length or 0 when it is none of ours.
qsizetype readEntity(const QString &markup, qsizetype pos, QChar *out)
{
    // Only these three are decoded; any other '&' sequence, a numeric one included, stays literal
    // text.
    static constexpr struct
    {
        char16_t ch;
        QStringView name;
    } entities[] = {{u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'&', u"&amp;"}};
    const QStringView rest = QStringView(markup).sliced(pos);
    for (const auto &e : entities) {
        if (rest.startsWith(e.name)) {
            *out = QChar(e.ch);
            return e.name.size();
        }
    }
    return 0;
}

struct Open
{
    QString name;
    TagKind kind;
    int link;
    quint8 style;
};

} // namespace

ParsedHtml ParseHtml(const QString &markup)
{
    ParsedHtml out;
    out.text.reserve(markup.size());
    QList<Open> stack;
    int link = -1;
    quint8 style = HtmlPlain;

    // The innermost of each kind wins. Walking down from the top, the first link and the first
    // style found are taken, and the walk stops once both are known. With "<red><a2>" open, the
    // next character gets link 2 and HtmlRed.
    auto recompute = [&] {
        link = -1;
        style = HtmlPlain;
        for (qsizetype k = stack.size() - 1; k >= 0 && (link < 0 || style == HtmlPlain); --k) {
            const Open &o = stack.at(k);
            if (o.kind == TagKind::Link && link < 0)
                link = o.link;
            else if (o.kind == TagKind::Style && style == HtmlPlain)
                style = o.style;
        }
    };
    // A span starts only when the link or style differs from the last span's, so one run keeps
    // growing across tags that change neither.
    auto append = [&](QChar c) {
        if (out.spans.isEmpty() || out.spans.last().link != link || out.spans.last().style != style)
            out.spans.append(HtmlSpan{out.text.size(), 0, style, link});
        out.text.append(c);
        ++out.spans.last().length;
    };

    const qsizetype n = markup.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = markup.at(i);
        if (c == u'<') {
            Tag tag;
            if (const qsizetype len = readTag(markup, i, &tag)) {
                i += len;
                if (tag.kind == TagKind::Break) {
                    if (!tag.closing) {
                        // The break's position is recorded before its '\n' is appended, so breaks
                        // holds that character's index in text.
                        out.breaks.append(out.text.size());
                        append(u'\n');
                    }
                } else if (tag.kind != TagKind::Unknown) {
                    if (!tag.closing) {
                        if (stack.size() < MaxDepth)
                            stack.append(Open{tag.name, tag.kind, tag.link, tag.style});
                    } else {
                        // The innermost open tag of the same name is removed even when it is not
                        // on top, so badly nested markup such as "<a><t></a></t>" still ends each
                        // tag. A closing tag with nothing to match removes nothing.
                        for (qsizetype k = stack.size() - 1; k >= 0; --k) {
                            if (stack.at(k).name == tag.name) {
                                stack.remove(k);
                                break;
                            }
                        }
                    }
                    recompute();
                }
                continue;
            }
        } else if (c == u'&') {
            QChar decoded;
            if (const qsizetype len = readEntity(markup, i, &decoded)) {
                append(decoded);
                i += len;
                continue;
            }
        }
        append(c);
        ++i;
    }
    return out;
}

QString GetHTMLTextStripTags(const QString &markup)
{
    return ParseHtml(markup).text;
}

QString HtmlEscape(const QString &text)
{
    QString out;
    // Reserves room ahead for some escapes, an eighth more than the text's length.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else if (c == u'&')
            out += QLatin1String("&amp;");
        else
            out += c;
    }
    return out;
}

} // namespace korv
