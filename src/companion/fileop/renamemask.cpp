/*
 * Builds new file names from rename masks and matches names against masks. Text is first turned
 * into code points by unitsOf, which keeps lone surrogates, so one '?' stands for one character
 * whether that character is a pair or an escaped byte; textOf turns the result back. Positional
 * masks go through positional, once for the whole name or separately for base and extension.
 * Star-for-star renaming runs the From mask through Matcher via matchOne, which records what each
 * '*' and '?' took. ApplyStarForStar then hands those captures out, in order, to the To mask.
 */
#include "companion/fileop/renamemask.h"

#include <QList>

#include <string>
#include <vector>

namespace korv {

namespace {

using Units = std::u32string;

// Code points, keeping lone surrogates as they are (they carry the bytes of names that are not
// UTF-8, see textFromName).
Units unitsOf(const QString &s)
{
    Units out;
    out.reserve(size_t(s.size()));
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            out += QChar::surrogateToUcs4(u, s.at(i + 1).unicode());
            ++i;
        } else {
            out += char32_t(u);
        }
    }
    return out;
}

QString textOf(const Units &u)
{
    QString out;
    out.reserve(qsizetype(u.size()));
    for (char32_t c : u) {
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

char32_t fold(char32_t c)
{
    // Lone surrogates stand for raw bytes of a name and are compared exactly as they are.
    return QChar::isSurrogate(c) ? c : QChar::toCaseFolded(c);
}

// The index of the dot that starts the extension, or npos. A dot in first place starts a hidden
// name, not an extension.
size_t extensionDot(const Units &u)
{
    const size_t dot = u.rfind(U'.');
    return (dot == Units::npos || dot == 0) ? Units::npos : dot;
}

Units positional(const Units &mask, const Units &src)
{
    Units out;
    // p walks the source in step with the mask: each literal and each '?' uses up one source
    // place. So "IMG_000?" over "IMG_0001" copies only the last character. After a '*', p sits at
    // the end, so a later '?' copies nothing, while literals are still appended.
    size_t p = 0;
    for (char32_t c : mask) {
        if (c == U'?') {
            if (p < src.size())
                out += src[p];
            ++p;
        } else if (c == U'*') {
            if (p < src.size())
                out += src.substr(p);
            p = src.size();
        } else {
            out += c;
            ++p;
        }
    }
    return out;
}

struct Capture
{
    // True for what a '*' took, false for the single character a '?' took.
    bool star;
    Units text;
    // The empty last star of a mask ending in ".*" that matched a name without that dot.
    bool implied = false;
};

// Wildcard matching with captures. Stars take as much as they can (so "*.*" splits at the last
// dot); states known to fail are remembered, which keeps masks with many stars polynomial.
class Matcher
{
public:
    // The matcher keeps references, so both strings must outlive it. m_failed has one flag for
    // each pair of mask position 0..size and name position 0..size.
    Matcher(const Units &p, const Units &s)
        : m_p(p), m_s(s), m_failed((p.size() + 1) * (s.size() + 1), false)
    {
    }

    bool run() { return match(0, 0); }
    std::vector<Capture> captures;

private:
    bool match(size_t pi, size_t si)
    {
        if (pi == m_p.size())
            return si == m_s.size();
        // Row-major index: mask position pi and name position si give pi * (name length + 1) + si.
        const size_t key = pi * (m_s.size() + 1) + si;
        if (m_failed[key])
            return false;
        const char32_t c = m_p[pi];
        if (c == U'*') {
            // Tries the longest capture first, down to the empty one at si. The test k + 1 > si
            // stops after k == si without wrapping the unsigned counter when si is 0. For "*.*" on
            // "a.b.c", the first star gives up "a.b.c" and "a.b." before "a.b" lets the dot match,
            // so the second star takes "c".
            for (size_t k = m_s.size(); k + 1 > si; --k) {
                captures.push_back({true, m_s.substr(si, k - si)});
                if (match(pi + 1, k))
                    return true;
                captures.pop_back();
            }
        } else if (si < m_s.size()) {
            if (c == U'?') {
                captures.push_back({false, m_s.substr(si, 1)});
                if (match(pi + 1, si + 1))
                    return true;
                captures.pop_back();
            } else if (fold(c) == fold(m_s[si]) && match(pi + 1, si + 1)) {
                return true;
            }
        }
        // Each failed choice has already removed its own capture, so captures holds only the path
        // that succeeds.
        m_failed[key] = true;
        return false;
    }

    const Units &m_p;
    const Units &m_s;
    std::vector<bool> m_failed;
};

// Matches one mask; a mask ending in ".*" also matches names without that dot, with an empty
// last star, as "*.*" always has.
std::optional<std::vector<Capture>> matchOne(const Units &mask, const Units &name)
{
    Matcher m(mask, name);
    if (m.run())
        return std::move(m.captures);
    // For "*.*" on "readme", the first run fails for want of a dot. "*" then matches the whole
    // name, and an empty implied capture stands in for the missing extension.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == U".*") {
        const Units shorter = mask.substr(0, mask.size() - 2);
        Matcher m2(shorter, name);
        if (m2.run()) {
            m2.captures.push_back({true, Units(), true});
            return std::move(m2.captures);
        }
    }
    return std::nullopt;
}

} // namespace

void ParsePath(const QString &path, QString *folder, QString *name, QString *ext)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString last = slash < 0 ? path : path.mid(slash + 1);
    if (folder)
        *folder = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : path.left(slash);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (name)
        *name = dot > 0 ? last.left(dot) : last;
    // A name ending in a dot, such as "a.", gives name "a" and an empty extension, which MakePath
    // rebuilds as "a" without the dot.
    if (ext)
        *ext = dot > 0 ? last.mid(dot + 1) : QString();
}

