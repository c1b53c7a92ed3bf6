#pragma once

#include "companion/fileop/textcodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>

namespace korv {

// The text a search looks for, prepared once per search for the two ways a file is searched: its
// bytes as they are where that finds exactly what the decoded text would, else the decoded text.
class QfNeedle
{
public:
    QfNeedle(const QString &text, bool matchCase);

    const TextMatcher &Matcher() const { return m_matcher; }
    // The text as compared: upper-cased when case is ignored (what the editor is handed).
    const QString &Prepared() const { return m_matcher.Prepared(); }
    qsizetype Length() const { return m_matcher.Length(); }
    bool IsAscii() const { return m_ascii; }

    // False only when `bytes`, decoded in `format`, certainly hold no occurrence: a file without
    // one is then never decoded. True when it may (or when the bytes cannot tell).
    bool MayOccurIn(QByteArrayView bytes, TextFormat format) const;

private:
    TextMatcher m_matcher;
    bool m_matchCase;
    bool m_ascii = true;         // every character below 0x80
    bool m_hasSurrogate = false; // a UTF-16 unit a byte search cannot stand for
    QByteArray m_utf8;
    QByteArray m_cp1252;         // empty when a character has no Windows-1252 byte
    QByteArray m_lower;          // ASCII needle, lower-cased, for the search ignoring case
    QByteArray m_fold;           // per byte of it: 0x20 for a letter, else 0
    bool m_dotlessI = false;     // it holds an i, which U+0131 upper-cases to
    bool m_longS = false;        // it holds an s, which U+017F upper-cases to
};

// The characters outside ASCII whose upper case is an ASCII letter: a search for an ASCII text
// ignoring case must look at the decoded text wherever one of them may appear.
inline constexpr char16_t kUpperToAscii[] = {0x0131, 0x017F};

// Calls `found` with the start of each occurrence in `text`, from the start, occurrences not
// overlapping, until it returns false.
void ForEachOccurrence(QStringView text, const TextMatcher &matcher, const std::function<bool(qsizetype)> &found);

// Excerpt limits of a result item.
constexpr qsizetype kExcerptSide = 50;    // characters on each side of an occurrence
constexpr qsizetype kExcerptRoom = 260;   // before, occurrence and after together
constexpr qsizetype kItemTextMax = 1024;  // an item's markup, unless path and occurrence alone need more

// The markup of one occurrence: "<a>path</a><br>" then the excerpt before it, the occurrence as
// the text holds it as link 1, and the excerpt after it, all outside text escaped. The excerpts
// stop at line ends (and the one after at a NUL too); when the markup would pass kItemTextMax the
// excerpts give way, never the path, the occurrence, a tag or an entity.
QString OccurrenceMarkup(const QString &displayPath, QStringView text, qsizetype pos, qsizetype length);

} // namespace korv
