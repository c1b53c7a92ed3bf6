/*
 * Builds byte keys that order item names naturally, and item records that carry the raw name and
 * its key in one allocation. naturalSortKey folds and decomposes text, then writes digit runs as
 * length-prefixed numbers and puts a class byte before non-letters. naturalSortKeyOfRaw gives the
 * same key for ASCII names without decoding and decodes any other name first. compareItemNames
 * compares the keys with memcmp, then breaks ties by display text and then by raw bytes.
 */
#include "companion/shell/collation.h"
#include "companion/shell/shellitem.h"

#include <QFile>

#include <cstring>

namespace korv {

namespace {

// Classes, below every byte a folded letter's UTF-8 can start with.
constexpr char kSymbol = '\x01';
constexpr char kNumber = '\x02';
// At most 0xFE so that the count byte, count + 1, still fits in one byte.
constexpr qsizetype kMaxDigitsCounted = 0xFE;

void appendNumber(QByteArray &key, const char *digits, qsizetype count)
{
    qsizetype first = 0;
    // Stopping one digit short keeps at least one digit: "000" leaves "0". For "007", first is 2,
    // and the key is 02 02 '7'.
    while (first < count - 1 && digits[first] == '0')
        ++first;
    const qsizetype significant = count - first;
    key.append(kNumber);
    // The digit count first, so that 9 < 10 byte by byte; runs longer than 254 digits compare by
    // their first 254 only and then by the exact text.
    key.append(char(qMin(significant, kMaxDigitsCounted) + 1));
    // "9" gives 02 02 '9' and "10" gives 02 03 '1' '0', so the count byte already puts 9 first.
    key.append(digits + first, qMin(significant, kMaxDigitsCounted));
}

void appendUtf8(QByteArray &key, char32_t c)
{
    const QString s = QString::fromUcs4(&c, 1);
    key.append(s.toUtf8());
}

} // namespace

QByteArray naturalSortKey(QStringView name)
{
    QByteArray key;
    key.reserve(name.size() + 4);
    // Accents go with the decomposition; the case with folding.
    const QString text = name.toString().normalized(QString::NormalizationForm_KD).toCaseFolded();
    QByteArray digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // Joins a surrogate pair into one code point so that classification and UTF-8 work on
        // whole characters. A lone surrogate passes through unchanged.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        if (c >= '0' && c <= '9') {
            digits.append(char(c));
            continue;
        }
        if (!digits.isEmpty()) {
            appendNumber(key, digits.constData(), digits.size());
            digits.clear();
        }
        const QChar::Category category = QChar::category(c);
        // After KD decomposition an accent is a separate non-spacing mark, so dropping it makes
        // "é" sort as "e".
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
            continue;
        // Letters get no class byte. Their UTF-8 starts at 0x61 or above, so they follow symbols
        // (0x01) and numbers (0x02).
        if (QChar::isLetter(c) && c >= 0x61) {
            appendUtf8(key, c);
        } else {
            key.append(kSymbol);
            appendUtf8(key, c);
        }
    }
    if (!digits.isEmpty())
        appendNumber(key, digits.constData(), digits.size());
    return key;
}

QByteArray naturalSortKeyOfRaw(QByteArrayView name)
{
    for (char c : name) {
        // A non-ASCII byte sends the name through decoding. For pure ASCII, the loop below yields
        // the same bytes naturalSortKey would.
        if (uchar(c) >= 0x80)
            return naturalSortKey(QFile::decodeName(name.toByteArray()));
    }
    QByteArray key;
    key.reserve(name.size() + 4);
    const char *p = name.data();
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n;) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            qsizetype j = i;
            while (j < n && p[j] >= '0' && p[j] <= '9')
                ++j;
            appendNumber(key, p + i, j - i);
            i = j;
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            key.append(char(c - 'A' + 'a'));
        else if (c >= 'a' && c <= 'z')
            key.append(c);
        else
            key.append(kSymbol).append(c);
        ++i;
    }
    return key;
}

ShellItemData *ShellItemData::create(PidlSegment::Kind kind, QByteArrayView name, const QString &displayName)
{
    // A name the segment rejects yields no item.
    if (!PidlSegment::make(kind, name.toByteArray()))
        return nullptr;
    // Without a display name the key comes from the raw bytes. Otherwise it comes from the text
    // the user sees.
    const QByteArray key = displayName.isNull() ? naturalSortKeyOfRaw(name) : naturalSortKey(displayName);
    // One block holds the object, then the name bytes, then the key bytes. Both lengths are stored
    // as quint32.
    void *memory = ::operator new(sizeof(ShellItemData) + size_t(name.size()) + size_t(key.size()));
    auto *item = new (memory) ShellItemData(kind, quint32(name.size()), quint32(key.size()));
    std::memcpy(item->bytes(), name.data(), size_t(name.size()));
    std::memcpy(item->bytes() + name.size(), key.constData(), size_t(key.size()));
    if (!displayName.isNull()) {
        ShellItemExtra extra;
        extra.displayName = displayName;
        item->m_extra = std::make_unique<const ShellItemExtra>(std::move(extra));
    }
    return item;
}

void ShellItemData::setExtra(ShellItemExtra extra)
{
    // A new extra without a display name keeps the one already set.
    if (m_extra && extra.displayName.isNull())
        extra.displayName = m_extra->displayName;
    m_extra = std::make_unique<const ShellItemExtra>(std::move(extra));
}

QString ShellItemData::displayName() const
{
    if (m_extra && !m_extra->displayName.isNull())
        return m_extra->displayName;
    return QFile::decodeName(name());
}

int compareItemNames(const ShellItemData &a, const ShellItemData &b)
{
    const QByteArrayView ka = a.sortKey();
    const QByteArrayView kb = b.sortKey();
    // Only the common prefix is compared first. When it is equal, the shorter key sorts first.
    const int c = std::memcmp(ka.data(), kb.data(), size_t(qMin(ka.size(), kb.size())));
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (ka.size() != kb.size())
        return ka.size() < kb.size() ? -1 : 1;
    // Reached for names such as "File" and "file", whose keys are equal.
    const int t = a.displayName().compare(b.displayName(), Qt::CaseSensitive);
    if (t != 0)
        return t < 0 ? -1 : 1;
    // Names that decode to the same text (invalid UTF-8) still differ in their bytes.
    const QByteArrayView na = a.nameView();
    const QByteArrayView nb = b.nameView();
    const int r = std::memcmp(na.data(), nb.data(), size_t(qMin(na.size(), nb.size())));
    if (r != 0)
        return r < 0 ? -1 : 1;
    return na.size() == nb.size() ? 0 : (na.size() < nb.size() ? -1 : 1);
}

} // namespace korv
