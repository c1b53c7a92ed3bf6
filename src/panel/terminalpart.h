#pragma once

#include "panel/panelpart.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace korv {

// Command 32852 "Command prompt window": the user's terminal in the panel's folder (the home
// folder for a virtual one); with Ctrl+Shift held, as administrator.
class TerminalPart : public PanelPart
{
public:
    explicit TerminalPart(ViewFrame &panel);

    // How the program is started (a seam for tests; by default RunProcess). Returns the message
    // of a failure, else an empty text.
    using Runner = std::function<QString(const QString &program, const QStringList &args, const QString &workDir)>;
    void SetRunner(Runner runner) { m_runner = std::move(runner); }

    // Opens the terminal unless the policy forbids it; false when nothing was started.
    bool OpenTerminal(bool elevated);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

private:
    Runner m_runner;
};

} // namespace korv
