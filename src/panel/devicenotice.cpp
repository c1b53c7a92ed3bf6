#include "panel/devicenotice.h"

#include "companion/shell/mountwatcher.h"
#include "panel/log.h"
#include "panel/viewframe.h"

#include <QFile>

namespace korv {

DeviceNoticePart::DeviceNoticePart(ViewFrame &panel) : PanelPart(panel)
{
    m_watcher = new MountWatcher(this);
    connect(m_watcher, &MountWatcher::changed, this, &DeviceNoticePart::onMountsChanged);
    connect(&panel, &ViewFrame::folderChanged, this, &DeviceNoticePart::renew);
}

DeviceNoticePart::~DeviceNoticePart() = default;

void DeviceNoticePart::renew()
{
    m_volume.reset();
    const QString path = Panel().CurrentPath();
    if (path.isEmpty())
        return;
    // Read afresh: a volume mounted a moment ago may not have reached the watcher's table yet.
    m_volume = mountOf(QFile::encodeName(path), currentMounts());
}

void DeviceNoticePart::onMountsChanged()
{
    if (!m_volume || m_watcher->isMounted(*m_volume))
        return;
    qCInfo(lcPanel) << "volume" << m_volume->mountPoint << "went away; the panel goes to Computer";
    m_volume.reset();
    Panel().BrowseTo(PIDL::computer(), Sbsp::Absolute, 1, true);
}

} // namespace korv
