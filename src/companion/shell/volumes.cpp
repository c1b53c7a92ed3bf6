/*
 * Reads the kernel's mount table and answers questions about the volumes in it. currentMounts
 * reads a mountinfo file, and parseMountInfo turns its lines into MountEntry values, undoing octal
 * escapes and marking network and pseudo file systems. mountOf picks the deepest mount that holds
 * a path, and MakeRoot turns that mount into a volume root. The other helpers ask statvfs,
 * /dev/disk/by-label and /sys/class/block about one mount. Nothing is cached: each call reads
 * afresh.
 */
#include "companion/shell/volumes.h"
#include "companion/pidl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace korv {

namespace {

// Bound on one read of the mount table; anything past it is never parsed.
constexpr qint64 kMaxMountInfoBytes = 8 * 1024 * 1024;

QByteArray unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // Mountinfo writes awkward characters as a backslash and three octal digits, so
        // "/mnt/my\040disk" becomes "/mnt/my disk". Anything else is copied as it is.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3 && value < 256) {
                out.append(char(value));
                // Skips the three digits; the loop's own increment then steps past the last one.
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

bool underAny(const QByteArray &path, std::initializer_list<const char *> roots)
{
    for (const char *r : roots) {
        const QByteArray root(r);
        if (path == root || path.startsWith(QByteArray(root + '/')))
            return true;
    }
    return false;
}

bool isPseudoMount(const QByteArray &fsType, const QByteArray &mountPoint)
{
    // A plain array, not a set: listing threads may still read it while the process exits, and
    // a static with a destructor would be freed under them.
    static constexpr const char *pseudo[] = {
        "proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "securityfs", "debugfs", "tracefs",
        "pstore", "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl", "binfmt_misc", "autofs", "efivarfs",
        "rpc_pipefs", "nsfs", "selinuxfs", "ramfs", "nfsd", "fuse.gvfsd-fuse", "fuse.portal", "squashfs",
    };
    if (mountPoint == "/")
        return false;
    for (const char *type : pseudo) {
        if (fsType == type)
            return true;
    }
    // Runtime and system trees are never volumes a user browses to, except removable media that
    // some systems mount under /run/media.
    if (underAny(mountPoint, {"/run/media"}))
        return false;
    // Only types not in the list get here, and /run/media was already let through. So a stick at
    // /run/media/u/stick stays browsable, while a tmpfs at /run/user/1000 is pseudo.
    if (underAny(mountPoint, {"/proc", "/sys", "/dev", "/run", "/snap", "/var/lib/docker", "/var/lib/containers"}))
        return true;
    // A remaining tmpfs is a volume only under /tmp, /media or /mnt; one at /var/tmp is pseudo.
    if (fsType == "tmpfs")
        return !underAny(mountPoint, {"/tmp", "/media", "/mnt"});
    return false;
}

} // namespace

bool isNetworkFsType(const QByteArray &fsType)
{
    // An array for the same reason as the pseudo file systems': read by threads up to exit.
    static constexpr const char *network[] = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs", "lustre", "gpfs",
        "davfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.davfs2", "fuse.curlftpfs", "fuse.glusterfs",
        "fuse.cephfs",
    };
    for (const char *type : network) {
        if (fsType == type)
            return true;
    }
    return false;
}

QList<MountEntry> parseMountInfo(const QByteArray &text)
{
    QList<MountEntry> mounts;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const qsizetype dash = fields.indexOf("-");
        // The first "-" field ends the variable optional fields. A dash before index 6 means a
        // fixed field is missing, and fewer than two fields after it means the type or source is
        // missing; empty lines stop here too. In "36 35 98:0 / /mnt rw - ext3 /dev/sda1 rw" the
        // dash is at index 6.
        if (dash < 6 || dash + 2 >= fields.size())
            continue;
        MountEntry m;
        m.mountPoint = unescape(fields.at(4));
        m.options = fields.at(5);
        m.fsType = unescape(fields.at(dash + 1));
        m.source = unescape(fields.at(dash + 2));
        if (!m.mountPoint.startsWith('/'))
            continue;
        m.isNetwork = isNetworkFsType(m.fsType);
        m.isPseudo = isPseudoMount(m.fsType, m.mountPoint);
        // A later line for the same mount point replaces the earlier entry and moves it to the
        // end, so each point appears once.
        for (qsizetype i = 0; i < mounts.size(); ++i) {
            if (mounts.at(i).mountPoint == m.mountPoint) {
                mounts.removeAt(i);
                break;
            }
        }
        mounts.append(std::move(m));
    }
    return mounts;
}

