/*
 * Reads a folder's entries with their type, size, modification time and device/inode identity, and
 * compares modification times with a tolerance and an optional one-hour daylight-saving allowance.
 * Read fills a vector in listing order and a hash from name to vector index; Find answers through
 * the hash. Helpers compare two paths by identity and name a path's file system type.
 */
#include "companion/fileenum.h"

#include "companion/fileop/coreio.h"
#include "companion/fileop/job.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace korv {

namespace {

constexpr qint64 kNsPerSec = 1000000000;
constexpr qint64 kHourNs = 3600 * kNsPerSec;

FileKind kindOf(quint32 mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return FileKind::File;
    case S_IFDIR: return FileKind::Folder;
    case S_IFLNK: return FileKind::Link;
    default: return FileKind::Other;
    }
}

} // namespace

FileTimeCompare::FileTimeCompare(bool ignoreDst, int toleranceSecs)
    : m_ignoreDst(ignoreDst)
    , m_tolerance(qint64(qMax(0, toleranceSecs)) * kNsPerSec)
{
}

int FileTimeCompare::Compare(qint64 a, qint64 b) const
{
    const qint64 d = a - b;
    if (withinTolerance(d))
        return 0;
    // Example: with a 2 s tolerance and ignoreDst, a difference of 3601 s minus an hour leaves 1
    // s, so the result is 0; without ignoreDst it is 1.
    if (m_ignoreDst && (withinTolerance(d - kHourNs) || withinTolerance(d + kHourNs)))
        return 0;
    return d > 0 ? 1 : -1;
}

int FileEnum::Read(const QByteArray &folder, CoreIO *io)
{
    m_entries.clear();
    m_byName.clear();
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    UniqueFd fd(io ? io->openAt(AT_FDCWD, folder, flags, 0, folder) : ::open(folder.constData(), flags));
    // errno still holds the open's error here.
    if (!fd.valid())
        return errno;
    QList<DirEntry> names;
    if (const int e = readDirEntries(fd.get(), &names))
        return e;
    m_entries.reserve(size_t(names.size()));
    m_byName.reserve(names.size());
    for (const DirEntry &d : std::as_const(names)) {
        struct statx sx;
        // Links are not followed, so a link is reported with its own kind and size; automounts are
        // not triggered.
        if (::statx(fd.get(), d.name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO, &sx) != 0)
            continue;
        FileEnumEntry e;
        e.name = d.name;
        e.mode = sx.stx_mode;
        e.kind = kindOf(sx.stx_mode);
        e.size = e.kind == FileKind::Folder ? 0 : qint64(sx.stx_size);
        // Example: 2 s and 5 ns give 2000000005.
        e.mtime = qint64(sx.stx_mtime.tv_sec) * kNsPerSec + sx.stx_mtime.tv_nsec;
        e.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        e.ino = ino_t(sx.stx_ino);
        // The index is the vector's size before push_back, which is the position the entry is
        // about to take.
        m_byName.insert(e.name, qsizetype(m_entries.size()));
        m_entries.push_back(std::move(e));
    }
    return 0;
}

const FileEnumEntry *FileEnum::Find(const QByteArray &name) const
{
    const auto it = m_byName.constFind(name);
    return it == m_byName.constEnd() ? nullptr : &m_entries[size_t(*it)];
}

bool IsSamePath(const QString &a, const QString &b)
{
    struct stat sa, sb;
    // stat follows links, so a link and its target compare as the same path.
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Reached when either path cannot be examined.
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

QString GetFileSysName(const QString &path)
{
    const QStorageInfo info(path);
    return info.isValid() ? QString::fromUtf8(info.fileSystemType()) : QString();
}

} // namespace korv
