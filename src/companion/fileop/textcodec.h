#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace korv {

// The text formats a file is read and written in.
enum CSFileTextFmt : quint32 {
    CSFTF_None = 0,
    CSFTF_Ansi = 1,      // 8-bit Windows-1252, CR LF line ends
    CSFTF_Unicode = 2,   // UTF-16 little endian
    CSFTF_UnicodeBE = 3, // UTF-16 big endian
    CSFTF_Utf8 = 4,
    CSFTF_Unix = 5,      // 8-bit Windows-1252, LF line ends
    CSFTF_Binary = 6,    // not text: shown with a stand-in for what cannot be shown, never written back
};

// A format as a file holds it: the encoding and whether a byte order mark leads.
struct TextFormat
{
    CSFileTextFmt fmt = CSFTF_None;
    bool bom = false;

    friend bool operator==(const TextFormat &, const TextFormat &) = default;
};

// The format `bytes` are in. A byte order mark decides when the rest decodes cleanly after it;
// otherwise valid UTF-8 (pure ASCII included) is UTF-8, bytes with a NUL are binary, and any other
// bytes are 8-bit text, ANSI when the first line end is CR LF and UNIX otherwise. Every format
// but binary decodes the bytes back exactly, so a file read and written unchanged keeps every byte.
// Empty bytes give CSFTF_None.
TextFormat DetectTextFormat(QByteArrayView bytes);

// Decodes `bytes` in `format`, which must be one DetectTextFormat may give for them (a leading
// byte order mark is skipped when format.bom is set). For binary, what cannot be shown as text
// becomes `replacement`. Returns false when the bytes do not decode cleanly in that format.
bool DecodeText(QByteArrayView bytes, TextFormat format, QChar replacement, QString *text);

// The bytes of `text` in `format` (with its byte order mark when format.bom is set; UTF-16
// always has one). A character the format cannot hold becomes '?'; TextFitsFormat tells first.
// Binary is written as the default the caller passes in its place, never here: it gives nothing.
QByteArray EncodeText(QStringView text, TextFormat format);

// Whether every character of `text` survives `format`: for the 8-bit formats every character of
// the Windows-1252 table, for UTF-8 everything but an unpaired surrogate.
bool TextFitsFormat(QStringView text, CSFileTextFmt fmt);

// The format a document takes when the user picks `fmt` for it: UTF-16 always carries its byte
// order mark, UTF-8 keeps the one it had, the 8-bit formats have none.
TextFormat FormatForSave(CSFileTextFmt fmt, TextFormat previous);

// `text` with every line end (CR LF, CR, LF) made `lineEnd`.
QString WithLineEnds(QStringView text, QStringView lineEnd);
// The line end a new line takes in `text`: its first one; with none yet, CR LF for ANSI and LF
// for every other format.
QString LineEndOf(QStringView text, CSFileTextFmt fmt);

// The Windows-1252 character of byte `b`; the five bytes the code page leaves unassigned stand for
// the control characters of the same number, so every byte has a character and back.
char16_t Cp1252ToUnicode(quint8 b);
// The byte of `c` in Windows-1252, or -1 when the table does not hold it.
int UnicodeToCp1252(char16_t c);

// The one comparison of texts ignoring case: code unit by code unit after QChar::toUpper, so that
// every search of the program counts the same occurrences.
class TextMatcher
{
public:
    TextMatcher(QStringView needle, bool matchCase);

    // Start of the first occurrence that starts in [from, lastStart], or -1. lastStart is capped
    // at the last place a whole occurrence fits.
    qsizetype IndexIn(QStringView haystack, qsizetype from, qsizetype lastStart = -1) const;
    // Whether an occurrence starts at `pos`.
    bool MatchesAt(QStringView haystack, qsizetype pos) const;
    qsizetype Length() const { return m_needle.size(); }
    // The needle as compared: upper-cased when case is ignored.
    const QString &Prepared() const { return m_needle; }
    bool IsEmpty() const { return m_needle.isEmpty(); }

private:
    QString m_needle; // upper-cased when case is ignored
    bool m_matchCase;
};

} // namespace korv
