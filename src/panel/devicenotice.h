#pragma once

#include "companion/shell/volumes.h"
#include "panel/panelpart.h"

#include <QObject>

#include <optional>

namespace korv {

// The device notice: when the file system that holds the panel's folder is unmounted (a stick
// pulled out, a volume ejected elsewhere), the panel goes to the Computer folder rather than
// showing the empty folder the volume was mounted on.
class DeviceNoticePart : public QObject, public PanelPart
{
    Q_OBJECT

public:
    explicit DeviceNoticePart(ViewFrame &panel);
    ~DeviceNoticePart() override;

    // The volume being watched for the current folder; nothing outside the file system.
    const std::optional<MountEntry> &Volume() const { return m_volume; }

    bool OnCommand(int) override { return false; }
    bool OnUpdateCommand(int, CmdState &) override { return false; }

private:
    void renew();
    void onMountsChanged();
    void goToComputer();

    std::optional<MountEntry> m_volume;
};

} // namespace korv
