#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <sys/types.h>
#include <vector>

namespace korv {

class CoreIO;

// Decides whether two modification times are the same, newer or older. A clock that was moved
// for daylight saving shifts every time stamp of some file systems by exactly an hour, so with
// `ignoreDst` an hour's difference (within the tolerance) counts as none.
class FileTimeCompare
{
public:
    FileTimeCompare() = default;
    FileTimeCompare(bool ignoreDst, int toleranceSecs);

    // 0 when equal (the same instant, or apart by less than the tolerance), positive when `a` is
    // later, negative when earlier. Times are nanoseconds since the epoch.
    int Compare(qint64 a, qint64 b) const;

    bool ignoresDst() const { return m_ignoreDst; }
    qint64 toleranceNs() const { return m_tolerance; }

private:
    bool withinTolerance(qint64 d) const { return d == 0 || (d > -m_tolerance && d < m_tolerance); }

    bool m_ignoreDst = false;
    qint64 m_tolerance = 0;
};

// The kinds of objects a folder holds, as far as a comparison cares.
enum class FileKind : quint8 { File, Folder, Link, Other };

struct FileEnumEntry
{
    QByteArray name;
    FileKind kind = FileKind::Other;
    qint64 size = 0;   // bytes; 0 for folders
    qint64 mtime = 0;  // nanoseconds since the epoch
    dev_t dev = 0;
    ino_t ino = 0;
    quint32 mode = 0;  // st_mode
};

// A folder read once (getdents, then statx of each entry without following links) into a list in
// the folder's own order and a map name -> entry. Names are the file system's bytes and are looked
// up exactly: "*", "?" and "[" are ordinary characters of a name here, never a mask.
class FileEnum
{
public:
    // Reads `folder`, opened through `io` when given; 0 or the errno of a folder that cannot be
    // opened or read. An entry that vanishes between the listing and its statx is left out.
    int Read(const QByteArray &folder, CoreIO *io = nullptr);

    const std::vector<FileEnumEntry> &entries() const { return m_entries; }
    qsizetype count() const { return qsizetype(m_entries.size()); }
    const FileEnumEntry *Find(const QByteArray &name) const;

    // 0 equal (within the comparer's tolerance), positive when `a` is newer, negative when older.
    static int CompareLastWrite(const FileEnumEntry &a, const FileEnumEntry &b, const FileTimeCompare &cmp)
    {
        return cmp.Compare(a.mtime, b.mtime);
    }
    // 0 equal, positive when `a` is larger, negative when smaller.
    static int CompareSize(const FileEnumEntry &a, const FileEnumEntry &b)
    {
        return a.size == b.size ? 0 : (a.size > b.size ? 1 : -1);
    }

private:
    std::vector<FileEnumEntry> m_entries;
    QHash<QByteArray, qsizetype> m_byName;
};

// Whether two paths name the same folder or file: the same device and inode (links followed).
// Paths that cannot be examined are compared as cleaned texts.
bool IsSamePath(const QString &a, const QString &b);

// The type of the file system holding `path` ("ext4", "btrfs", "nfs4"), empty when unknown.
QString GetFileSysName(const QString &path);

} // namespace korv
