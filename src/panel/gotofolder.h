#pragma once

#include "panel/gotoinput.h"
#include "panel/panelpart.h"

#include <functional>

namespace korv {

class DlgBrowseFolder;

// Go to Folder (38110): the dialog, then the typed text carried out in the panel: a folder is
// shown, a file is opened, a command line is started, each without a shell.
class GoToFolderPart : public PanelPart
{
public:
    explicit GoToFolderPart(ViewFrame &panel);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    // Opens the dialog unless the policy is on; false when it was not opened or was cancelled.
    bool GoToFolder();
    // Carries out a text as the dialog's OK does; false (after telling the user why) when nothing
    // could be done.
    bool Go(const QString &text);

    // How the dialog is run (by default modally) and how a resolved request is started (by
    // default: the object opened, the program started detached). A starter returns the message
    // of a failure, else an empty text.
    using DialogRunner = std::function<int(DlgBrowseFolder &)>;
    using Starter = std::function<QString(const GoToRequest &)>;
    void SetDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    void SetStarter(Starter starter) { m_start = std::move(starter); }

    static QString Start(const GoToRequest &request);

private:
    void place(DlgBrowseFolder &dialog) const;
    void storePlacement(const DlgBrowseFolder &dialog) const;

    DialogRunner m_runDialog;
    Starter m_start;
};

} // namespace korv
