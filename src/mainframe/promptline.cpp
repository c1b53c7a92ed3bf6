/*
 * Text helpers for the prompt: deciding whether a line is a bare cd, choosing the folder a line
 * runs in, quoting names, and splicing inserts or removing the previous word at the caret. Word
 * boundaries come from isWordChar, which counts only letters and digits.
 */
#include "mainframe/promptline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korv::promptline {

namespace {

// Letters and digits only, so '.', '/', '-' and '_' all break words; e.g. in "foo_bar" the
// previous word is just "bar".
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

} // namespace

bool IsOnlyCd(const QString &line)
{
    const QString text = line.trimmed();
    // "cd" must be followed by the end or whitespace, so "cdrom" and "cd;ls" are not bare cds.
    if (!text.startsWith(QLatin1String("cd")) || (text.size() > 2 && !text.at(2).isSpace()))
        return false;
    // Anything that ends the command outside quotes makes it a longer line (cd x && make).
    enum { Plain, Single, Ansi, Double } state = Plain;
    for (qsizetype i = 2; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (state) {
        case Plain:
            if (c == u'\\')
                ++i;
            else if (c == u'\'')
                state = (i > 0 && text.at(i - 1) == u'$') ? Ansi : Single;
            else if (c == u'"')
                state = Double;
            else if (c == u';' || c == u'&' || c == u'|' || c == u'\n' || c == u'`' || c == u'(' || c == u')')
                return false;
            break;
        case Single:
            if (c == u'\'')
                state = Plain;
            break;
        case Ansi:
            if (c == u'\\')
                ++i;
            else if (c == u'\'')
                state = Plain;
            break;
        case Double:
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                state = Plain;
            else if (c == u'`')
                return false;
            break;
        }
    }
    // An unclosed quote is not a bare cd either, so e.g. "cd 'a" runs as an ordinary line and its
    // shell reports the error.
    return state == Plain;
}

QString WorkFolder(const QString &panelPath)
{
    if (!panelPath.isEmpty() && QDir::isAbsolutePath(panelPath) && QFileInfo(panelPath).isDir())
        return panelPath;
    return QDir::homePath();
}

QByteArray LastComponent(const QByteArray &path)
{
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf('/');
    // Trailing slashes go but the root stays: "/a/b//" gives "b", "/" and "///" give "/", and a
    // name without a slash is returned whole.
    return slash < 0 || p.size() == 1 ? p : p.mid(slash + 1);
}

QStringList QuotedWords(const QList<QByteArray> &names, ShellFamily family, bool relativeNames, QStringList *skipped)
{
    QStringList out;
    for (const QByteArray &name : names) {
        if (const std::optional<QString> word = ShellQuote(name, family, relativeNames))
            out.append(*word);
        else if (skipped)
            skipped->append(QFile::decodeName(name));
    }
    return out;
}

QString InsertAt(const QString &text, int *position, const QStringList &inserts)
{
    int pos = std::clamp(*position, 0, int(text.size()));
    QString out = text;
    for (qsizetype i = 0; i < inserts.size(); ++i) {
        QString piece = inserts.at(i);
        if (i > 0 || (pos > 0 && isWordChar(out.at(pos - 1))))
            piece.prepend(QLatin1Char(' '));
        out.insert(pos, piece);
        pos += int(piece.size());
    }
    if (!inserts.isEmpty() && pos < out.size() && isWordChar(out.at(pos)))
        out.insert(pos, QLatin1Char(' '));
    *position = pos;
    return out;
}

int PreviousWordStart(const QString &text, int caret)
{
    int i = std::clamp(caret, 0, int(text.size())) - 1;
    while (i >= 0 && !isWordChar(text.at(i)))
        --i;
    while (i >= 0 && isWordChar(text.at(i)))
        --i;
    // The blanks before the word go too: in "ls foo" with the caret at 6 the start is 2, leaving
    // "ls".
    while (i >= 0 && text.at(i) == u' ')
        --i;
    return i + 1;
}

} // namespace korv::promptline
