#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

namespace korv {

// What a command line asks before any window or display exists: help, the version, or an option
// that nobody knows (which must not be taken for a folder named "--something").
struct InfoRequest
{
    enum Kind { None, Help, Version, UnknownOption };
    Kind kind = None;
    QString option; // the unknown option as given

    bool operator==(const InfoRequest &) const = default;
};

// `arguments` without the program's name. "--help"/"-h" and "--version"/"-v" (none of them a word
// of the switch table); any other "--word" that is not one of Qt's own options is unknown. "--"
// ends the options: what follows is a folder even when it starts with a dash.
InfoRequest ScanInfoOptions(const QStringList &arguments);

QString HelpText(const QString &program);
QString VersionText();

// Prints what `request` asks for and returns the exit status; -1 when the program should start.
int AnswerInfoRequest(const InfoRequest &request, const QString &program, std::FILE *out, std::FILE *err);

} // namespace korv
