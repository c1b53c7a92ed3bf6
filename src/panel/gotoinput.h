#pragma once

#include "companion/pidl.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace korv {

// What a text typed into Go to Folder asks for.
struct GoToRequest
{
    enum class Kind {
        Nothing, // an empty text
        Browse,  // show `folder` in the panel
        Open,    // open the existing object `program` as a double click would (program or document)
        Run,     // start the program `program` with `args`
        OpenUrl, // hand `url` to its application
        Error,   // `error` says why nothing can be done
    };
    Kind kind = Kind::Nothing;
    PIDL folder;
    QString program;
    QStringList args;
    QString workDir;
    QUrl url;
    QString error;
};

// A leading "~" or "~user" becomes that home folder; $NAME and ${NAME} become the variable's value.
// A variable that is not set stays as it was typed.
QString ExpandGoToText(const QString &text);

// Splits a command line into words with the quoting a Linux user types: '...' keeps everything,
// "..." keeps everything but $NAME and the escapes \" \\ \$, a backslash outside quotes keeps the next
// character. An unquoted "~" at the start of a word and $NAME outside single quotes are expanded.
// Nothing else is interpreted: no globbing, no command substitution, no pipes or redirection.
// Nothing (and `error` set) for an unfinished quote.
std::optional<QStringList> SplitCommandLine(const QString &text, QString *error = nullptr);

// Decides what the text asks for. `baseFolder` is where relative names start from (the panel's
// folder) and the working folder of anything started.
GoToRequest ResolveGoToText(const QString &text, const QString &baseFolder);

} // namespace korv
