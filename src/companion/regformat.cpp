/*
 * Reads and writes a typed line format: a fixed header line, bracketed backslash key paths, and
 * "name"=value lines holding a quoted text, a dword or a hex byte list. The parser walks the bytes
 * one physical line at a time, decodes each line as UTF-8 and adds key and value lines to a
 * RegDocument, stopping at the first problem with a line-numbered message. The same name checks
 * serve the parser, the writer and the public validators, so write emits only entries that parse
 * back under the default limits. The remaining functions map documents to and from QVariant values
 * and a slash-separated settings map.
 */
#include "companion/regformat.h"

#include "companion/log.h"

#include <QStringDecoder>

#include <limits>

namespace korv {

namespace {

// regedit wraps binary values near this column; so do we, to keep files readable and diffable.
constexpr int kHexWrapColumn = 76;

// Only C0 controls and DEL count; every character from 0x80 up passes.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// Accepts both letter cases; -1 marks anything that is not a hex digit.
int hexDigit(QChar c)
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

// Works on UTF-8 bytes: bytes of multi-byte sequences are all 0x80 or above, so they match no case
// and pass through unchanged. Escaping NUL keeps raw NUL bytes out of the output, which nextLine
// would refuse.
void appendEscaped(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    for (char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default: out += c; break;
        }
    }
    out += '"';
}

// Reads a quoted, escaped text starting at `pos` (which must hold the opening quote) and leaves
// `pos` just past the closing quote.
bool readQuoted(const QString &line, qsizetype &pos, QString *out, QString *why)
{
    Q_ASSERT(pos < line.size() && line.at(pos) == u'"');
    out->clear();
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line.at(pos);
        if (c == u'"') {
            ++pos;
            return true;
        }
        if (c != u'\\') {
            out->append(c);
            continue;
        }
        // A backslash as the very last character leaves the loop and reports the text as cut off.
        if (++pos == line.size())
            break;
        switch (line.at(pos).unicode()) {
        case '\\': out->append(u'\\'); break;
        case '"': out->append(u'"'); break;
        case 'n': out->append(u'\n'); break;
        case 'r': out->append(u'\r'); break;
        case 't': out->append(u'\t'); break;
        case '0': out->append(QChar(0)); break;
        default:
            *why = QStringLiteral("unknown escape \"\\%1\"").arg(line.at(pos));
            return false;
        }
    }
    *why = QStringLiteral("the text is cut off (no closing quote)");
    return false;
}

bool parseDword(QStringView digits, quint32 *value, QString *why)
{
    if (digits.isEmpty()) {
        *why = QStringLiteral("the number is missing");
        return false;
    }
    // Accumulates in 64 bits and checks after each digit, so overflow is caught before it can
    // wrap: "100000000" (nine digits) reaches 0x100000000 on its last digit and fails. Leading
    // zeros are allowed, so "0000000014" is 20.
    quint64 v = 0;
    for (QChar c : digits) {
        const int d = hexDigit(c);
        if (d < 0) {
            *why = QStringLiteral("\"%1\" is not a hexadecimal number").arg(digits.toString());
            return false;
        }
        v = v * 16 + quint64(d);
        if (v > std::numeric_limits<quint32>::max()) {
            *why = QStringLiteral("the number %1 does not fit in 32 bits").arg(digits.toString());
            return false;
        }
    }
    *value = quint32(v);
    return true;
}

bool parseHex(QStringView list, QByteArray *bytes, QString *why)
{
    bytes->clear();
    if (list.isEmpty())
        return true;
    // Each byte takes about three characters ("xx,"), so this is roughly the byte count.
    bytes->reserve(list.size() / 3 + 1);
    // Empty parts are kept, so a trailing comma or "01,,02" fails the two-digit check, and so does
    // "01, 02" because blanks are not trimmed here.
    for (QStringView item : list.split(u',')) {
        const int hi = item.size() == 2 ? hexDigit(item[0]) : -1;
        const int lo = item.size() == 2 ? hexDigit(item[1]) : -1;
        if (hi < 0 || lo < 0) {
            *why = QStringLiteral("\"%1\" is not a hexadecimal byte").arg(item.toString());
            return false;
        }
        bytes->append(char(hi * 16 + lo));
    }
    return true;
}

