#pragma once

#include "mainframe/cmdtarget.h"

#include <QByteArray>
#include <QObject>

namespace korv {

class CMainFrame;
class DriveBar;

// Whether `path` lies on the volume mounted at `mountPoint` (or one mounted inside it).
bool IsOnVolume(const QString &path, const QByteArray &mountPoint);
// Panels showing a folder of the volume at `mountPoint` go to Computer (the active one first), so
// that nothing of ours holds the volume while it is ejected.
void SendPanelsOffVolume(CMainFrame &frame, const QByteArray &mountPoint);

// The main window's drive-bar commands: the buttons (39000-39030), show (38404), refresh (38405)
// and bold labels (38419). Every drive bar of the window (the main one and the panels') is reached
// as a child of the window, so panels need not register theirs.
class DriveBarCommands : public QObject, public CmdTarget
{
    Q_OBJECT

public:
    DriveBarCommands(CMainFrame &frame, DriveBar &bar);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    // Fills every drive bar of the window again.
    void RefillAll();
    // The main bar marks the active panel's drive.
    void ShowActiveDrive();

private:
    void goToButton(int id);
    void refresh();

    CMainFrame &m_frame;
    DriveBar &m_bar;
};

} // namespace korv