void ParsePath(const QByteArray &path, QByteArray *folder, QByteArray *name, QByteArray *ext)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray last = slash < 0 ? path : path.mid(slash + 1);
    if (folder)
        *folder = slash < 0 ? QByteArray() : slash == 0 ? QByteArray("/") : path.left(slash);
    const qsizetype dot = last.lastIndexOf('.');
    if (name)
        *name = dot > 0 ? last.left(dot) : last;
    if (ext)
        *ext = dot > 0 ? last.mid(dot + 1) : QByteArray();
}

QString MakePath(const QString &folder, const QString &name, const QString &ext)
{
    QString out = folder;
    if (!out.isEmpty() && !out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    out += name;
    if (!ext.isEmpty())
        out += QLatin1Char('.') + ext;
    return out;
}

QByteArray MakePath(const QByteArray &folder, const QByteArray &name, const QByteArray &ext)
{
    QByteArray out = folder;
    if (!out.isEmpty() && !out.endsWith('/'))
        out += '/';
    out += name;
    if (!ext.isEmpty())
        out += '.' + ext;
    return out;
}

void UpdateMask(QString &mask, const QString &part)
{
    Units m = unitsOf(mask);
    const Units p = unitsOf(part);
    const size_t star = m.find(U'*');
    const size_t fixed = star == Units::npos ? m.size() : star;
    const size_t common = qMin(fixed, p.size());
    for (size_t i = 0; i < common; ++i) {
        if (m[i] != p[i])
            m[i] = U'?';
    }
    if (star != Units::npos) {
        // A part shorter than the fixed lead cuts the mask to the part's length followed by '*'.
        if (p.size() < star)
            m = m.substr(0, p.size()) + U'*';
    } else if (p.size() != m.size()) {
        m = m.substr(0, common) + U'*';
    }
    mask = textOf(m);
}

bool MatchMask(const QString &mask, const QString &name)
{
    const Units n = unitsOf(name);
    // Blank entries and spaces around each ';'-separated mask are ignored.
    for (const QString &one : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = one.trimmed();
        if (!trimmed.isEmpty() && matchOne(unitsOf(trimmed), n))
            return true;
    }
    return false;
}

QString ExpandCounter(const QString &mask, qint32 counter)
{
    if (counter < 0)
        return mask;
    QString out;
    for (qsizetype i = 0; i < mask.size();) {
        if (mask.at(i) != QLatin1Char('#')) {
            out += mask.at(i++);
            continue;
        }
        qsizetype run = 0;
        while (i < mask.size() && mask.at(i) == QLatin1Char('#')) {
            ++run;
            ++i;
        }
        // "##" with counter 7 gives "07". A counter longer than its run is not cut, so "#" with 12
        // gives "12".
        out += QStringLiteral("%1").arg(counter, int(run), 10, QLatin1Char('0'));
    }
    return out;
}

QString ApplyRenameMask(const QString &mask, const QString &name)
{
    const Units m = unitsOf(mask), n = unitsOf(name);
    const size_t maskDot = m.rfind(U'.');
    // A mask without a dot, or with only a leading one, is applied to the whole name, extension
    // included.
    if (maskDot == Units::npos || maskDot == 0)
        return textOf(positional(m, n));
    // For "*.bak" on "notes.txt": base "notes" and ext "txt" give newBase "notes" and newExt
    // "bak".
    const size_t nameDot = extensionDot(n);
    const Units base = nameDot == Units::npos ? n : n.substr(0, nameDot);
    const Units ext = nameDot == Units::npos ? Units() : n.substr(nameDot + 1);
    const Units extMask = m.substr(maskDot + 1);
    const Units newBase = positional(m.substr(0, maskDot), base);
    const Units newExt = positional(extMask, ext);
    // A name that ends in a dot keeps it unless the mask drops the extension ("*."): "a." is
    // another file than "a".
    const bool keepDot = !newExt.empty() || (nameDot != Units::npos && !extMask.empty());
    return textOf(keepDot ? newBase + U'.' + newExt : newBase);
}

std::optional<QString> ApplyStarForStar(const QString &fromMask, const QString &toMask, const QString &name)
{
    const auto caps = matchOne(unitsOf(fromMask), unitsOf(name));
    if (!caps)
        return std::nullopt;
    // Stars and singles are handed out separately, each in the order the From mask produced them.
    std::vector<const Capture *> stars;
    std::vector<Units> singles;
    for (const Capture &c : *caps) {
        if (c.star)
            stars.push_back(&c);
        else
            singles.push_back(c.text);
    }
    size_t nextStar = 0, nextSingle = 0;
    bool lastStarEmpty = false;
    Units out;
    for (char32_t c : unitsOf(toMask)) {
        if (c == U'*') {
            // Only a star that matched nothing of the name itself counts as empty: the empty
            // extension of "a." is still an extension.
            const Capture *cap = nextStar < stars.size() ? stars[nextStar] : nullptr;
            ++nextStar;
            lastStarEmpty = !cap || cap->implied;
            if (cap)
                out += cap->text;
        } else if (c == U'?') {
            // A '?' beyond those captured adds nothing.
            if (nextSingle < singles.size())
                out += singles[nextSingle];
            ++nextSingle;
        } else {
            out += c;
        }
    }
    // "*.*" onto a name without extension gives the name, not "name.".
    if (toMask.endsWith(QLatin1String(".*")) && lastStarEmpty && !out.empty() && out.back() == U'.')
        out.pop_back();
    return textOf(out);
}

} // namespace korv
