#include "panel/devicenotice.h"

#include "companion/shell/mountwatcher.h"
#include "panel/log.h"
#include "panel/viewframe.h"

#include <QFile>

namespace korv {

DeviceNoticePart::DeviceNoticePart(ViewFrame &panel) : PanelPart(panel)
{
    connect(&MountWatcher::instance(), &MountWatcher::changed, this, &DeviceNoticePart::onMountsChanged);
    connect(&panel, &ViewFrame::folderChanged, this, &DeviceNoticePart::renew);
}

DeviceNoticePart::~DeviceNoticePart() = default;

void DeviceNoticePart::renew()
{
    // Read afresh: a volume mounted or unmounted a moment ago may not have reached the watcher's
    // table yet.
    const QList<MountEntry> mounts = currentMounts();
    // The folder's own watch may hear of the unmount first and move the panel up to the empty
    // mount point; the volume is gone all the same.
    if (m_volume && !isMountedIn(mounts, *m_volume)) {
        goToComputer();
        return;
    }
    m_volume.reset();
    const QString path = Panel().CurrentPath();
    if (!path.isEmpty())
        m_volume = mountOf(QFile::encodeName(path), mounts);
}

void DeviceNoticePart::onMountsChanged()
{
    if (m_volume && !MountWatcher::instance().isMounted(*m_volume))
        goToComputer();
}

void DeviceNoticePart::goToComputer()
{
    qCInfo(lcPanel) << "volume" << m_volume->mountPoint << "went away; the panel goes to Computer";
    m_volume.reset();
    // Posted: a notice can arrive while the panel is replacing its view, which refuses to be
    // re-entered.
    QMetaObject::invokeMethod(this, [this] { Panel().BrowseTo(PIDL::computer(), Sbsp::Absolute, 1, true); },
                              Qt::QueuedConnection);
}

} // namespace korv
