#pragma once

#include "companion/shell/volumes.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

namespace korv {

// The kind of a volume, numbered as the drive types the drive bars and menus know.
enum class DriveType : int {
    Unknown = 0,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

struct Volume
{
    // The drive number: 0 to 25, kept by the mount point for as long as the program runs.
    int index = -1;
    MountEntry mount;
    DriveType type = DriveType::Unknown;
    QString displayName;
};

// The volumes that stand in for drive letters: the mounted file systems a user browses (pseudo file
// systems left out), local and network alike, numbered in the order they were first seen. A number
// stays with its mount point, so a remembered folder or a menu item keeps meaning the same volume
// while others come and go; only when all 26 numbers are taken does a new volume get the number of
// one that is no longer mounted.
class VolumeTable
{
public:
    static constexpr int kMaxVolumes = 26;

    // The table of the program (shared by the drive bars and the drives menus).
    static VolumeTable &instance();

    // The volumes mounted now, in drive-number order.
    QList<Volume> Volumes(const QList<MountEntry> &mounts);
    QList<Volume> Volumes() { return Volumes(currentMounts()); }
    // The drive number of the volume holding `nativePath`; -1 when it lies on none of them.
    int DriveOf(const QByteArray &nativePath, const QList<MountEntry> &mounts);
    int DriveOf(const QByteArray &nativePath) { return DriveOf(nativePath, currentMounts()); }

private:
    int numberFor(const QByteArray &mountPoint, const QList<MountEntry> &mounted);

    QMutex m_mutex;
    // Mount point by number; empty where no number was given yet.
    QByteArray m_points[kMaxVolumes];
    // When each number was last handed out or confirmed, to reuse the stalest first.
    quint64 m_seen[kMaxVolumes] = {};
    quint64 m_clock = 0;
};

// The drive type of a mount: network file systems are remote, optical ones CD-ROM, memory file
// systems RAM disks, media under /media or flagged removable by the kernel removable, the rest fixed.
DriveType driveTypeOf(const MountEntry &mount);

} // namespace korv
