/*
 * Reads freedesktop desktop entries and turns their Exec value into argument lists for opening
 * local files. load opens the file without blocking and refuses anything but a regular file of at
 * most 1 MiB. It then hands the bytes to parse, which keeps only keys of the [Desktop Entry]
 * group. commandLines splits Exec with splitExec, then expands field codes word by word into one
 * argument list per run of files.
 */
#include "companion/shell/desktopentry.h"
#include "companion/shell/dataobject.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

constexpr qint64 kMaxEntryBytes = 1024 * 1024;

// Escapes of string values: \s \n \t \r \\ (and \; inside lists, kept for the list split).
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept; an unknown escape keeps
        // both characters, so "a\;b" stays "a\;b" while "a\sb" becomes "a b".
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out.append(c);
            continue;
        }
        const QChar n = value.at(++i);
        switch (n.unicode()) {
        case 's': out.append(QLatin1Char(' ')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case '\\': out.append(QLatin1Char('\\')); break;
        default: out.append(QLatin1Char('\\')).append(n); break;
        }
    }
    return out;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::load(const QString &path)
{
    // Never blocking: a FIFO named "x.desktop" with nobody writing would hold the caller for good.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    // fstat() on the open descriptor checks the very file that will be read, not whatever the name
    // points to later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    // With AutoCloseHandle the QFile closes the descriptor itself, so the returns after this need
    // no close().
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    if (file.size() > kMaxEntryBytes)
        return std::nullopt;
    // The id is the text after the last '/', or the whole path when there is none (lastIndexOf
    // gives -1, so mid(0)).
    const QString id = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return parse(file.read(kMaxEntryBytes), path, id);
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray &text, const QString &path, const QString &id)
{
    DesktopEntry e;
    e.m_path = path;
    e.m_id = id;
    const QString locale = QLocale().name();                   // "de_DE"
    // "de_DE" gives "de"; a name without '_' such as "C" is kept whole, because left() of a
    // negative count returns the entire string.
    const QString language = locale.left(locale.indexOf(QLatin1Char('_')));
    QString nameLocale;
    QString nameLanguage;
    bool inEntry = false;
    bool sawEntry = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header switches reading off until the next [Desktop Entry] header,
            // whose keys are read again.
            inEntry = line == QLatin1String("[Desktop Entry]");
            sawEntry = sawEntry || inEntry;
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // A key given twice keeps its last value. Type, Terminal, Hidden and NoDisplay are not
        // unescaped, and the booleans become true only for the exact text "true".
        if (key == QLatin1String("Name"))
            e.m_name = unescapeValue(value);
        else if (key == QLatin1String("Name[") + locale + QLatin1Char(']'))
            nameLocale = unescapeValue(value);
        else if (key == QLatin1String("Name[") + language + QLatin1Char(']'))
            nameLanguage = unescapeValue(value);
        else if (key == QLatin1String("Exec"))
            e.m_exec = unescapeValue(value);
        else if (key == QLatin1String("TryExec"))
            e.m_tryExec = unescapeValue(value);
        else if (key == QLatin1String("Icon"))
            e.m_icon = unescapeValue(value);
        else if (key == QLatin1String("Path"))
            e.m_workDir = unescapeValue(value);
        else if (key == QLatin1String("Type"))
            e.m_type = value;
        else if (key == QLatin1String("Terminal"))
            e.m_terminal = value == QLatin1String("true");
        else if (key == QLatin1String("Hidden"))
            e.m_hidden = value == QLatin1String("true");
        else if (key == QLatin1String("NoDisplay"))
            e.m_noDisplay = value == QLatin1String("true");
        else if (key == QLatin1String("MimeType"))
            e.m_mimeTypes = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    // A file without the group or without a Type is not an entry.
    if (!sawEntry || e.m_type.isEmpty())
        return std::nullopt;
    // The name for the full locale beats the one for the language, which beats the plain Name.
    if (!nameLocale.isEmpty())
        e.m_name = nameLocale;
    else if (!nameLanguage.isEmpty())
        e.m_name = nameLanguage;
    return e;
}

