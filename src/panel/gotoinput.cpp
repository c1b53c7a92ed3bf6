/*
 * Turns the text typed into Go to Folder into a GoToRequest. The helpers tildeAt and variableAt
 * read a home prefix or a $NAME / ${NAME} reference and report how many characters they consumed,
 * so ExpandGoToText and SplitCommandLine can skip past them. ResolveGoToText tries, in order, a
 * URL that is a local file or names a virtual folder, the expanded text as an existing folder or
 * file under the base folder, a URL or mailto: address, and finally a command line whose first
 * word must resolve to a program.
 */
#include "panel/gotoinput.h"

#include "companion/shell/launch.h"
#include "companion/shell/namespace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace korv {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("korv::GoToFolder", text);
}

bool isNameStart(QChar c)
{
    // Only ASCII letters and '_' start a name and digits may follow, so "$1" or "$é" is not a
    // variable.
    return c == u'_' || (c.unicode() < 128 && c.isLetter());
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c.unicode() < 128 && c.isDigit());
}

// The home folder of `user` (the current user's for an empty name); empty when there is none.
QString homeOf(const QString &user)
{
    if (user.isEmpty())
        return QDir::homePath();
    // sysconf gives -1 when there is no fixed limit; 16384 bytes are used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    struct passwd pwd;
    struct passwd *found = nullptr;
    // A lookup error, an unknown user or a missing home folder all yield an empty text.
    if (::getpwnam_r(QFile::encodeName(user).constData(), &pwd, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

// Reads a variable reference at `text[i]` (just after '$'): its value, and how many characters the
// name took. Nothing when no variable name follows or the variable is not set.
std::optional<QString> variableAt(const QString &text, qsizetype i, qsizetype *length)
{
    qsizetype end = i;
    QString name;
    // Braced form: the name between the braces must be complete and valid. For "${HOME}/x" with
    // i=1 the brace is at 6, the name is "HOME", and length becomes 6, so the caller lands on '/'.
    if (i < text.size() && text.at(i) == u'{') {
        end = text.indexOf(u'}', i + 1);
        if (end < 0)
            return std::nullopt;
        name = text.mid(i + 1, end - i - 1);
        ++end;
        if (name.isEmpty() || !isNameStart(name.front())
            || !std::all_of(name.begin(), name.end(), [](QChar c) { return isNameChar(c); }))
            return std::nullopt;
    } else {
        // Unbraced form: the name runs over name characters, so "$HOME/x" with i=1 gives length 4.
        if (i >= text.size() || !isNameStart(text.at(i)))
            return std::nullopt;
        while (end < text.size() && isNameChar(text.at(end)))
            ++end;
        name = text.mid(i, end - i);
    }
    // An unset variable keeps the '$' literal; a set but empty one expands to nothing. `length` is
    // written only on success.
    if (!qEnvironmentVariableIsSet(name.toLatin1().constData()))
        return std::nullopt;
    *length = end - i;
    return qEnvironmentVariable(name.toLatin1().constData());
}

// "~" or "~user" at the start of `text` up to the first '/': the replacement and its length.
std::optional<QString> tildeAt(const QString &text, qsizetype *length)
{
    if (!text.startsWith(u'~'))
        return std::nullopt;
    // The user name ends at the first '/': "~bob/docs" gives user "bob" and length 4, "~" alone
    // gives the current home and length 1.
    qsizetype end = text.indexOf(u'/');
    if (end < 0)
        end = text.size();
    const QString user = text.mid(1, end - 1);
    // A name with characters no user name has is a file name that happens to start with "~".
    static const QRegularExpression userName(QStringLiteral("^[A-Za-z0-9._][A-Za-z0-9._-]*$"));
    // "~a b" fails this pattern and stays literal.
    if (!user.isEmpty() && !userName.match(user).hasMatch())
        return std::nullopt;
    const QString home = homeOf(user);
    // An unknown user leaves the "~" text as typed.
    if (home.isEmpty())
        return std::nullopt;
    *length = end;
    return home;
}

QString absoluteIn(const QString &path, const QString &base)
{
    // Relative names are joined to `base` and cleaned, so "../x" in "/home/a" becomes "/home/x".
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QString(base + u'/' + path));
}

GoToRequest failure(const QString &error)
{
    GoToRequest r;
    r.kind = GoToRequest::Kind::Error;
    r.error = error;
    return r;
}

} // namespace

// The home prefix is taken only at the very start; after it each '$' is expanded where a set
// variable follows and otherwise copied.
QString ExpandGoToText(const QString &text)
{
    QString out;
    qsizetype i = 0;
    qsizetype length = 0;
    if (const std::optional<QString> home = tildeAt(text, &length)) {
        out = *home;
        i = length;
    }
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'$') {
            if (const std::optional<QString> value = variableAt(text, i + 1, &length)) {
                out += *value;
                i += 1 + length;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// Scans once with a quote state: characters inside quotes go straight into the current word, and
// unquoted whitespace ends it.
std::optional<QStringList> SplitCommandLine(const QString &text, QString *error)
{
    enum class Quote { None, Single, Double };
    QStringList words;
    QString word;
    bool inWord = false;
    Quote quote = Quote::None;
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (quote) {
        case Quote::Single:
            if (c == u'\'')
                quote = Quote::None;
            else
                word += c;
            continue;
        case Quote::Double:
            if (c == u'"') {
                quote = Quote::None;
            } else if (c == u'\\' && i + 1 < text.size()
                       && QStringView(u"\"\\$`").contains(text.at(i + 1))) {
                word += text.at(++i);
            } else if (c == u'$') {
                if (const std::optional<QString> value = variableAt(text, i + 1, &length)) {
                    word += *value;
                    // Moves to the name's last character; the loop's ++i then steps past it.
                    i += length;
                } else {
                    word += c;
                }
            } else {
                word += c;
            }
            continue;
        case Quote::None:
            break;
        }
        // A word ends only if one was started, and a quote starts one, so "a '' b" gives three
        // words, the middle one empty.
        if (c.isSpace()) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        if (!inWord && c == u'~') {
            // Only up to the end of the word: "~/a b" is "~/a" and "b", as a shell has it.
            qsizetype end = i;
            while (end < text.size() && !text.at(end).isSpace())
                ++end;
            // The tilde part is checked on its own up to a '/' or the word's end. A quote inside
            // it (~"x") fails the user-name test, and the '~' is kept literally.
            const QString head = text.mid(i, end - i);
            const qsizetype slash = head.indexOf(u'/');
            const QString tilde = slash < 0 ? head : head.left(slash);
            if (const std::optional<QString> home = tildeAt(tilde, &length)) {
                word += *home;
                inWord = true;
                // Leaves i on the tilde part's last character, so the next step reads what follows
                // it.
                i += length - 1;
                continue;
            }
        }
        inWord = true;
        if (c == u'\'') {
            quote = Quote::Single;
        } else if (c == u'"') {
            quote = Quote::Double;
        } else if (c == u'\\') {
            // A trailing backslash with nothing after it is dropped.
            if (i + 1 < text.size())
                word += text.at(++i);
        } else if (c == u'$') {
            if (const std::optional<QString> value = variableAt(text, i + 1, &length)) {
                word += *value;
                i += length;
            } else {
                word += c;
            }
        } else {
            word += c;
        }
    }
    // Only an open quote at the end is an error; the message goes to `error` when one is given.
    if (quote != Quote::None) {
        if (error)
            *error = tr("A quotation mark is not closed.");
        return std::nullopt;
    }
    if (inWord)
        words.append(word);
    return words;
}

GoToRequest ResolveGoToText(const QString &typed, const QString &baseFolder)
{
    GoToRequest r;
    const QString text = typed.trimmed();
    // Text that is empty or only whitespace asks for nothing.
    if (text.isEmpty())
        return r;
    // Without a panel folder the home folder is the base and the working folder.
    const QString base = baseFolder.isEmpty() ? QDir::homePath() : baseFolder;
    r.workDir = base;

    // Names of the virtual folders ("trash:///") and local file URLs.
    QString path;
    // A scheme (a letter, then letters, digits, '+', '.' or '-') followed by "://".
    static const QRegularExpression urlStart(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const bool looksLikeUrl = urlStart.match(text).hasMatch();
    if (looksLikeUrl) {
        const QUrl url(text);
        // A file URL becomes a plain path and goes through the existence tests below. A non-local
        // URL is browsed only if GetPidlOf names it; otherwise it is tried below as a path, then
        // as an address.
        if (url.isLocalFile()) {
            path = QDir::cleanPath(url.toLocalFile());
        } else if (const std::optional<PIDL> pidl = GetPidlOf(text)) {
            r.kind = GoToRequest::Kind::Browse;
            r.folder = *pidl;
            return r;
        }
    }
    if (path.isEmpty())
        path = absoluteIn(ExpandGoToText(text), base);

    const QFileInfo info(path);
    if (info.isDir()) {
        // A folder GetPidlOf cannot name is not browsed; the text goes on to the address and
        // command tests.
        if (const std::optional<PIDL> pidl = GetPidlOf(path)) {
            r.kind = GoToRequest::Kind::Browse;
            r.folder = *pidl;
            return r;
        }
    } else if (info.exists()) {
        // The whole text names a file, spaces and quotes included: it is opened, never split.
        r.kind = GoToRequest::Kind::Open;
        r.program = path;
        return r;
    }

    // "mailto:" is taken as an address even without "://"; the strict parse decides whether it is
    // valid.
    if (looksLikeUrl || text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid())
            return failure(tr("\"%1\" is not a valid address.").arg(text));
        r.kind = GoToRequest::Kind::OpenUrl;
        r.url = url;
        return r;
    }

    QString error;
    const std::optional<QStringList> words = SplitCommandLine(text, &error);
    if (!words)
        return failure(error);
    // Without any words there is nothing to do, as for an empty text.
    if (words->isEmpty())
        return r;
    const QString name = words->front();
    QString program;
    // A first word with a slash is a path from the base: "./run.sh a" runs base/run.sh with the
    // argument "a" once it exists and isProgram accepts it.
    if (name.contains(u'/')) {
        program = absoluteIn(name, base);
        if (!QFileInfo::exists(program))
            return failure(tr("\"%1\" cannot be found.").arg(name));
        if (!isProgram(QFile::encodeName(program)))
            return failure(tr("\"%1\" is not a program.").arg(name));
    } else {
        // A bare name is looked up on the PATH only, as a shell does; a name in the panel's
        // folder is reached with "./name" or as a whole text.
        program = QStandardPaths::findExecutable(name);
        if (program.isEmpty())
            return failure(tr("\"%1\" cannot be found.").arg(name));
    }
    r.kind = GoToRequest::Kind::Run;
    r.program = program;
    // The arguments are the remaining words, already unquoted and expanded; the working folder is
    // `base`.
    r.args = words->mid(1);
    return r;
}

} // namespace korv
