/*
 * Turns a command line into arguments and passes them to subclass callbacks. Split tokenizes on
 * white space and quotes, and Join quotes arguments so they can be split again. Parse offers each
 * argument to OnWholeArgument first, then sends a marked switch word to OnSwitch and anything
 * else, piece by piece, to OnParam.
 */
#include "companion/cmdline.h"

namespace korv {

CSCmdLine::CSCmdLine(QChar separator)
    : m_sep(separator)
{
}

QStringList CSCmdLine::Split(const QString &commandLine)
{
    QStringList out;
    QString cur;
    bool inArg = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < commandLine.size()
                && (commandLine.at(i + 1) == QLatin1Char('"') || commandLine.at(i + 1) == QLatin1Char('\\'))) {
                cur += commandLine.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                cur += c;
            }
        } else if (c.isSpace()) {
            if (inArg) {
                out.append(cur);
                cur.clear();
                inArg = false;
            }
        } else if (c == QLatin1Char('"')) {
            // An opening quote starts an argument, so "" yields one empty argument and "a"b yields
            // ab.
            inQuotes = true;
            inArg = true;
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (inArg)
        out.append(cur);
    return out;
}

QString CSCmdLine::Join(const QStringList &arguments)
{
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString &a : arguments) {
        QString q;
        q.reserve(a.size() + 2);
        q += QLatin1Char('"');
        for (const QChar c : a) {
            // Example: a"b becomes "a\"b", which Split turns back into a"b.
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                q += QLatin1Char('\\');
            q += c;
        }
        q += QLatin1Char('"');
        quoted.append(q);
    }
    return quoted.join(QLatin1Char(' '));
}

bool CSCmdLine::IsSwitchWord(const QString &) const
{
    return true;
}

bool CSCmdLine::OnWholeArgument(const QString &)
{
    return false;
}

void CSCmdLine::Parse(const QString &commandLine)
{
    Parse(Split(commandLine));
}

void CSCmdLine::Parse(const QStringList &arguments)
{
    for (const QString &arg : arguments) {
        // Empty arguments are dropped before any callback sees them.
        if (arg.isEmpty() || OnWholeArgument(arg))
            continue;
        if (arg.startsWith(QLatin1Char('/')) || arg.startsWith(QLatin1Char('-'))) {
            const QString body = arg.mid(1);
            // Only the first separator splits a switch. With ',' as the separator, "-opt,a,b"
            // gives the word "opt" and the value "a,b".
            const qsizetype sep = body.indexOf(m_sep);
            const QString word = sep < 0 ? body : body.left(sep);
            if (IsSwitchWord(word)) {
                OnSwitch(word, sep < 0 ? QString() : body.mid(sep + 1));
                continue;
            }
        }
        {
            // A marked argument rejected by IsSwitchWord arrives here with its marker, so
            // "/home/x" is reported as piece 0.
            const QStringList pieces = arg.split(m_sep);
            for (int i = 0; i < pieces.size(); ++i)
                OnParam(pieces.at(i), i);
        }
    }
}

} // namespace korv