std::optional<QStringList> DesktopEntry::splitExec(const QString &exec)
{
    QStringList args;
    QString current;
    bool inQuotes = false;
    bool hasArg = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()
                       && QStringLiteral("\"`$\\").contains(exec.at(i + 1))) {
                current.append(exec.at(++i));
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            // An opening quote marks an argument even if nothing follows, so `x ""` gives ["x",
            // ""].
            inQuotes = true;
            hasArg = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (hasArg) {
                args.append(current);
                current.clear();
                hasArg = false;
            }
        } else {
            // No shell ever sees these arguments, so characters a shell would have treated
            // specially are taken literally.
            current.append(c);
            hasArg = true;
        }
    }
    // An unclosed quote makes the whole value malformed; otherwise `app "a b" c` gives ["app", "a
    // b", "c"].
    if (inQuotes)
        return std::nullopt;
    if (hasArg)
        args.append(current);
    return args;
}

std::optional<QList<QStringList>> DesktopEntry::commandLines(const QList<QByteArray> &paths, QString *error) const
{
    const std::optional<QStringList> words = splitExec(m_exec);
    if (!words || words->isEmpty()) {
        if (error)
            *error = QCoreApplication::translate("korv::Launch", "The program entry '%1' has no usable command.").arg(m_name);
        return std::nullopt;
    }
    // Whether the entry takes all files at once (%F, %U) or one at a time (%f, %u).
    bool takesList = false;
    bool takesOne = false;
    for (const QString &w : *words) {
        // %F and %U count only as whole words, while %f and %u count anywhere inside a word.
        takesList = takesList || w == QLatin1String("%F") || w == QLatin1String("%U");
        takesOne = takesOne || w.contains(QLatin1String("%f")) || w.contains(QLatin1String("%u"));
    }
    QList<QList<QByteArray>> runs;
    // One run gets all paths unless the entry takes single files and there are two or more.
    // "viewer %f" with three paths gives three command lines, while "viewer %F" gives one. With no
    // paths there is still one run, with an empty list.
    if (takesList || (!takesOne) || paths.size() <= 1)
        runs.append(paths);
    else
        for (const QByteArray &p : paths)
            runs.append({p});

    QList<QStringList> lines;
    for (const QList<QByteArray> &files : runs) {
        QStringList argv;
        for (const QString &w : *words) {
            if (w == QLatin1String("%F") || w == QLatin1String("%U")) {
                for (const QByteArray &f : files)
                    argv.append(w == QLatin1String("%F") ? QFile::decodeName(f) : QString::fromLatin1(fileUrlOf(f)));
                continue;
            }
            if (w == QLatin1String("%i")) {
                if (!m_icon.isEmpty())
                    argv << QStringLiteral("--icon") << m_icon;
                continue;
            }
            QString out;
            bool literal = false; // the word has text of its own, not only field codes
            for (qsizetype i = 0; i < w.size(); ++i) {
                if (w.at(i) != QLatin1Char('%') || i + 1 >= w.size()) {
                    out.append(w.at(i));
                    literal = true;
                    continue;
                }
                const QChar code = w.at(++i);
                switch (code.unicode()) {
                case '%': out.append(QLatin1Char('%')); literal = true; break;
                case 'f': if (!files.isEmpty()) out.append(QFile::decodeName(files.first())); break;
                case 'u': if (!files.isEmpty()) out.append(QString::fromLatin1(fileUrlOf(files.first()))); break;
                case 'c': out.append(m_name); break;
                case 'k': out.append(m_path); break;
                // Codes other than these, including %F or %U inside a longer word, drop out of the
                // word.
                default: break; // deprecated and unknown codes are removed
                }
            }
            // A word made only of codes that gave nothing is no argument at all.
            if (literal || !out.isEmpty())
                argv.append(out);
        }
        // An empty first argument, such as one from a leading "", names no program, so the whole
        // request fails rather than only that run.
        if (argv.isEmpty() || argv.first().isEmpty()) {
            if (error)
                *error = QCoreApplication::translate("korv::Launch", "The program entry '%1' has no usable command.").arg(m_name);
            return std::nullopt;
        }
        lines.append(argv);
    }
    return lines;
}

} // namespace korv
