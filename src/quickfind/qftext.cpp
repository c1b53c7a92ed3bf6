#include "quickfind/qftext.h"

#include "htmlctrl/htmlmarkup.h"

#include <algorithm>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether `bytes` hold the ASCII text `lower` with its letters in either case. Compared with one
// byte `b` of the haystack, needle byte `w` matches when (b | fold) == w, where fold is 0x20 for a
// letter and 0 otherwise: OR-ing 0x20 into any byte gives a lower-case letter only from that
// letter or its upper case. The haystack is never lower-cased as a whole.
bool containsIgnoringAsciiCase(QByteArrayView bytes, const QByteArray &lower, const QByteArray &fold)
{
    const qsizetype n = lower.size();
    const qsizetype size = bytes.size();
    if (n == 0 || n > size)
        return false;
    const auto *h = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *w = reinterpret_cast<const unsigned char *>(lower.constData());
    const auto *f = reinterpret_cast<const unsigned char *>(fold.constData());
    const auto matchesAt = [&](qsizetype pos) {
        for (qsizetype i = 0; i < n; ++i)
            if ((h[pos + i] | f[i]) != w[i])
                return false;
        return true;
    };
    qsizetype pos = 0;
#if defined(__SSE2__)
    // Sixteen candidate starts at a time, filtered by the needle's first and last byte; only the
    // few that pass both are compared whole.
    const __m128i first = _mm_set1_epi8(char(w[0]));
    const __m128i last = _mm_set1_epi8(char(w[n - 1]));
    const __m128i foldFirst = _mm_set1_epi8(char(f[0]));
    const __m128i foldLast = _mm_set1_epi8(char(f[n - 1]));
    for (; pos + n - 1 + 16 <= size; pos += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + pos)), foldFirst);
        const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + pos + n - 1)), foldLast);
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            if (matchesAt(pos + qCountTrailingZeroBits(mask)))
                return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; pos + n <= size; ++pos)
        if (matchesAt(pos))
            return true;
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
        for (const QChar c : text) {
            const char lower = asciiLower(char(c.unicode()));
            m_lower.append(lower);
            m_fold.append(lower >= 'a' && lower <= 'z' ? char(0x20) : char(0));
        }
        m_dotlessI = m_lower.contains('i');
        m_longS = m_lower.contains('s');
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
    // outside ASCII whose upper case is ASCII (dotless i as I, long s as S), which matter only to
    // a needle holding that letter; no Windows-1252 character is one of them.
    if (utf8 && ((m_dotlessI && containsBytes(bytes, "\xC4\xB1")) || (m_longS && containsBytes(bytes, "\xC5\xBF"))))
        return true;
    return containsIgnoringAsciiCase(bytes, m_lower, m_fold);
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
