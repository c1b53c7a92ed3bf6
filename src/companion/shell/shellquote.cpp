/*
 * Turns a file name's raw bytes into one shell word for the user's shell, and picks that shell
 * from a SHELL-style path. PromptShellFor maps the executable's base name to a quoting family,
 * falling back to /bin/sh with POSIX quoting. ShellQuote returns a name made only of bare bytes as
 * it is. Otherwise it decodes the bytes strictly into pieces and hands them to the quoter of the
 * family: plain single quotes, $'...' escapes, or fish's alternating quoted runs and escapes. A
 * name that the family cannot write exactly gives nothing.
 */
#include "companion/shell/shellquote.h"

#include <QFileInfo>

namespace korv {

namespace {

// Bytes that none of these shell families treats specially, so a word made only of them needs no
// quotes.
bool isBareByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    switch (u) {
    case '_': case '.': case '/': case '+': case ',': case ':': case '@': case '-':
        return true;
    default:
        return false;
    }
}

// One piece of a name: a character that decoded from UTF-8, or a byte that did not.
struct Piece
{
    char32_t code = 0;
    bool rawByte = false;
    // Only decoded characters count as control characters; a raw byte is marked by rawByte
    // instead.
    bool control() const { return !rawByte && (code < 0x20 || code == 0x7f); }
};

// Decodes strictly: overlong forms, surrogates and values past U+10FFFF stay raw bytes, so every
// byte of the name is accounted for exactly once.
QList<Piece> decode(const QByteArray &bytes)
{
    QList<Piece> out;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        int len = 0;
        char32_t code = 0;
        char32_t min = 0;
        if (b < 0x80) {
            out.append({b, false});
            ++i;
            continue;
        }
        // The lead byte picks the length and the smallest value that length may encode; a stray
        // continuation byte or 0xF8 and above leaves len at 0 and falls to a raw byte.
        if ((b & 0xE0) == 0xC0) {
            len = 2; code = b & 0x1F; min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3; code = b & 0x0F; min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4; code = b & 0x07; min = 0x10000;
        }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so it becomes
        // one piece, U+00E9. The overlong C0 80 gives 0, which is below 0x80, so C0 and then 80
        // each become a raw byte.
        ok = ok && code >= min && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        // A failed sequence consumes only its first byte, so the bytes after it are decoded
        // afresh.
        if (!ok) {
            out.append({b, true});
            ++i;
            continue;
        }
        out.append({code, false});
        i += len;
    }
    return out;
}

// Writes two lowercase hex digits after the prefix; callers pass values below 0x100.
QString hexByte(const char *prefix, unsigned value)
{
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

QString posixQuoted(const QList<Piece> &pieces)
{
    QString out = QStringLiteral("'");
    for (const Piece &piece : pieces) {
        // A single quote cannot stand inside single quotes, so it closes the quote, writes \' and
        // reopens: it's becomes 'it'\''s'.
        if (piece.code == U'\'')
            out += QStringLiteral("'\\''");
        else
            out += QString::fromUcs4(&piece.code, 1);
    }
    return out + QLatin1Char('\'');
}

QString ansiQuoted(const QList<Piece> &pieces)
{
    QString out = QStringLiteral("$'");
    for (const Piece &piece : pieces) {
        // Raw bytes go as \xHH so the shell rebuilds the exact byte, not a UTF-8 character.
        if (piece.rawByte) {
            out += hexByte("\\x", unsigned(piece.code));
        } else if (piece.code == U'\n') {
            out += QStringLiteral("\\n");
        } else if (piece.code == U'\t') {
            out += QStringLiteral("\\t");
        } else if (piece.control()) {
            out += hexByte("\\x", unsigned(piece.code));
        } else if (piece.code == U'\\' || piece.code == U'\'') {
            out += QLatin1Char('\\') + QChar(piece.code);
        } else {
            out += QString::fromUcs4(&piece.code, 1);
        }
    }
    return out + QLatin1Char('\'');
}

// fish has no $'...': characters that cannot stand in a one-line quote are written as escapes
// between quoted runs ('a'\n'b'); \X writes a raw byte, \x an ASCII character.
QString fishQuoted(const QList<Piece> &pieces)
{
    QString out;
    bool open = false;
    for (const Piece &piece : pieces) {
        // Example: a, newline, b gives 'a'\n'b'. The quote is closed before each escape and
        // reopened before the next ordinary character.
        if (piece.rawByte || piece.control()) {
            if (open) {
                out += QLatin1Char('\'');
                open = false;
            }
            if (piece.code == U'\n' && !piece.rawByte)
                out += QStringLiteral("\\n");
            else if (piece.code == U'\t' && !piece.rawByte)
                out += QStringLiteral("\\t");
            else
                out += hexByte(piece.rawByte ? "\\X" : "\\x", unsigned(piece.code));
            continue;
        }
        if (!open) {
            out += QLatin1Char('\'');
            open = true;
        }
        if (piece.code == U'\\' || piece.code == U'\'')
            out += QLatin1Char('\\') + QChar(piece.code);
        else
            out += QString::fromUcs4(&piece.code, 1);
    }
    // An open quote is closed; an empty name gives '' so that the word still exists.
    if (open || out.isEmpty())
        out += open ? QStringLiteral("'") : QStringLiteral("''");
    return out;
}

} // namespace

