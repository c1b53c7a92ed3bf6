/*
 * Builds file-system item records from statx and directory entries, and decides their attributes.
 * makeFileItem and makeFileItemAt examine one entry relative to an open folder descriptor, while
 * makeFolderEntryItem fills a folder record without a system call. Each marks hidden names from
 * the set readHiddenList returns for that folder. Attributes come from fileAttributes, with
 * writability judged by modeAllowsWrite against this process's user and groups, computed once and
 * cached.
 */
#include "companion/shell/fsitems.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace korv {

namespace {

constexpr qsizetype kMaxHiddenListBytes = 1024 * 1024;

qint64 nanoseconds(const struct statx_timestamp &t)
{
    // Seconds and nanoseconds as one count: 2 s and 500 ns give 2000000500.
    return qint64(t.tv_sec) * 1000000000LL + qint64(t.tv_nsec);
}

struct Identity
{
    uid_t uid = 0;
    std::vector<gid_t> groups;
};

const Identity &identity()
{
    // Computed on first use and kept for the rest of the process; later changes of user or groups
    // are not seen.
    static const Identity id = [] {
        Identity i;
        i.uid = ::geteuid();
        i.groups.push_back(::getegid());
        // getgroups(0, nullptr) only reports the count; the effective group is added first because
        // the supplementary list need not include it.
        const int n = ::getgroups(0, nullptr);
        if (n > 0) {
            std::vector<gid_t> more(static_cast<size_t>(n));
            const int got = ::getgroups(n, more.data());
            if (got > 0)
                i.groups.insert(i.groups.end(), more.begin(), more.begin() + got);
        }
        return i;
    }();
    return id;
}

QByteArray readLinkAt(int dirFd, const QByteArray &name, qint64 sizeHint)
{
    // readlinkat() neither terminates nor reports truncation, so a result that fills the buffer is
    // retried twice as large. The first size is the hint plus one, clamped to 64 bytes..1 MiB, so
    // a 10-byte target reads with 64. After four full reads the target is given up as empty.
    qsizetype size = std::clamp<qsizetype>(qsizetype(sizeHint) + 1, 64, 1 << 20);
    for (int attempt = 0; attempt < 4; ++attempt) {
        QByteArray buffer(size, Qt::Uninitialized);
        const ssize_t n = ::readlinkat(dirFd, name.constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return {};
        if (n < buffer.size()) {
            buffer.truncate(qsizetype(n));
            return buffer;
        }
        size *= 2;
    }
    return {};
}

// A dot name, or one the folder's .hidden file lists.
bool isHiddenName(const QByteArray &name, const QSet<QByteArray> &hiddenNames)
{
    return name.startsWith('.') || (!hiddenNames.isEmpty() && hiddenNames.contains(name));
}

} // namespace

bool modeAllowsWrite(quint32 mode, quint32 uid, quint32 gid)
{
    const Identity &id = identity();
    if (id.uid == 0)
        return true;
    // The owner gets only the owner bits, even when group or other bits would allow more, as the
    // kernel decides.
    if (uid == id.uid)
        return mode & S_IWUSR;
    if (std::find(id.groups.begin(), id.groups.end(), gid_t(gid)) != id.groups.end())
        return mode & S_IWGRP;
    return mode & S_IWOTH;
}

quint32 fileAttributes(quint32 mode, bool linkToFolder, bool hidden, bool writable)
{
    quint32 a = Sfgao::FileSystem | Sfgao::CanCopy | Sfgao::CanMove | Sfgao::CanLink | Sfgao::CanRename
        | Sfgao::CanDelete | Sfgao::HasPropSheet;
    // A link to a folder gets every folder attribute but keeps Link; anything else, including mode
    // 0 for an unknown type, is a Stream.
    const bool folder = S_ISDIR(mode) || linkToFolder;
    if (folder)
        a |= Sfgao::Folder | Sfgao::FileSysAncestor | Sfgao::Storage | Sfgao::HasSubfolder | Sfgao::DropTarget
            | Sfgao::Browsable;
    else
        a |= Sfgao::Stream;
    if (S_ISLNK(mode))
        a |= Sfgao::Link;
    // Hidden items are drawn ghosted, as the shell does.
    if (hidden)
        a |= Sfgao::Hidden | Sfgao::Ghosted;
    if (!writable)
        a |= Sfgao::ReadOnly;
    return a;
}

QSet<QByteArray> readHiddenList(int dirFd)
{
    QSet<QByteArray> names;
    // O_NOFOLLOW makes a symbolic link named ".hidden" fail to open, so it hides nothing;
    // O_NONBLOCK keeps the open of a FIFO from waiting.
    const int fd = ::openat(dirFd, ".hidden", O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return names;
    struct stat st;
    // Only a regular file: a FIFO or device named ".hidden" must never be read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        QByteArray text;
        char buffer[16384];
        while (text.size() < kMaxHiddenListBytes) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, qsizetype(n));
        }
        // Reading stops once 1 MiB is reached and the excess of the last read is cut off, so the
        // last name may be partial.
        text.truncate(kMaxHiddenListBytes);
        for (const QByteArray &line : text.split('\n')) {
            const QByteArray name = line.endsWith('\r') ? line.chopped(1) : line;
            // A CRLF line loses its '\r'; empty lines and names with '/' could never match an
            // entry of this folder.
            if (!name.isEmpty() && !name.contains('/'))
                names.insert(name);
        }
    }
    ::close(fd);
    return names;
}

