/*
 * Finds the command-line requests that are answered before any window exists, and prints the
 * answers. ScanInfoOptions walks the arguments in order and returns the first help, version or
 * unknown double-dash option it meets. A table of Qt's own option names keeps those from being
 * reported as unknown. AnswerInfoRequest prints HelpText or VersionText, or an error, and turns
 * the request into an exit status; -1 means normal start-up should go on.
 */
#include "app/infooptions.h"

#include "korvane_build.h"

namespace korv {

namespace {

// Qt's own command-line options (QGuiApplication and the xcb platform), which Qt also accepts
// with two dashes: a session manager restarts the program with "-session", users add "--style".
const char *const kQtOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "reverse", "session", "style", "stylesheet", "widgetcount", "display",
    "geometry", "title", "name", "visual", "ncols", "cmap", "nograb", "dograb", "fontengine",
    "dialogs", "qmljsdebugger", "qdevicepixelratio", "testability",
};

// Receives the word without its two dashes and compares only the part before the first '=':
// "style=fusion" gives "style", which matches. Comparison is exact, so "Style" does not match.
bool isQtOption(const QString &word)
{
    const QString name = word.section(QLatin1Char('='), 0, 0);
    for (const char *o : kQtOptions)
        if (name == QLatin1String(o))
            return true;
    return false;
}

} // namespace

InfoRequest ScanInfoOptions(const QStringList &arguments)
{
    // The first request found wins: "--bogus --help" reports "--bogus" as unknown, and the help
    // request after it is never seen.
    for (const QString &arg : arguments) {
        // Nothing after "--" is scanned, so "-- --help" yields None and "--help" is left to be
        // read as a folder.
        if (arg == QLatin1String("--"))
            break;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return {InfoRequest::Help, {}};
        if (arg == QLatin1String("--version") || arg == QLatin1String("-v"))
            return {InfoRequest::Version, {}};
        // Only double-dash words are judged. Single-dash or slash switches such as "-style" or
        // "/minimize" pass through, and so do bare "--" and "--platform=xcb". "--Help" is unknown
        // because the help check is case-sensitive.
        if (arg.startsWith(QLatin1String("--")) && arg.size() > 2 && !isQtOption(arg.mid(2)))
            return {InfoRequest::UnknownOption, arg};
    }
    // No request: kind None with an empty option, which AnswerInfoRequest answers with -1.
    return {};
}

QString HelpText(const QString &program)
{
    // %1 is the program name as the caller passes it.
    return QStringLiteral(
               "Usage: %1 [OPTION]... [FOLDER[,FOLDER]]... [URL]...\n"
               "A two-panel file manager.\n"
               "\n"
               "  FOLDER            open this folder in the left panel; FOLDER1,FOLDER2 opens one in\n"
               "                    each panel; a file opens its folder with the file selected\n"
               "  file:///PATH      a folder or file as a URL (desktops hand folders over this way);\n"
               "                    the first URL goes to the left panel, the second to the right\n"
               "  /path,FOLDER      open FOLDER in the left panel\n"
               "  /minimize         start minimised\n"
               "  /maximize         start maximised\n"
               "  /iconize          start hidden in the notification area\n"
               "  /nosplash         start without the splash window\n"
               "  -h, --help        show this help and exit\n"
               "  -v, --version     show the version and exit\n"
               "\n"
               "Switches may start with '/' or '-' and are read without regard to case.\n"
               "When Korvane is already running, the folders open in that window, unless the\n"
               "settings say otherwise. Qt's own options (-platform, -style, ...) are accepted.\n"
               "\n"
               "Files:\n"
               "  $XDG_CONFIG_HOME/Pellamor/Korvane.reg          settings\n"
               "  /etc/xdg/Pellamor/Korvane-policies.reg         administrator's policies\n"
               "\n"
               "Exit status: 0 when Korvane has run (or handed its folders to the running\n"
               "window), 2 for an unknown option.\n")
        .arg(program);
}

QString VersionText()
{
    // KORVANE_VERSION must expand to a string literal, since it is joined to the neighbouring
    // literals at compile time.
    return QStringLiteral("Korvane " KORVANE_VERSION "\n");
}

int AnswerInfoRequest(const InfoRequest &request, const QString &program, std::FILE *out, std::FILE *err)
{
    // Help and version print to `out` and give 0. An unknown option prints to `err` and gives 2,
    // matching the exit status stated in the help text.
    switch (request.kind) {
    case InfoRequest::None:
        return -1;
    case InfoRequest::Help:
        std::fputs(HelpText(program).toLocal8Bit().constData(), out);
        return 0;
    case InfoRequest::Version:
        std::fputs(VersionText().toLocal8Bit().constData(), out);
        return 0;
    case InfoRequest::UnknownOption:
        // The program name appears twice, in the message prefix and in the "--help" hint. Both
        // strings are converted to the local 8-bit encoding.
        std::fprintf(err, "%s: unknown option '%s'\nTry '%s --help' for more information.\n",
                     program.toLocal8Bit().constData(), request.option.toLocal8Bit().constData(),
                     program.toLocal8Bit().constData());
        return 2;
    }
    // Reached only for a kind value outside the enum; it is treated like None.
    return -1;
}

} // namespace korv
