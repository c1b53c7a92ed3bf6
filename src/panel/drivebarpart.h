#pragma once

#include "mainframe/drivebar.h"
#include "panel/panelpart.h"

#include <QObject>
#include <QPointer>

namespace korv {

// The panel's own drive bar, placed under its title: it marks the drive of the panel's folder,
// remembers the folder while the panel is active, and answers Show Drive bar (32848) and Reset
// Panel Drive bar (32849). Its buttons run the main window's drive commands for this panel.
class DriveBarPart : public QObject, public PanelPart
{
    Q_OBJECT

public:
    explicit DriveBarPart(ViewFrame &panel);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    DriveBar &Bar() const { return *m_bar; }

private:
    DriveBar *mainBar() const;
    void folderChanged();
    void buttonCommand(int id, bool passive, bool root);
    void leaveVolume(const QByteArray &mountPoint);
    void storeHidden() const;

    QPointer<DriveBar> m_bar;
};

} // namespace korv
