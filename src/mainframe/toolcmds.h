#pragma once

#include "mainframe/cmdtarget.h"

namespace korv {

class CMainFrame;

// The Tools commands the main window carries out itself: the disk-usage utility and the network
// drives.
class ToolCommands : public CmdTarget
{
public:
    explicit ToolCommands(CMainFrame &frame) : m_frame(frame) {}

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

private:
    void diskUsage();

    CMainFrame &m_frame;
};

} // namespace korv
