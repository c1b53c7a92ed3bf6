#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace korv {

class PIDL;

// One line of /proc/self/mountinfo, with the octal escapes of its fields undone.
struct MountEntry
{
    QByteArray mountPoint;
    QByteArray source;
    QByteArray fsType;
    QByteArray options;
    bool isNetwork = false;
    // A file system that is not storage a user browses (proc, sysfs, cgroups, runtime tmpfs, ...).
    bool isPseudo = false;
};

// Parses a mountinfo text; malformed lines are skipped. Later mounts on the same point hide the
// earlier ones, as the kernel shows only the top one.
QList<MountEntry> parseMountInfo(const QByteArray &text);
// The current process's mount table (read fresh each time; at most a few MiB are read).
QList<MountEntry> currentMounts(const QByteArray &mountInfoPath = QByteArrayLiteral("/proc/self/mountinfo"));

bool isNetworkFsType(const QByteArray &fsType);

// The mount holding `nativePath` (longest mount point that is a component prefix).
std::optional<MountEntry> mountOf(const QByteArray &nativePath, const QList<MountEntry> &mounts);
std::optional<MountEntry> mountOf(const QByteArray &nativePath);

// Free and total bytes of the file system holding `nativePath`; false when statvfs fails. May block
// on a network file system: call it off the user-interface thread there.
bool volumeSpace(const QByteArray &nativePath, qint64 *freeBytes, qint64 *totalBytes);

// A user's name for a volume: its label (from /dev/disk/by-label) or the last component of its
// mount point; "File System" for "/".
QString volumeDisplayName(const MountEntry &mount);
// Media that come and go: mounted below /media or /run/media, or a device the kernel calls removable.
bool isRemovableMount(const MountEntry &mount);

// The root of the volume that holds the item (PIDL::MakeRoot): the list of its mount point; the
// file-system root when nothing better is known; nothing for items outside the file system.
[[nodiscard]] std::optional<PIDL> MakeRoot(const PIDL &pidl);

} // namespace korv
