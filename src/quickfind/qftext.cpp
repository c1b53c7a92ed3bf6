#include "quickfind/qftext.h"

#include "htmlctrl/htmlmarkup.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace korv {

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

bool containsBytes(QByteArrayView bytes, QByteArrayView what)
{
    return ::memmem(bytes.data(), size_t(bytes.size()), what.data(), size_t(what.size())) != nullptr;
}

// Horspool's search with ASCII letters folded; `skip` is built once per needle.
bool containsIgnoringAsciiCase(QByteArrayView bytes, const QByteArray &lower, const std::array<quint16, 256> &skip)
{
    const qsizetype n = lower.size();
    const auto *h = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *w = reinterpret_cast<const unsigned char *>(lower.constData());
    for (qsizetype pos = 0; pos + n <= bytes.size();) {
        qsizetype i = n - 1;
        while (i >= 0 && static_cast<unsigned char>(asciiLower(char(h[pos + i]))) == w[i])
            --i;
        if (i < 0)
            return true;
        pos += skip[static_cast<unsigned char>(asciiLower(char(h[pos + n - 1])))];
    }
    return false;
}

} // namespace

QfNeedle::QfNeedle(const QString &text, bool matchCase)
    : m_matcher(text, matchCase)
    , m_matchCase(matchCase)
{
    for (const QChar c : text) {
        m_ascii = m_ascii && c.unicode() < 0x80;
        m_hasSurrogate = m_hasSurrogate || c.isSurrogate();
    }
    if (!m_hasSurrogate)
        m_utf8 = text.toUtf8();
    bool fits = true;
    for (const QChar c : text) {
        const int b = UnicodeToCp1252(c.unicode());
        if (b < 0) {
            fits = false;
            break;
        }
        m_cp1252.append(char(b));
    }
    if (!fits)
        m_cp1252.clear();
    if (m_ascii) {
        for (const QChar c : text)
            m_lower.append(asciiLower(char(c.unicode())));
        const qsizetype n = m_lower.size();
        m_skip.fill(quint16(qMin<qsizetype>(n, 0xFFFF)));
        for (qsizetype i = 0; i + 1 < n; ++i)
            m_skip[static_cast<unsigned char>(m_lower[i])] = quint16(n - 1 - i);
    }
}

bool QfNeedle::MayOccurIn(QByteArrayView bytes, TextFormat format) const
{
    if (Length() == 0)
        return false;
    const bool utf8 = format.fmt == CSFTF_Utf8;
    const bool eightBit = format.fmt == CSFTF_Ansi || format.fmt == CSFTF_Unix;
    if ((!utf8 && !eightBit) || m_hasSurrogate)
        return true;
    if (utf8 && format.bom)
        bytes = bytes.sliced(qMin<qsizetype>(3, bytes.size()));
    if (m_matchCase) {
        // The decoded text holds the needle exactly where the bytes hold its encoding: UTF-8
        // sequences never start inside one another, and an 8-bit byte is one character.
        if (utf8)
            return containsBytes(bytes, m_utf8);
        return !m_cp1252.isEmpty() && containsBytes(bytes, m_cp1252);
    }
    if (!m_ascii)
        return true;
    // An ASCII needle ignoring case matches an ASCII letter of either case, and the two letters
    // outside ASCII whose upper case is ASCII; no Windows-1252 character is one of those.
    if (utf8 && (containsBytes(bytes, "\xC4\xB1") || containsBytes(bytes, "\xC5\xBF")))
        return true;
    return containsIgnoringAsciiCase(bytes, m_lower, m_skip);
}

void ForEachOccurrence(QStringView text, const TextMatcher &matcher, const std::function<bool(qsizetype)> &found)
{
    if (matcher.IsEmpty())
        return;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = matcher.IndexIn(text, from);
        if (at < 0 || !found(at))
            return;
        from = at + matcher.Length();
    }
}

QString OccurrenceMarkup(const QString &displayPath, QStringView text, qsizetype pos, qsizetype length)
{
    qsizetype begin = pos;
    while (begin > 0 && pos - begin < kExcerptSide && !isLineBreak(text[begin - 1]))
        --begin;
    const qsizetype end = pos + length;
    // A long find text leaves less room after it; never less than none.
    const qsizetype room = qMax<qsizetype>(0, kExcerptRoom - (pos - begin) - length);
    qsizetype stop = end;
    while (stop < text.size() && stop - end < qMin(kExcerptSide, room) && !isLineBreak(text[stop])
           && text[stop] != QChar(0))
        ++stop;

    const QString head = u"<a>" + HtmlEscape(displayPath) + u"</a><br>";
    const QString occurrence = u"<a1>" + HtmlEscape(text.sliced(pos, length).toString()) + u"</a1>";
    QStringView before = text.sliced(begin, pos - begin);
    QStringView after = text.sliced(end, stop - end);
    const auto piece = [](QStringView excerpt) {
        return excerpt.isEmpty() ? QString() : u"<t>" + HtmlEscape(excerpt.toString()) + u"</t>";
    };
    QString b = piece(before);
    QString a = piece(after);
    // The cap gives way from the outer ends of the excerpts, whole characters at a time, so the
    // escaping stays whole.
    while (head.size() + b.size() + occurrence.size() + a.size() > kItemTextMax && !after.isEmpty()) {
        after.chop(1);
        a = piece(after);
    }
    while (head.size() + b.size() + occurrence.size() + a.size() > kItemTextMax && !before.isEmpty()) {
        before = before.sliced(1);
        b = piece(before);
    }
    return head + b + occurrence + a;
}

} // namespace korv
