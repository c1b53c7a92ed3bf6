#pragma once

#include "panel/panelpart.h"

#include <functional>

namespace korv {

class DlgList;
class FileOps;

// The panel's List command: its rows as text, to the clipboard or a file.
class ListPanelPart : public PanelPart
{
public:
    ListPanelPart(ViewFrame &panel, FileOps &ops);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    // Test seam: runs the dialog (by default modally).
    void SetRunner(std::function<int(DlgList &)> run) { m_run = std::move(run); }

private:
    FileOps &m_ops;
    std::function<int(DlgList &)> m_run;
};

} // namespace korv
