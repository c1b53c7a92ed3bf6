#pragma once

#include "companion/cmdline.h"

#include <QString>
#include <array>

namespace korv {

// Start-up show states.
enum class ShowState : int { Normal = 0, Minimized = 1, Maximized = 2, Iconized = 3 };

// What a command line asks of the start-up: folders per panel, a name to select in each, the show
// state and the splash.
struct StartupArgs
{
    std::array<QString, 2> folders; // absolute folder paths; empty = the panel's own remembered folder
    std::array<QString, 2> select;  // name to select when the argument named a file
    bool idlistAccepted = false;    // a usable /idlist number was given; it names no folder here
    ShowState show = ShowState::Normal;
    bool splash = true;
    bool embedding = false;         // /Embedding or /Automation: started without a visible window

    bool operator==(const StartupArgs &) const = default;
};

// The program's command-line handler: the switches of the start-up table; plain pieces name the
// panels' folders.
class MyCSCmdLine : public CSCmdLine
{
public:
    // `baseDir` resolves relative paths (the directory the command line was typed in).
    explicit MyCSCmdLine(StartupArgs &out, QString baseDir);

    static bool IsKnownSwitch(const QString &word);

    // The zip-folder switches, recognised only as the whole command line.
    enum class ZipSwitch { None, Enable, Disable };
    static ZipSwitch ZipFolderSwitch(const QStringList &arguments);

    // Whether `argument` is a URL ("scheme://..."), which is taken whole: desktops hand folders over
    // as file:// URLs, and a comma in such a name must not split it into two folders.
    static bool IsUrlArgument(const QString &argument);

    // Rewrites the plain path pieces of `arguments` to absolute paths, so that a command line
    // handed to another instance (which has another working directory) names the same folders.
    static QStringList Absolutized(const QStringList &arguments, const QString &baseDir);

protected:
    void OnParam(const QString &piece, int position) override;
    void OnSwitch(const QString &word, const QString &value) override;
    bool IsSwitchWord(const QString &word) const override;
    bool OnWholeArgument(const QString &argument) override;

private:
    void SetPanelPath(int panel, const QString &raw);
    void SetPanelFolder(int panel, const QString &path);

    int m_urlsTaken = 0;

    StartupArgs &m_out;
    QString m_baseDir;
};

} // namespace korv