std::optional<ShellItem> makeFileItem(int dirFd, const QByteArray &name, const QSet<QByteArray> &hiddenNames,
                                      unsigned char typeHint)
{
    if (name == "/")
        return std::nullopt;
    ShellItemData *item = ShellItemData::create(PidlSegment::Kind::FileSystem, name);
    if (!item)
        return std::nullopt;
    ShellItem guard(item);
    const bool hidden = isHiddenName(name, hiddenNames);

    struct statx sx;
    constexpr unsigned mask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_SIZE | STATX_MTIME
        | STATX_ATIME | STATX_BTIME;
    // AT_SYMLINK_NOFOLLOW describes the link itself, and AT_NO_AUTOMOUNT keeps an automount point
    // from being mounted by the look.
    if (::statx(dirFd, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        // A folder we may read but not search: the name is all there is.
        quint32 mode = 0;
        // For example, on EACCES the type comes from d_type, no owner or times are set, and the
        // item is taken as writable.
        if (typeHint == DT_DIR)
            mode = S_IFDIR;
        else if (typeHint == DT_LNK)
            mode = S_IFLNK;
        else if (typeHint == DT_REG)
            mode = S_IFREG;
        item->setAttributes(fileAttributes(mode, false, hidden, true));
        return guard;
    }
    // Birth time is set only when the file system reports it in stx_mask; folders get size -1.
    const qint64 btime = (sx.stx_mask & STATX_BTIME) ? nanoseconds(sx.stx_btime) : kNoTime;
    const quint32 mode = sx.stx_mode;
    item->setStat(mode, sx.stx_uid, sx.stx_gid, S_ISDIR(mode) ? -1 : qint64(sx.stx_size), nanoseconds(sx.stx_mtime),
                  nanoseconds(sx.stx_atime), btime);
    bool linkToFolder = false;
    if (S_ISLNK(mode)) {
        struct statx target;
        // The second statx follows the link and asks only for the type; a dangling link is no
        // folder.
        linkToFolder = ::statx(dirFd, name.constData(), AT_NO_AUTOMOUNT, STATX_TYPE, &target) == 0
            && S_ISDIR(target.stx_mode);
        ShellItemExtra extra;
        extra.linkTarget = readLinkAt(dirFd, name, qint64(sx.stx_size));
        item->setExtra(std::move(extra));
        // A link to a folder sorts and shows as a folder: the length of its target is no size.
        if (linkToFolder)
            item->setSize(-1);
    }
    item->setAttributes(fileAttributes(mode, linkToFolder, hidden, modeAllowsWrite(mode, sx.stx_uid, sx.stx_gid)));
    return guard;
}

std::optional<ShellItem> makeFolderEntryItem(const QByteArray &name, const QSet<QByteArray> &hiddenNames)
{
    if (name.isEmpty() || name.contains('/'))
        return std::nullopt;
    ShellItemData *item = ShellItemData::create(PidlSegment::Kind::FileSystem, name);
    if (!item)
        return std::nullopt;
    ShellItem guard(item);
    const bool hidden = isHiddenName(name, hiddenNames);
    // Size -1 as makeFileItem gives folders; no times are set.
    item->setStat(S_IFDIR, 0, 0, -1, kNoTime, kNoTime, kNoTime);
    // Whether it may be written is not known without examining it; the rename says so if not.
    item->setAttributes(fileAttributes(S_IFDIR, false, hidden, true));
    return guard;
}

std::optional<ShellItem> makeFileItemAt(const QByteArray &folderPath, const QByteArray &name)
{
    const int fd = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const QSet<QByteArray> hidden = readHiddenList(fd);
    // No type hint here: if the entry cannot be examined, its mode is 0 and it shows as a writable
    // non-folder.
    std::optional<ShellItem> item = makeFileItem(fd, name, hidden);
    ::close(fd);
    return item;
}

} // namespace korv
