#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace korv {

// Expands environment references ($NAME, ${NAME}, %NAME%) in a text the user configured. A name
// that is not set stays as written.
QString ExpandEnvironment(const QString &text, const QProcessEnvironment &env);

// A configured external program as it is started: never through a shell, so nothing in a path can
// become part of a command.
struct ToolCommandLine
{
    QString program;
    QStringList arguments;
};

// Builds the program and its arguments from the configured path and argument template. The template
// is split into arguments first (blanks separate, double quotes group), environment references are
// expanded inside each argument, and only then are "%1" and "%2" replaced by `paths`, in one pass,
// so a path stays one argument exactly as it is (a "%2" or "$HOME" inside a name is not touched).
// Nothing when no program is configured.
std::optional<ToolCommandLine> BuildToolCommandLine(const QString &programPath, const QString &argTemplate,
                                                    const QStringList &paths,
                                                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// Starts the program detached with `workDir` as its working folder. On failure `error` says why.
bool LaunchTool(const ToolCommandLine &commandLine, const QString &workDir, QString *error = nullptr);

} // namespace korv