// Returns an empty string when the path is acceptable, otherwise the reason. Depth counts
// components, so "A\B\C" is 3; a leading, trailing or doubled backslash produces an empty
// component.
QString keyPathProblem(const QString &path, const RegParseLimits &limits)
{
    if (path.isEmpty())
        return QStringLiteral("the key name is empty");
    const QStringList parts = path.split(u'\\');
    if (parts.size() > limits.maxKeyDepth)
        return QStringLiteral("the key is nested deeper than %1 levels").arg(limits.maxKeyDepth);
    for (const QString &part : parts) {
        if (part.isEmpty())
            return QStringLiteral("the key name has an empty component");
        if (part.size() > limits.maxNameChars)
            return QStringLiteral("a key name is longer than %1 characters").arg(limits.maxNameChars);
        for (QChar c : part) {
            if (c == u'/')
                return QStringLiteral("key names must not contain '/'");
            if (isControl(c))
                return QStringLiteral("key names must not contain control characters");
        }
    }
    return {};
}

// Unlike key components, value names may hold control characters other than NUL.
QString valueNameProblem(const QString &name, const RegParseLimits &limits)
{
    if (name.isEmpty())
        return QStringLiteral("the value name is empty");
    if (name.size() > limits.maxNameChars)
        return QStringLiteral("the value name is longer than %1 characters").arg(limits.maxNameChars);
    if (name.contains(u'/'))
        return QStringLiteral("value names must not contain '/'");
    if (name.contains(QChar(0)))
        return QStringLiteral("value names must not contain NUL characters");
    return {};
}

// Used once per parse. It keeps references to its inputs, which therefore have to outlive it, and
// builds m_doc as it goes.
class Parser
{
public:
    Parser(const QByteArray &text, const QByteArray &header, const RegParseLimits &limits)
        : m_text(text), m_header(header), m_limits(limits)
    {
    }

    std::optional<RegDocument> run(QString *error);

private:
    // Always returns false, so callers can write `return fail(...)`. The line prefix appears only
    // once a line has been read.
    bool fail(const QString &why)
    {
        m_error = m_lineNo > 0 ? QStringLiteral("line %1: %2").arg(m_lineNo).arg(why) : why;
        return false;
    }
    // Next physical line without its line end; false at the end of the text.
    bool nextLine(QString *line, bool trimTrailingBlanks = true);
    bool parseLine(const QString &line);
    bool parseKey(const QString &line);
    bool parseValue(const QString &line);
    bool readContinuedHex(QString *list);

