#pragma once

#include "panel/panelpart.h"

#include <QObject>

namespace korv {

// Tells the main window's status bar what it shows of this panel (the number of objects and of
// selected ones, the selection size texts) and when any of it changed.
class StatusFactsPart : public QObject, public PanelPart
{
    Q_OBJECT

public:
    explicit StatusFactsPart(ViewFrame &panel);
    ~StatusFactsPart() override;

    bool OnCommand(int) override { return false; }
    bool OnUpdateCommand(int, CmdState &) override { return false; }
};

} // namespace korv
