/*
 * Converts file names between raw bytes and text without losing any byte, and splits, joins and
 * checks byte paths. textFromName decodes each valid UTF-8 sequence that utf8SequenceAt finds and
 * maps every other byte to U+DC00 plus that byte. nameFromText reverses this: it encodes code
 * points with appendUtf8 and turns U+DC80..U+DCFF back into single bytes. The path helpers work
 * only on '/' and never touch the file system.
 */
#include "companion/fileop/names.h"
#include "companion/visiblename.h"

#include <QFile>

namespace korv {

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 when the byte there does not start one.
int utf8SequenceAt(const QByteArray &s, qsizetype i, char32_t *cp)
{
    const auto b = [&](qsizetype k) { return uchar(s.at(k)); };
    const uchar c = b(i);
    int len;
    char32_t v;
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        v = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is not valid, so its bytes are escaped one by one
    // instead.
    if (i + len > s.size())
        return 0;
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8; keeping them as raw
    // bytes is what makes the round trip exact.
    if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF))
        || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return len;
}

void appendUtf8(QByteArray &out, char32_t v)
{
    if (v < 0x80) {
        out += char(v);
    } else if (v < 0x800) {
        out += char(0xC0 | (v >> 6));
        out += char(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        out += char(0xE0 | (v >> 12));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    } else {
        out += char(0xF0 | (v >> 18));
        out += char(0x80 | ((v >> 12) & 0x3F));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    }
}

} // namespace

QString textFromName(const QByteArray &name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        char32_t cp = 0;
        const int len = utf8SequenceAt(name, i, &cp);
        if (len == 0) {
            // Only bytes 0x80..0xFF reach this point, since ASCII always decodes, so the escape
            // lies in U+DC80..U+DCFF: byte 0xE9 gives U+DCE9.
            out += QChar(char16_t(0xDC00 + uchar(name.at(i))));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(cp)) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        i += len;
    }
    return out;
}

QByteArray nameFromText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(u, text.at(i + 1).unicode()));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += char(u - 0xDC00);
        } else if (QChar::isSurrogate(u)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

QString displayPath(const QByteArray &path)
{
    return VisibleName(QFile::decodeName(path));
}

QByteArray joinPath(const QByteArray &folder, const QByteArray &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

QByteArray lastComponent(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    // A path whose only slash is the first one, such as "/etc", lies in the root, so its folder is
    // "/" rather than empty.
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
        && !name.contains('\0');
}

} // namespace korv