    const QByteArray &m_text;
    const QByteArray &m_header;
    const RegParseLimits &m_limits;
    qsizetype m_pos = 0;
    int m_lineNo = 0;
    QString m_error;
    RegDocument m_doc;
    QString m_currentKey;
    // The value map of the key line seen last; it stays null until the first key line, so a value
    // line before any key is refused.
    QMap<QString, RegValue> *m_current = nullptr;
    // Counted over all keys together, for maxValues.
    int m_valueCount = 0;
    // Stateless: every line is decoded on its own, with no partial sequence carried over from the
    // line before.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

bool Parser::nextLine(QString *line, bool trimTrailingBlanks)
{
    if (m_pos >= m_text.size())
        return false;
    // A final line without a line end runs to the end of the text. Text ending in "\n" yields no
    // extra empty line, because m_pos then equals the size.
    qsizetype end = m_text.indexOf('\n', m_pos);
    if (end < 0)
        end = m_text.size();
    QByteArrayView raw(m_text.constData() + m_pos, end - m_pos);
    m_pos = end + 1;
    ++m_lineNo;
    // CRLF line ends are accepted, and the length limit is checked after the CR is removed.
    if (raw.endsWith('\r'))
        raw.chop(1);
    if (raw.size() > m_limits.maxLineBytes)
        return fail(QStringLiteral("the line is longer than %1 bytes").arg(m_limits.maxLineBytes));
    if (raw.contains('\0'))
        return fail(QStringLiteral("the line contains a NUL byte"));
    *line = m_decoder.decode(raw);
    if (m_decoder.hasError())
        return fail(QStringLiteral("the line is not valid UTF-8"));
    // The header line is read with trimming off, so "REGEDIT4 " with a trailing blank does not
    // match.
    while (trimTrailingBlanks && !line->isEmpty() && (line->back() == u' ' || line->back() == u'\t'))
        line->chop(1);
    return true;
}

std::optional<RegDocument> Parser::run(QString *error)
{
    auto refuse = [&]() -> std::optional<RegDocument> {
        if (error)
            *error = m_error;
        return std::nullopt;
    };
    // Checked before any scanning, so an oversized input is never split into lines.
    if (m_text.size() > m_limits.maxFileBytes) {
        fail(QStringLiteral("the file is larger than %1 bytes").arg(m_limits.maxFileBytes));
        return refuse();
    }
    // A UTF-8 byte order mark before the header is skipped.
    if (m_text.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;

    QString line;
    if (!nextLine(&line, false)) {
        // A false return with no message means no line at all (an empty file, or only a BOM); a
        // too-long or undecodable first line has already set its own message.
        if (m_error.isEmpty())
            fail(QStringLiteral("the file is empty"));
        return refuse();
    }
    if (line != QString::fromUtf8(m_header)) {
        m_lineNo = 1;
        fail(QStringLiteral("the first line must be \"%1\"").arg(QString::fromUtf8(m_header)));
        return refuse();
    }
    while (nextLine(&line)) {
        if (!parseLine(line))
            return refuse();
    }
    // nextLine returns false both at the end and on a bad line, so only the message tells the two
    // apart.
    if (!m_error.isEmpty())
        return refuse();
    return std::move(m_doc);
}

bool Parser::parseLine(const QString &line)
{
    // Lines are classified by their first character; leading blanks are not skipped, so " ;note"
    // is unexpected text.
    if (line.isEmpty() || line.startsWith(u';'))
        return true;
    if (line.startsWith(u'['))
        return parseKey(line);
    if (line.startsWith(u'"'))
        return parseValue(line);
    if (line.startsWith(u'@'))
        return fail(QStringLiteral("default values (@) are not supported"));
    return fail(QStringLiteral("unexpected text"));
}

bool Parser::parseKey(const QString &line)
{
    if (!line.endsWith(u']') || line.size() < 2)
        return fail(QStringLiteral("the key line has no closing ']'"));
    const QString path = line.mid(1, line.size() - 2);
    // The "[-path]" form, which asks for a key to be deleted, is refused.
    if (path.startsWith(u'-'))
        return fail(QStringLiteral("deleting keys is not supported"));
    const QString problem = keyPathProblem(path, m_limits);
    if (!problem.isEmpty())
        return fail(problem);
    // Reopening a key that is already known does not count toward maxKeys; its values merge with
    // the earlier ones, and a repeated name still fails below.
    if (!m_doc.keys.contains(path) && m_doc.keys.size() >= m_limits.maxKeys)
        return fail(QStringLiteral("more than %1 keys").arg(m_limits.maxKeys));
    m_currentKey = path;
    // operator[] creates the key when it is new, which is how keys without values are kept.
    m_current = &m_doc.keys[path];
    return true;
}

bool Parser::parseValue(const QString &line)
{
    if (!m_current)
        return fail(QStringLiteral("a value outside any key"));
    qsizetype pos = 0;
    QString name;
    QString why;
    // Position 0 holds the opening quote, since parseLine dispatched on it.
    if (!readQuoted(line, pos, &name, &why))
        return fail(why);
    why = valueNameProblem(name, m_limits);
    if (!why.isEmpty())
        return fail(why);
    if (pos >= line.size() || line.at(pos) != u'=')
        return fail(QStringLiteral("'=' expected after the value name"));
    ++pos;
    // No blanks are allowed around '='; whatever follows it must begin the value itself.
    const QStringView rest = QStringView(line).mid(pos);

    RegValue value;
    if (rest.startsWith(u'"')) {
        QString text;
        if (!readQuoted(line, pos, &text, &why))
            return fail(why);
        if (pos != line.size())
            return fail(QStringLiteral("unexpected text after the closing quote"));
        value = std::move(text);
    } else if (rest.startsWith(u"dword:")) {
        quint32 number = 0;
        // "dword:00000014" gives 20. Nothing may follow the digits, because any non-hex character
        // fails.
        if (!parseDword(rest.mid(6), &number, &why))
            return fail(why);
        value = number;
    } else if (rest.startsWith(u"hex:")) {
        // Copied so that continuation lines can be appended to it.
        QString list = rest.mid(4).toString();
        // readContinuedHex has already recorded its message.
        if (!readContinuedHex(&list))
            return false;
        QByteArray bytes;
        if (!parseHex(list, &bytes, &why))
            return fail(why);
        value = std::move(bytes);
    } else if (rest.startsWith(u"hex(")) {
        return fail(QStringLiteral("this value type is not supported"));
    } else if (rest == u"-") {
        return fail(QStringLiteral("deleting values is not supported"));
    } else if (rest.isEmpty()) {
        return fail(QStringLiteral("the value is missing"));
    } else {
        return fail(QStringLiteral("unknown value type"));
    }

    // Checked only after the value has parsed, so a malformed duplicate reports its own problem
    // first.
    if (m_current->contains(name))
        return fail(QStringLiteral("the value \"%1\" appears twice in [%2]").arg(name, m_currentKey));
    if (++m_valueCount > m_limits.maxValues)
        return fail(QStringLiteral("more than %1 values").arg(m_limits.maxValues));
    m_current->insert(name, std::move(value));
    return true;
}

// While the list ends in a backslash, the backslash is dropped and the next line, without its
// leading blanks, is appended: "01,02,\" followed by "  03" becomes "01,02,03". A blank line ends
// the value, and a comment line is joined as text and then fails in parseHex.
bool Parser::readContinuedHex(QString *list)
{
    while (list->endsWith(u'\\')) {
        list->chop(1);
        // Every physical line is already bounded, but the joined list is not, so its growth is
        // capped here.
        if (list->size() > m_limits.maxFileBytes)
            return fail(QStringLiteral("the binary value is too long"));
        QString next;
        if (!nextLine(&next)) {
            if (m_error.isEmpty())
                fail(QStringLiteral("the binary value is cut off at the end of the file"));
            return false;
        }
        qsizetype start = 0;
        while (start < next.size() && (next.at(start) == u' ' || next.at(start) == u'\t'))
            ++start;
        list->append(QStringView(next).mid(start));
    }
    return true;
}

} // namespace

std::optional<RegDocument> RegFormat::parse(const QByteArray &text, const QByteArray &header, QString *error,
                                            const RegParseLimits &limits)
{
    return Parser(text, header, limits).run(error);
}

bool RegFormat::isValidKeyPath(const QString &path, const RegParseLimits &limits)
{
    return keyPathProblem(path, limits).isEmpty();
}

bool RegFormat::isValidValueName(const QString &name, const RegParseLimits &limits)
{
    return valueNameProblem(name, limits).isEmpty();
}

QByteArray RegFormat::write(const RegDocument &doc, const QByteArray &header)
{
    // The default limits decide what is written, so a reader that uses tighter limits may still
    // refuse the output.
    const RegParseLimits limits;
    QByteArray out = header;
    out += "\n";
    for (auto key = doc.keys.cbegin(); key != doc.keys.cend(); ++key) {
        const QString problem = keyPathProblem(key.key(), limits);
        if (!problem.isEmpty()) {
            qCWarning(lcCompanion) << "not writing key" << key.key() << "-" << problem;
            continue;
        }
        // Keys come in QMap order, sorted by path, with a blank line before each one.
        out += "\n[" + key.key().toUtf8() + "]\n";
        for (auto it = key->cbegin(); it != key->cend(); ++it) {
            const QString nameProblem = valueNameProblem(it.key(), limits);
            if (!nameProblem.isEmpty()) {
                qCWarning(lcCompanion) << "not writing value" << it.key() << "of" << key.key() << "-" << nameProblem;
                continue;
            }
            QByteArray line;
            appendEscaped(line, it.key());
            line += '=';
            if (const auto *number = std::get_if<quint32>(&*it)) {
                // Always eight lowercase digits: 20 is written as "dword:00000014".
                line += "dword:" + QByteArray::number(*number, 16).rightJustified(8, '0');
            } else if (const auto *text = std::get_if<QString>(&*it)) {
                appendEscaped(line, *text);
            } else {
                const QByteArray &bytes = std::get<QByteArray>(*it);
                line += "hex:";
                // The column starts after `"name"=hex:`. Once a byte and its comma reach column
                // 76, the line breaks with a trailing backslash and the next one starts with two
                // blanks (column 2). The last byte never gets a comma or a break, and
                // readContinuedHex strips the blanks again when reading.
                qsizetype column = line.size();
                for (qsizetype i = 0; i < bytes.size(); ++i) {
                    static const char digits[] = "0123456789abcdef";
                    const uchar b = uchar(bytes.at(i));
                    line += digits[b >> 4];
                    line += digits[b & 15];
                    column += 2;
                    if (i + 1 < bytes.size()) {
                        line += ',';
                        ++column;
                        if (column >= kHexWrapColumn) {
                            line += "\\\n  ";
                            column = 2;
                        }
                    }
                }
            }
            // A text (or name) longer than a line may be would make the whole file unreadable.
            if (line.size() > limits.maxLineBytes && !std::holds_alternative<QByteArray>(*it)) {
                qCWarning(lcCompanion) << "not writing value" << it.key() << "of" << key.key()
                                       << "- longer than" << limits.maxLineBytes << "bytes";
                continue;
            }
            out += line;
            out += '\n';
        }
    }
    return out;
}

QVariant RegFormat::toVariant(const RegValue &v)
{
    if (const auto *number = std::get_if<quint32>(&v))
        return QVariant::fromValue<uint>(*number);
    if (const auto *text = std::get_if<QString>(&v))
        return QVariant(*text);
    return QVariant(std::get<QByteArray>(v));
}

RegValue RegFormat::fromVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        // A boolean becomes the dword 0 or 1.
        return quint32(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: {
        // The range runs from the smallest qint32 up to the largest quint32, so -1 is stored as
        // 0xffffffff. Values outside it, such as 5000000000, become decimal text and read back as
        // text.
        const qint64 n = v.toLongLong();
        if (n >= std::numeric_limits<qint32>::min() && n <= qint64(std::numeric_limits<quint32>::max()))
            return quint32(n);
        return QString::number(n);
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const quint64 n = v.toULongLong();
        if (n <= std::numeric_limits<quint32>::max())
            return quint32(n);
        return QString::number(n);
    }
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        // Other types go through QVariant::toString, so a double 1.5 becomes "1.5", and a type
        // with no text form becomes empty text.
        return v.toString();
    }
}