PromptShell PromptShellFor(const QString &shellVariable)
{
    const QString name = QFileInfo(shellVariable).fileName();
    // A relative, missing or non-executable SHELL value falls back to /bin/sh.
    if (!shellVariable.startsWith(QLatin1Char('/')) || !QFileInfo(shellVariable).isExecutable())
        return {QStringLiteral("/bin/sh"), ShellFamily::Posix};
    if (name == QLatin1String("sh") || name == QLatin1String("dash") || name == QLatin1String("posh"))
        return {shellVariable, ShellFamily::Posix};
    if (name == QLatin1String("bash") || name == QLatin1String("zsh") || name == QLatin1String("ksh")
        || name == QLatin1String("ksh93") || name == QLatin1String("mksh") || name == QLatin1String("lksh"))
        return {shellVariable, ShellFamily::PosixAnsi};
    if (name == QLatin1String("fish"))
        return {shellVariable, ShellFamily::Fish};
    // csh, tcsh, nushell, ...: a quoting we do not write; the line runs where it does hold.
    return {QStringLiteral("/bin/sh"), ShellFamily::Posix};
}

PromptShell UserPromptShell()
{
    return PromptShellFor(qEnvironmentVariable("SHELL"));
}

std::optional<QString> ShellQuote(const QByteArray &name, ShellFamily family, bool relativeName)
{
    // A relative name starting with '-' would be read as an option, so it gets ./ in front: -rf
    // becomes ./-rf, which is still all bare bytes and is returned unquoted.
    const QByteArray word = relativeName && name.startsWith('-') ? QByteArrayLiteral("./") + name : name;
    // An empty word is not bare and goes on to be quoted, giving '' in every family.
    if (!word.isEmpty() && std::all_of(word.cbegin(), word.cend(), isBareByte))
        return QString::fromLatin1(word);
    const QList<Piece> pieces = decode(word);
    const bool awkward = std::any_of(pieces.cbegin(), pieces.cend(),
                                     [](const Piece &p) { return p.rawByte || p.control(); });
    switch (family) {
    case ShellFamily::Posix:
        // Plain POSIX single quotes have no escape for a raw byte or a control character, so such
        // a name is refused rather than changed.
        if (awkward)
            return std::nullopt;
        return posixQuoted(pieces);
    case ShellFamily::PosixAnsi:
        return awkward ? ansiQuoted(pieces) : posixQuoted(pieces);
    case ShellFamily::Fish:
        return fishQuoted(pieces);
    }
    // Reached only for a family value outside the three handled above.
    return std::nullopt;
}

} // namespace korv
