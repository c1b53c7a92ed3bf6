/*
 * Lists a folder's names with their kinds, tells whether a path lies on a kernel pseudo file
 * system, and supplies icons and type names chosen by kind alone. ListFolderEntries reads
 * directory entries through one descriptor and learns missing kinds only with fstatat calls
 * relative to it.
 */
#include "companion/shell/folderentries.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace korv {

std::optional<QList<FolderEntry>> ListFolderEntries(const QByteArray &folder)
{
    // A NUL byte would cut the C string that open() sees, naming another path.
    if (folder.isEmpty() || folder.contains('\0'))
        return std::nullopt;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // On success the DIR stream owns the descriptor and closedir() closes it; only a failed
    // fdopendir leaves it to close here.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    QList<FolderEntry> out;
    while (const dirent *d = ::readdir(dir)) {
        const char *name = d->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        FolderEntry entry;
        entry.name = QByteArray(name);
        struct stat st;
        if (d->d_type == DT_UNKNOWN) {
            // If this fstatat fails, the entry stays a name that is neither a link nor a folder.
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.link = S_ISLNK(st.st_mode);
                entry.folder = S_ISDIR(st.st_mode);
            }
        } else {
            entry.link = d->d_type == DT_LNK;
            entry.folder = d->d_type == DT_DIR;
        }
        if (entry.link)
            entry.folder = ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        out.append(std::move(entry));
    }
    ::closedir(dir);
    return out;
}

bool IsOnPseudoFileSystem(const QByteArray &path)
{
    // Not all of these have a name in <linux/magic.h> on every system.
    constexpr unsigned long kConfigFs = 0x62656570;
    constexpr unsigned long kFuseCtl = 0x65735543;
    constexpr unsigned long kMqueue = 0x19800202;
    struct statfs sf;
    // statfs() follows the path, and a path it cannot examine counts as not pseudo.
    if (path.isEmpty() || ::statfs(path.constData(), &sf) != 0)
        return false;
    switch (static_cast<unsigned long>(sf.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case RDTGROUP_SUPER_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case NSFS_MAGIC:
    case BPF_FS_MAGIC:
    case kConfigFs:
    case kFuseCtl:
    case kMqueue:
        return true;
    default:
        return false;
    }
}

QIcon NameOnlyIconProvider::icon(const QFileInfo &info) const
{
    // Folders, including links that lead to one, get the Folder icon and everything else the File
    // icon.
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo &info) const
{
    return info.isDir() ? QCoreApplication::translate("korv::FolderEntries", "Folder")
                        : QCoreApplication::translate("korv::FolderEntries", "File");
}

} // namespace korv