QVariantMap RegFormat::toSettingsMap(const RegDocument &doc)
{
    QVariantMap map;
    for (auto key = doc.keys.cbegin(); key != doc.keys.cend(); ++key) {
        QString group = key.key();
        // Key "A\B" with value "x" becomes the map entry "A/B/x".
        group.replace(u'\\', u'/');
        group += u'/';
        for (auto it = key->cbegin(); it != key->cend(); ++it)
            map.insert(group + it.key(), toVariant(*it));
    }
    return map;
}

RegDocument RegFormat::fromSettingsMap(const QVariantMap &map)
{
    RegDocument doc;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The last slash separates key from name: "A/B/x" gives key "A\B" and value "x". No slash,
        // or only a leading one as in "/x", leaves no key.
        const qsizetype slash = it.key().lastIndexOf(u'/');
        if (slash <= 0) {
            // HKCU itself holds no values; nothing of ours writes there.
            qCWarning(lcCompanion) << "not storing value" << it.key() << "outside any key";
            continue;
        }
        QString path = it.key().left(slash);
        path.replace(u'/', u'\\');
        // Names are not checked here; one that is empty (from "A/") or not valid is dropped with a
        // warning when the document is written.
        doc.keys[path].insert(it.key().mid(slash + 1), fromVariant(*it));
    }
    return doc;
}

} // namespace korv
