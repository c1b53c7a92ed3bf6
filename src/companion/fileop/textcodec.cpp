/*
 * Detects, decodes and encodes file text in UTF-8, UTF-16 with either byte order, the two 8-bit
 * Windows-1252 formats and a binary view, and searches text with or without case. DetectTextFormat
 * picks a format, DecodeText turns the bytes into a QString in it, and EncodeText turns the edited
 * text back into bytes, so a file read and saved unchanged gets the same bytes again. The 8-bit
 * formats share one byte-to-character table and its lazily built inverse. TextMatcher upper-cases
 * its needle once in the constructor, and both of its searches compare against that prepared copy.
 */
#include "companion/fileop/textcodec.h"

#include <QStringDecoder>
#include <QtEndian>

#include <array>
#include <cstring>

namespace korv {

namespace {

// Characters for bytes 0x80 to 0x9F, indexed by the byte less 0x80; every other byte is its own
// code point.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr unsigned char kBomUtf8[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kBomLE[] = {0xFF, 0xFE};
constexpr unsigned char kBomBE[] = {0xFE, 0xFF};

// True only when `bytes` is at least as long as the mark and begins with it; shorter input, empty
// included, never matches.
template<size_t N>
bool startsWith(QByteArrayView bytes, const unsigned char (&bom)[N])
{
    return size_t(bytes.size()) >= N && std::memcmp(bytes.data(), bom, N) == 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes at a time: most text is mostly ASCII.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more;
        unsigned lo = 0x80, hi = 0xBF;
        // C0 and C1 can only start overlong two-byte forms, and anything from F5 up would exceed
        // U+10FFFF, so both fall to the final else. The narrowed second-byte range rejects
        // overlong forms after E0 and F0, surrogates after ED, and values above U+10FFFF after F4.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // A sequence needs more + 1 bytes from p; for example, a trailing "E2 82" has end - p = 2
        // with more = 2, so the cut-off sequence is rejected.
        if (end - p <= more)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += more + 1;
    }
    return true;
}

bool hasNul(QByteArrayView bytes)
{
    return std::memchr(bytes.data(), 0, size_t(bytes.size())) != nullptr;
}

// Only the first line end counts. CR LF gives ANSI, a lone CR or LF gives UNIX, and text with no
// line end at all is UNIX.
CSFileTextFmt eightBitFormat(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\n')
            return CSFTF_Unix;
        if (c == '\r')
            return i + 1 < n && bytes[i + 1] == '\n' ? CSFTF_Ansi : CSFTF_Unix;
    }
    return CSFTF_Unix;
}

// Inverse of Cp1252ToUnicode for characters below 0x2200, with -1 where no byte gives that
// character. It is built once on first use; byte 0x80, for example, stores 0x80 at the index of
// kCp1252High[0].
const std::array<qint16, 0x2200> &cp1252Reverse()
{
    static const std::array<qint16, 0x2200> table = [] {
        std::array<qint16, 0x2200> t;
        t.fill(-1);
        for (int b = 0; b < 256; ++b)
            t[Cp1252ToUnicode(quint8(b))] = qint16(b);
        return t;
    }();
    return table;
}

// Keeps every character from space up, plus the whitespace controls; other control characters take
// the replacement in the binary view.
bool shownInBinary(char16_t c)
{
    return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

char16_t Cp1252ToUnicode(quint8 b)
{
    return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b);
}

int UnicodeToCp1252(char16_t c)
{
    // ASCII and U+00A0 to U+00FF are their own bytes. U+0080 to U+009F and higher characters go
    // through the table, so they get a byte only where Cp1252ToUnicode produces them.
    if (c < 0x80 || (c >= 0xA0 && c < 0x100))
        return c;
    return c < 0x2200 ? cp1252Reverse()[c] : -1;
}