QList<MountEntry> currentMounts(const QByteArray &mountInfoPath)
{
    QFile file(QFile::decodeName(mountInfoPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A proc file reports no size: read it to the end, bounded.
    return parseMountInfo(file.read(kMaxMountInfoBytes));
}

std::optional<MountEntry> mountOf(const QByteArray &nativePath, const QList<MountEntry> &mounts)
{
    const MountEntry *best = nullptr;
    for (const MountEntry &m : mounts) {
        const QByteArray &mp = m.mountPoint;
        // Containment is by whole component, and "/" contains everything. The longest point wins:
        // for "/home/u/a.txt" with "/" and "/home" mounted, "/home" (5 characters) beats "/" (1).
        // On equal length the first one stays.
        const bool contains = mp == "/" || nativePath == mp || nativePath.startsWith(QByteArray(mp + '/'));
        if (contains && (!best || mp.size() > best->mountPoint.size()))
            best = &m;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

std::optional<MountEntry> mountOf(const QByteArray &nativePath)
{
    return mountOf(nativePath, currentMounts());
}

bool volumeSpace(const QByteArray &nativePath, qint64 *freeBytes, qint64 *totalBytes)
{
    struct statvfs sv;
    if (::statvfs(nativePath.constData(), &sv) != 0)
        return false;
    if (freeBytes)
        *freeBytes = qint64(sv.f_bavail) * qint64(sv.f_frsize);
    if (totalBytes)
        *totalBytes = qint64(sv.f_blocks) * qint64(sv.f_frsize);
    return true;
}

QString volumeDisplayName(const MountEntry &mount)
{
    if (mount.mountPoint == "/")
        return QCoreApplication::translate("korv::Volumes", "File System");
    if (mount.source.startsWith("/dev/")) {
        const QString device = QFileInfo(QFile::decodeName(mount.source)).canonicalFilePath();
        QDir labels(QStringLiteral("/dev/disk/by-label"));
        const QFileInfoList entries = labels.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            // canonicalFilePath is empty for a missing node. The check keeps such a device from
            // matching a dangling label link, whose canonical path is empty too.
            if (!device.isEmpty() && entry.canonicalFilePath() == device) {
                // udev escapes characters of labels as \xNN.
                QByteArray label = entry.fileName().toUtf8();
                // Only the escaped space is restored; other \xNN escapes stay in the name.
                label.replace("\\x20", " ");
                return QString::fromUtf8(label);
            }
        }
    }
    const QByteArray last = mount.mountPoint.mid(mount.mountPoint.lastIndexOf('/') + 1);
    return QFile::decodeName(last);
}

std::optional<PIDL> MakeRoot(const PIDL &pidl)
{
    const PIDL canonical = pidl.canonical();
    if (!canonical.isFileSystem())
        return std::nullopt;
    const std::optional<MountEntry> mount = mountOf(canonical.toNativePath());
    if (mount) {
        if (std::optional<PIDL> root = PIDL::fromNativePath(mount->mountPoint))
            return root;
    }
    return PIDL::fromNativePath("/");
}

bool isRemovableMount(const MountEntry &m)
{
    if (m.mountPoint.startsWith("/media/") || m.mountPoint.startsWith("/run/media/"))
        return true;
    if (!m.source.startsWith("/dev/"))
        return false;
    // /dev/sdb1 -> /sys/class/block/sdb1/../removable (the whole disk's flag).
    const QString device = QFile::symLinkTarget(QFile::decodeName(m.source));
    // A symlinked source is named by its target; otherwise the node's name after "/dev/" is used,
    // for example "sdb1".
    QString name = QFile::decodeName(m.source.mid(5));
    if (!device.isEmpty())
        name = device.mid(device.lastIndexOf(QLatin1Char('/')) + 1);
    // The first file exists for a whole disk, the second for a partition, whose parent disk holds
    // the flag. The first file that opens decides, and a device with neither file is not
    // removable.
    for (const QString &candidate : {QStringLiteral("/sys/class/block/%1/removable").arg(name),
                                     QStringLiteral("/sys/class/block/%1/../removable").arg(name)}) {
        QFile flag(candidate);
        if (flag.open(QIODevice::ReadOnly))
            return flag.read(4).trimmed() == "1";
    }
    return false;
}

} // namespace korv
