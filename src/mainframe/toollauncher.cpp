/*
 * Turns a user-configured program path and argument template into a program plus an argument list,
 * and starts it detached with no shell. ExpandEnvironment serves both the path and each argument.
 * BuildToolCommandLine then inserts the selected paths through substitutePaths. LaunchTool finds
 * the program on PATH and checks it before starting it.
 */
#include "mainframe/toollauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace korv {

namespace {

// Only ASCII letters and underscore start a name, so "%1" and "$2" are never environment
// references and survive until the paths are inserted.
bool isNameStart(QChar c)
{
    return c == u'_' || (c.unicode() < 128 && c.isLetter());
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c.unicode() < 128 && c.isDigit());
}

// Replaces %1 and %2 in one pass, so that nothing inserted is looked at again.
QString substitutePaths(const QString &arg, const QStringList &paths)
{
    QString out;
    out.reserve(arg.size());
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg.at(i) == u'%' && i + 1 < arg.size() && (arg.at(i + 1) == u'1' || arg.at(i + 1) == u'2')) {
            // QStringList::value gives an empty string past the end, so "%2" with only one path
            // becomes empty text; "%3" is copied as written.
            out += paths.value(arg.at(i + 1) == u'1' ? 0 : 1);
            ++i;
            continue;
        }
        out += arg.at(i);
    }
    return out;
}

} // namespace

QString ExpandEnvironment(const QString &text, const QProcessEnvironment &env)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // Example: "%HOME%/x" with HOME set to /home/a gives /home/a/x. With HOME unset, or with
        // no closing percent, the percent is copied and the scan goes on at the next character, so
        // the text stays as written.
        if (c == u'%' && i + 1 < text.size() && isNameStart(text.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < text.size() && isNameChar(text.at(j)))
                ++j;
            if (j < text.size() && text.at(j) == u'%') {
                const QString name = text.mid(i + 1, j - i - 1);
                if (env.contains(name)) {
                    out += env.value(name);
                    i = j + 1;
                    continue;
                }
            }
        } else if (c == u'$' && i + 1 < text.size()) {
            const bool braced = text.at(i + 1) == u'{';
            const qsizetype start = braced ? i + 2 : i + 1;
            qsizetype j = start;
            if (j < text.size() && isNameStart(text.at(j))) {
                while (j < text.size() && isNameChar(text.at(j)))
                    ++j;
                // An unbraced name runs to the first non-name character, so "$HOMEdir" looks up
                // HOMEdir. A "${HOME" missing its closing brace is kept as written.
                const bool closed = !braced || (j < text.size() && text.at(j) == u'}');
                const QString name = text.mid(start, j - start);
                if (closed && env.contains(name)) {
                    out += env.value(name);
                    i = braced ? j + 1 : j;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::optional<ToolCommandLine> BuildToolCommandLine(const QString &programPath, const QString &argTemplate,
                                                    const QStringList &paths, const QProcessEnvironment &env)
{
    QString program = ExpandEnvironment(programPath.trimmed(), env);
    // A path given in quotes, as it is often pasted.
    if (program.size() >= 2 && program.startsWith(u'"') && program.endsWith(u'"'))
        program = program.mid(1, program.size() - 2);
    // Only the "~/" form is expanded. mid(1) keeps the slash, so "~/bin/t" becomes the home path
    // plus "/bin/t".
    if (program.startsWith(QLatin1String("~/")))
        program = QDir::homePath() + program.mid(1);
    if (program.isEmpty())
        return std::nullopt;
    ToolCommandLine cl;
    cl.program = program;
    for (const QString &arg : QProcess::splitCommand(argTemplate))
        cl.arguments.append(substitutePaths(ExpandEnvironment(arg, env), paths));
    return cl;
}

bool LaunchTool(const ToolCommandLine &commandLine, const QString &workDir, QString *error)
{
    QString program = commandLine.program;
    // A bare name is looked up on PATH; a name with a slash, relative or absolute, is used as
    // given.
    if (!program.contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty()) {
            if (error)
                *error = QStringLiteral("%1: not found").arg(program);
            return false;
        }
        program = found;
    }
    const QFileInfo fi(program);
    if (!fi.isFile() || !fi.isExecutable()) {
        if (error)
            *error = QStringLiteral("%1: not an executable program").arg(program);
        return false;
    }
    // An empty or missing folder falls back to the home folder.
    const QString dir = (!workDir.isEmpty() && QFileInfo(workDir).isDir()) ? workDir : QDir::homePath();
    if (!QProcess::startDetached(program, commandLine.arguments, dir)) {
        if (error)
            *error = QStringLiteral("%1: could not be started").arg(program);
        return false;
    }
    return true;
}

} // namespace korv
