/*
 * Gives each browsable mount a lasting drive number and a drive type. Volumes drops pseudo mounts,
 * then, under the mutex, asks numberFor for each point's number and stamps it with a clock that
 * advances once per call. DriveOf finds a path's mount among the browsable ones and looks up its
 * number through Volumes, so it hands out numbers too.
 */
#include "companion/shell/volumetable.h"

#include <QMutexLocker>

#include <algorithm>

namespace korv {

DriveType driveTypeOf(const MountEntry &mount)
{
    // The order decides overlaps: a network mount is Remote before anything else, and an ISO image
    // mounted under /media is CdRom, not Removable.
    if (mount.isNetwork)
        return DriveType::Remote;
    if (mount.fsType == "iso9660" || mount.fsType == "udf" || mount.source.startsWith("/dev/sr"))
        return DriveType::CdRom;
    if (mount.fsType == "tmpfs" || mount.fsType == "ramfs")
        return DriveType::RamDisk;
    if (isRemovableMount(mount))
        return DriveType::Removable;
    return DriveType::Fixed;
}

VolumeTable &VolumeTable::instance()
{
    static VolumeTable table;
    return table;
}

int VolumeTable::numberFor(const QByteArray &mountPoint, const QList<MountEntry> &mounted)
{
    for (int i = 0; i < kMaxVolumes; ++i) {
        if (m_points[i] == mountPoint)
            return i;
    }
    for (int i = 0; i < kMaxVolumes; ++i) {
        if (m_points[i].isEmpty()) {
            m_points[i] = mountPoint;
            return i;
        }
    }
    // All numbers are given: take the one of the volume unmounted longest ago.
    int stalest = -1;
    // Here every number is taken. Only numbers whose point is absent from the current list
    // qualify, and the oldest stamp wins. With /mnt/a last seen at clock 5 and /mnt/b at 9, both
    // gone, /mnt/a's number goes to the new point; with no point absent the result is -1.
    for (int i = 0; i < kMaxVolumes; ++i) {
        const bool stillMounted = std::any_of(mounted.begin(), mounted.end(),
                                              [&](const MountEntry &m) { return m.mountPoint == m_points[i]; });
        if (!stillMounted && (stalest < 0 || m_seen[i] < m_seen[stalest]))
            stalest = i;
    }
    if (stalest >= 0)
        m_points[stalest] = mountPoint;
    return stalest;
}

QList<Volume> VolumeTable::Volumes(const QList<MountEntry> &mounts)
{
    QList<MountEntry> browsable;
    for (const MountEntry &m : mounts) {
        if (!m.isPseudo)
            browsable.append(m);
    }
    QMutexLocker lock(&m_mutex);
    ++m_clock;
    QList<Volume> out;
    for (const MountEntry &m : browsable) {
        const int index = numberFor(m.mountPoint, browsable);
        if (index < 0)
            continue; // more than 26 volumes at once: the later ones have no number
        m_seen[index] = m_clock;
        Volume v;
        v.index = index;
        v.mount = m;
        v.type = driveTypeOf(m);
        v.displayName = volumeDisplayName(m);
        out.append(std::move(v));
    }
    // A mount's number need not follow its place in the list, hence the sort.
    std::sort(out.begin(), out.end(), [](const Volume &a, const Volume &b) { return a.index < b.index; });
    return out;
}

int VolumeTable::DriveOf(const QByteArray &nativePath, const QList<MountEntry> &mounts)
{
    QList<MountEntry> browsable;
    for (const MountEntry &m : mounts) {
        if (!m.isPseudo)
            browsable.append(m);
    }
    // Searching only browsable mounts makes a path under /dev/shm fall back to the volume holding
    // it, such as "/".
    const std::optional<MountEntry> mount = mountOf(nativePath, browsable);
    if (!mount)
        return -1;
    for (const Volume &v : Volumes(mounts)) {
        if (v.mount.mountPoint == mount->mountPoint)
            return v.index;
    }
    return -1;
}

} // namespace korv