TextFormat DetectTextFormat(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    // With a mark whose rest has a NUL or is not valid UTF-8, control falls through to the general
    // checks on all the bytes. These then give binary or 8-bit, because the mark itself is valid
    // UTF-8.
    if (startsWith(bytes, kBomUtf8)) {
        const QByteArrayView rest = bytes.sliced(3);
        if (!hasNul(rest) && isValidUtf8(rest))
            return {CSFTF_Utf8, true};
    } else if (startsWith(bytes, kBomLE) || startsWith(bytes, kBomBE)) {
        // Any even number of bytes is UTF-16 that copies back unit by unit, unpaired surrogates
        // included.
        if (bytes.size() % 2 == 0)
            return {startsWith(bytes, kBomLE) ? CSFTF_Unicode : CSFTF_UnicodeBE, true};
    }
    // Reached with no mark, or with a mark that did not fit; an odd-length UTF-16 file ends up
    // here, usually as binary.
    if (hasNul(bytes))
        return {CSFTF_Binary, false};
    if (isValidUtf8(bytes))
        return {CSFTF_Utf8, false};
    return {eightBitFormat(bytes), false};
}

bool DecodeText(QByteArrayView bytes, TextFormat format, QChar replacement, QString *text)
{
    text->clear();
    switch (format.fmt) {
    case CSFTF_Utf8: {
        if (format.bom) {
            if (!startsWith(bytes, kBomUtf8))
                return false;
            bytes = bytes.sliced(3);
        }
        // Validated first so that the decoder never has to substitute anything. The decoded text
        // is then the exact inverse of EncodeText.
        if (!isValidUtf8(bytes))
            return false;
        // A U+FEFF that starts the text proper is text: QString::fromUtf8 would drop it.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        *text = decoder(bytes);
        return !decoder.hasError();
    }
    case CSFTF_Unicode:
    case CSFTF_UnicodeBE: {
        const bool le = format.fmt == CSFTF_Unicode;
        if (format.bom) {
            if (!startsWith(bytes, le ? kBomLE : kBomBE))
                return false;
            bytes = bytes.sliced(2);
        }
        if (bytes.size() % 2 != 0)
            return false;
        const qsizetype n = bytes.size() / 2;
        // One code unit per two bytes, byte-swapped straight into the string's storage; unpaired
        // surrogates pass through unchanged.
        text->resize(n);
        char16_t *out = reinterpret_cast<char16_t *>(text->data());
        if (le)
            qFromLittleEndian<char16_t>(bytes.data(), n, out);
        else
            qFromBigEndian<char16_t>(bytes.data(), n, out);
        return true;
    }
    case CSFTF_Ansi:
    case CSFTF_Unix:
    case CSFTF_Binary: {
        const bool binary = format.fmt == CSFTF_Binary;
        // One character per byte, so text positions equal file offsets in these formats.
        text->resize(bytes.size());
        char16_t *out = reinterpret_cast<char16_t *>(text->data());
        const auto *in = reinterpret_cast<const quint8 *>(bytes.data());
        for (qsizetype i = 0, n = bytes.size(); i < n; ++i) {
            const char16_t c = Cp1252ToUnicode(in[i]);
            out[i] = binary && !shownInBinary(c) ? replacement.unicode() : c;
        }
        return true;
    }
    case CSFTF_None:
        break;
    }
    return false;
}

QByteArray EncodeText(QStringView text, TextFormat format)
{
    QByteArray out;
    switch (format.fmt) {
    case CSFTF_Utf8:
        if (format.bom)
            out.append(reinterpret_cast<const char *>(kBomUtf8), 3);
        out.append(text.toUtf8());
        return out;
    case CSFTF_Unicode:
    case CSFTF_UnicodeBE: {
        const bool le = format.fmt == CSFTF_Unicode;
        // The mark is written whatever format.bom says: two bytes of mark, then two bytes per code
        // unit.
        out.resize(2 + text.size() * 2);
        std::memcpy(out.data(), le ? kBomLE : kBomBE, 2);
        if (le)
            qToLittleEndian<char16_t>(text.utf16(), text.size(), out.data() + 2);
        else
            qToBigEndian<char16_t>(text.utf16(), text.size(), out.data() + 2);
        return out;
    }
    case CSFTF_Ansi:
    case CSFTF_Unix: {
        out.resize(text.size());
        char *p = out.data();
        for (qsizetype i = 0, n = text.size(); i < n; ++i) {
            const int b = UnicodeToCp1252(text[i].unicode());
            // A character outside the table becomes '?'; callers check TextFitsFormat first to
            // avoid this loss.
            p[i] = b < 0 ? '?' : char(b);
        }
        return out;
    }
    case CSFTF_None:
    // Binary and None give an empty array; WriteText refuses both before encoding.
    case CSFTF_Binary:
        break;
    }
    return out;
}

