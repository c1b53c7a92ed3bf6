/*
 * Loads the program's numbered texts from a Qt resource file and hands them out by number. table
 * builds the map once, on the first ResStr call, through parseStringTable. parseStringTable checks
 * each line's number, escapes and uniqueness and collects a message per bad line. table logs those
 * messages and keeps the lines that passed.
 */
#include "companion/strings.h"

#include "companion/log.h"

#include <QByteArray>
#include <QFile>

namespace korv {

namespace {

constexpr auto kTablePath = ":/korvane/strings.txt";

// Returns false for a backslash that does not start one of the four known escapes, so that a
// typo such as "\m" is reported instead of being shown to the user.
bool unescape(const QByteArray &raw, QByteArray *out)
{
    out->reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\') {
            out->append(c);
            continue;
        }
        // A backslash at the very end of a text is an error too.
        if (++i == raw.size())
            return false;
        switch (raw[i]) {
        case 'n': out->append('\n'); break;
        case 't': out->append('\t'); break;
        case '\\': out->append('\\'); break;
        case '"': out->append('"'); break;
        default: return false;
        }
    }
    return true;
}

bool parseId(const QByteArray &digits, int *id)
{
    // One to nine digits without a leading zero, so "0" and "007" fail, and the largest id,
    // 999999999, still fits in an int.
    if (digits.isEmpty() || digits.size() > 9 || digits[0] == '0')
        return false;
    int v = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *id = v;
    return true;
}

const QHash<int, QString> &table()
{
    // Built on first use; a function-local static is initialized only once, even when threads race
    // to it.
    static const QHash<int, QString> t = [] {
        QFile f(QString::fromLatin1(kTablePath));
        if (!f.open(QIODevice::ReadOnly)) {
            qCCritical(lcCompanion) << "string table" << kTablePath << "cannot be read";
            // The program goes on with an empty table, so each ResStr call returns an empty text.
            return QHash<int, QString>();
        }
        QStringList errors;
        QHash<int, QString> parsed = parseStringTable(f.readAll(), &errors);
        for (const QString &e : std::as_const(errors))
            qCCritical(lcCompanion).noquote() << "string table:" << e;
        return parsed;
    }();
    return t;
}

} // namespace

QHash<int, QString> parseStringTable(const QByteArray &data, QStringList *errors)
{
    QHash<int, QString> result;
    const auto fail = [errors](int lineNo, const char *why) {
        if (errors)
            errors->append(QStringLiteral("line %1: %2").arg(lineNo).arg(QLatin1String(why)));
    };
    // Counts every line, comments and blanks included, so the messages match the file's line
    // numbers.
    int lineNo = 0;
    const QList<QByteArray> lines = data.split('\n');
    for (QByteArray line : lines) {
        ++lineNo;
        // Accepts files saved with CRLF line ends.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype tab = line.indexOf('\t');
        int id = 0;
        if (tab < 0 || !parseId(line.left(tab), &id)) {
            fail(lineNo, "expected a number, a tab and the text");
            continue;
        }
        const QByteArray raw = line.sliced(tab + 1);
        QByteArray text;
        if (raw.isEmpty() || raw.contains('\t') || !unescape(raw, &text)) {
            fail(lineNo, "empty text, a raw tab or an unknown escape");
            continue;
        }
        // The first line with a number wins; later ones are only reported.
        if (result.contains(id)) {
            fail(lineNo, "number already used");
            continue;
        }
        result.insert(id, QString::fromUtf8(text));
    }
    return result;
}

QString ResStr(int id)
{
    const auto &t = table();
    const auto it = t.constFind(id);
    if (it == t.cend()) {
        qCWarning(lcCompanion) << "no string" << id << "in the string table";
        return QString();
    }
    return *it;
}

} // namespace korv
