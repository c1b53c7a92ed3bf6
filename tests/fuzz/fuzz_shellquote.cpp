// Quoting of names for the prompt's shells: a word either comes back to exactly the name's bytes
// when the shell reads it (checked by a reader of the three forms written), holds nothing that
// ends the line, or is refused only where the shell has no one-line form.

#include "fuzzsupport.h"

#include "companion/shell/shellquote.h"

#include <optional>

using namespace korv;

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Appends the character at i as UTF-8 and returns the index after it; a character beyond the
// basic plane is two UTF-16 units and must be taken whole, or it would come back as U+FFFD.
qsizetype appendChar(const QString &word, qsizetype i, QByteArray &out)
{
    const qsizetype len = word.at(i).isHighSurrogate() && i + 1 < word.size() && word.at(i + 1).isLowSurrogate() ? 2 : 1;
    out += word.mid(i, len).toUtf8();
    return i + len;
}

// Reads back what ShellQuote writes, as the shell of `family` would; nothing for anything else.
std::optional<QByteArray> unquote(const QString &word, ShellFamily family)
{
    QByteArray out;
    qsizetype i = 0;
    const auto escape = [&](bool fish) -> bool {
        if (i + 1 >= word.size())
            return false;
        const QChar c = word.at(i + 1);
        if (c == u'n' || c == u't') {
            out += c == u'n' ? '\n' : '\t';
            i += 2;
            return true;
        }
        if (c == u'\\' || c == u'\'') {
            out += char(c.unicode());
            i += 2;
            return true;
        }
        if ((c == u'x' || (fish && c == u'X')) && i + 3 < word.size() && hexValue(word.at(i + 2)) >= 0
            && hexValue(word.at(i + 3)) >= 0) {
            out += char(hexValue(word.at(i + 2)) * 16 + hexValue(word.at(i + 3)));
            i += 4;
            return true;
        }
        return false;
    };
    while (i < word.size()) {
        const QChar c = word.at(i);
        if (c == u'\'') {
            if (family != ShellFamily::Fish) {
                const qsizetype end = word.indexOf(u'\'', i + 1);
                if (end < 0)
                    return std::nullopt;
                out += word.mid(i + 1, end - i - 1).toUtf8();
                i = end + 1;
                continue;
            }
            ++i;
            while (i < word.size() && word.at(i) != u'\'') {
                if (word.at(i) == u'\\' && i + 1 < word.size() && (word.at(i + 1) == u'\\' || word.at(i + 1) == u'\'')) {
                    out += char(word.at(i + 1).unicode());
                    i += 2;
                    continue;
                }
                i = appendChar(word, i, out);
            }
            if (i >= word.size())
                return std::nullopt;
            ++i;
            continue;
        }
        if (c == u'\\' && family != ShellFamily::Fish && i + 1 < word.size() && word.at(i + 1) == u'\'') {
            out += '\'';
            i += 2;
            continue;
        }
        if (c == u'$' && family == ShellFamily::PosixAnsi && i + 1 < word.size() && word.at(i + 1) == u'\'') {
            i += 2;
            while (i < word.size() && word.at(i) != u'\'') {
                if (word.at(i) == u'\\') {
                    if (!escape(false))
                        return std::nullopt;
                    continue;
                }
                i = appendChar(word, i, out);
            }
            if (i >= word.size())
                return std::nullopt;
            ++i;
            continue;
        }
        if (c == u'\\' && family == ShellFamily::Fish) {
            if (!escape(true))
                return std::nullopt;
            continue;
        }
        // Outside quotes only the bare characters may stand.
        const char16_t u = c.unicode();
        const bool bare = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                          || QStringView(u"_./+,:@-").contains(c);
        if (!bare)
            return std::nullopt;
        out += char(u);
        ++i;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const quint8 flags = in.byte();
    const bool relative = flags & 1;
    const QByteArray name = in.rest();
    const QByteArray expected = relative && name.startsWith('-') ? "./" + name : name;
    bool awkward = QString::fromUtf8(name).toUtf8() != name;
    for (const char c : name)
        awkward = awkward || uchar(c) < 0x20 || uchar(c) == 0x7f;
    for (const ShellFamily family : {ShellFamily::Posix, ShellFamily::PosixAnsi, ShellFamily::Fish}) {
        const std::optional<QString> word = ShellQuote(name, family, relative);
        const QString detail = QString::fromLatin1(name.toPercentEncoding()) + QStringLiteral(" family ") + QString::number(int(family));
        if (!word) {
            FUZZ_CHECK(family == ShellFamily::Posix && awkward, detail);
            continue;
        }
        for (const QChar c : *word)
            FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7f, detail + QStringLiteral(" -> ") + *word);
        const std::optional<QByteArray> back = unquote(*word, family);
        FUZZ_CHECK(back && *back == expected, detail + QStringLiteral(" -> ") + *word);
    }
    return 0;
}