bool TextFitsFormat(QStringView text, CSFileTextFmt fmt)
{
    switch (fmt) {
    case CSFTF_Ansi:
    case CSFTF_Unix:
        for (const QChar c : text)
            if (UnicodeToCp1252(c.unicode()) < 0)
                return false;
        return true;
    case CSFTF_Utf8:
        for (qsizetype i = 0, n = text.size(); i < n; ++i) {
            const QChar c = text[i];
            // A high surrogate followed by a low one is one character, so the pair is skipped
            // together; any other surrogate cannot be written as UTF-8.
            if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                return false;
        }
        return true;
    // UTF-16 holds every code unit, and binary and None are never written.
    default:
        return true;
    }
}

TextFormat FormatForSave(CSFileTextFmt fmt, TextFormat previous)
{
    switch (fmt) {
    case CSFTF_Unicode:
    case CSFTF_UnicodeBE:
        return {fmt, true};
    case CSFTF_Utf8:
        // Only a UTF-8 document that already had the mark keeps it; for example, UTF-16 switched
        // to UTF-8 gets none.
        return {fmt, previous.fmt == CSFTF_Utf8 && previous.bom};
    default:
        return {fmt, false};
    }
}

QString WithLineEnds(QStringView text, QStringView lineEnd)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        out.append(text.sliced(from, i - from));
        out.append(lineEnd);
        // CR LF is consumed as one line end; for example, "a\r\nb\rc" with "\n" gives "a\nb\nc".
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    out.append(text.sliced(from));
    return out;
}

QString LineEndOf(QStringView text, CSFileTextFmt fmt)
{
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (text[i] == u'\n')
            return QStringLiteral("\n");
        if (text[i] == u'\r')
            return i + 1 < n && text[i + 1] == u'\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
    }
    // With no line end in the text yet, the format decides.
    return fmt == CSFTF_Ansi ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

TextMatcher::TextMatcher(QStringView needle, bool matchCase)
    : m_needle(needle.toString())
    , m_matchCase(matchCase)
{
    // Each code unit is upper-cased on its own, without regard to its neighbours.
    if (!matchCase)
        for (QChar &c : m_needle)
            c = c.toUpper();
}

bool TextMatcher::MatchesAt(QStringView haystack, qsizetype pos) const
{
    const qsizetype n = m_needle.size();
    // Fails for an empty needle and for any pos where the needle would not fit before the end of
    // the haystack.
    if (n == 0 || pos < 0 || pos > haystack.size() - n)
        return false;
    const QChar *h = haystack.data() + pos;
    const QChar *w = m_needle.constData();
    if (m_matchCase)
        return std::memcmp(h, w, size_t(n) * sizeof(QChar)) == 0;
    for (qsizetype i = 0; i < n; ++i)
        if (h[i] != w[i] && h[i].toUpper() != w[i])
            return false;
    return true;
}

qsizetype TextMatcher::IndexIn(QStringView haystack, qsizetype from, qsizetype lastStart) const
{
    const qsizetype n = m_needle.size();
    // fit is the last start at which the whole needle fits; for a haystack of 10 and a needle of 3
    // it is 7.
    const qsizetype fit = haystack.size() - n;
    if (n == 0 || fit < 0)
        return -1;
    if (lastStart < 0 || lastStart > fit)
        lastStart = fit;
    from = qMax<qsizetype>(from, 0);
    if (from > lastStart)
        return -1;
    if (m_matchCase) {
        // Qt's own search only needs to see the part an occurrence may lie in.
        const qsizetype at = haystack.sliced(from, lastStart - from + n).indexOf(QStringView(m_needle));
        return at < 0 ? -1 : from + at;
    }
    const QChar first = m_needle[0];
    const QChar *h = haystack.data();
    for (qsizetype pos = from; pos <= lastStart; ++pos) {
        // Cheap test on the first unit before the full comparison.
        if (h[pos] != first && h[pos].toUpper() != first)
            continue;
        if (MatchesAt(haystack, pos))
            return pos;
    }
    return -1;
}

} // namespace korv
