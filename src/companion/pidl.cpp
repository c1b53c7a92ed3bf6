/*
 * Builds, compares and serialises absolute identifier lists, each a QList of PidlSegment values
 * naming one item from the Desktop down. Segment factories check names, and the PIDL builders
 * fromNativePath, appended and fromSegments also cap lists at kMaxSegments. A file-system list is
 * Computer, then the root segment, then one segment per path component, and it converts to and
 * from native path bytes. Comparison and containment go through canonical(), which respells Home,
 * volume and desktop-folder entries in that file-system form, while operator== and qHash compare
 * the spelling as it is. Persist and FromPersisted write and strictly read a little-endian binary
 * form, and the list variants wrap several such blobs behind length prefixes.
 */
#include "companion/pidl.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QHashFunctions>
#include <QtEndian>

namespace korv {

namespace {

constexpr char kMagic[] = "KPID";
constexpr qsizetype kMagicSize = 4;
constexpr quint8 kVersion = 1;
// Magic, one version byte and a 32-bit count give 4 + 1 + 4 = 9 bytes; the list header has the
// same layout, so FromPersistedList reuses this size.
constexpr qsizetype kHeaderSize = kMagicSize + 1 + 4;
// A kind byte followed by the 32-bit name length.
constexpr qsizetype kSegmentHeaderSize = 1 + 4;

// Writes exactly four little-endian bytes, the form of every count and length in the persisted
// data.
void appendLE32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Reads four bytes at p; callers must first make sure that four bytes remain.
quint32 readLE32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

constexpr char kListMagic[] = "KPLS";
constexpr quint8 kListVersion = 1;

// The list of a folder that must be absolute and clean to anchor anything; nothing otherwise, so
// a hostile or stale id never turns into some other path.
std::optional<PIDL> anchorList(const QByteArray &nativePath)
{
    std::optional<PIDL> pidl = PIDL::fromNativePath(nativePath);
    // Round-trip test: fromNativePath collapses '.', '..' and repeated slashes, so "/a/../b"
    // yields the list of "/b", whose path differs, and is refused; a relative path already fails
    // in fromNativePath.
    if (!pidl || pidl->toNativePath() != nativePath)
        return std::nullopt;
    return pidl;
}

std::optional<PIDL> anchorOfString(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    // Cleaned first, so a location written with a trailing slash or a '..' step can still pass
    // anchorList's exact round-trip test.
    return anchorList(QFile::encodeName(QDir::cleanPath(path)));
}

} // namespace

std::optional<PidlSegment> PidlSegment::fileName(const QByteArray &name)
{
    // The size cap keeps every segment within the reader's length limit; '.', '..' and '/' are
    // refused because toNativePath joins names with '/', and such a name would change the path's
    // meaning.
    if (name.isEmpty() || name.size() > kMaxNameBytes || name == "." || name == ".."
        || name.contains('/') || name.contains('\0'))
        return std::nullopt;
    return PidlSegment(Kind::FileSystem, name);
}

std::optional<PidlSegment> PidlSegment::virtualItem(const QByteArray &id)
{
    // Unlike file names, virtual ids may contain '/'; this is how a volume's mount path is stored
    // below Computer or Network.
    if (id.isEmpty() || id.size() > kMaxNameBytes || id.contains('\0'))
        return std::nullopt;
    return PidlSegment(Kind::Virtual, id);
}

std::optional<PidlSegment> PidlSegment::make(Kind kind, const QByteArray &name)
{
    switch (kind) {
    case Kind::Virtual:
        return virtualItem(name);
    case Kind::FileSystem:
        // "/" is the one file-system name that fileName refuses but that is still valid, as the
        // root segment; this lets FromPersisted rebuild lists that contain the root.
        return name == "/" ? fileSystemRoot() : fileName(name);
    }
    // Reached only for a kind outside the enum; FromPersisted filters such bytes out before
    // calling.
    return std::nullopt;
}

PidlSegment PidlSegment::fileSystemRoot()
{
    return PidlSegment(Kind::FileSystem, QByteArrayLiteral("/"));
}

size_t qHash(const PidlSegment &segment, size_t seed) noexcept
{
    // Hashes kind and name together, matching operator==, which compares both.
    return qHashMulti(seed, quint8(segment.kind()), segment.name());
}

PIDL PIDL::computer()
{
    // The dereference relies on kComputerId being non-empty and free of NUL, so virtualItem
    // accepts it.
    return PIDL({*PidlSegment::virtualItem(QByteArray(kComputerId))});
}

PIDL PIDL::desktopItem(const char *id)
{
    // Also dereferenced unchecked, so id must meet virtualItem's rule: not empty and no NUL.
    return PIDL({*PidlSegment::virtualItem(QByteArray(id))});
}

std::optional<PIDL> PIDL::fromSegments(QList<PidlSegment> segments)
{
    if (segments.size() > kMaxSegments)
        return std::nullopt;
    return PIDL(std::move(segments));
}

std::optional<PIDL> PIDL::fromPath(const QString &absPath)
{
    return fromNativePath(QFile::encodeName(absPath));
}

std::optional<PIDL> PIDL::fromNativePath(const QByteArray &absPath)
{
    if (!absPath.startsWith('/') || absPath.contains('\0'))
        return std::nullopt;
    // Starts from [computer, "/"]; rootDepth, 2, is the depth that '..' never pops below.
    QList<PidlSegment> segments = computer().m_segments;
    segments.append(PidlSegment::fileSystemRoot());
    const qsizetype rootDepth = segments.size();
    // Example: "/a//b/../c" splits into "", "a", "", "b", "..", "c"; the empty parts are skipped
    // and ".." pops "b", giving [computer, "/", "a", "c"].
    for (const QByteArray &part : absPath.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (segments.size() > rootDepth)
                segments.removeLast();
            continue;
        }
        const std::optional<PidlSegment> segment = PidlSegment::fileName(part);
        // Fails for a component that is too long, or when adding it would pass kMaxSegments.
        if (!segment || segments.size() >= kMaxSegments)
            return std::nullopt;
        segments.append(*segment);
    }
    return PIDL(std::move(segments));
}

bool PIDL::isComputer() const
{
    return m_segments.size() == 1 && m_segments.first().kind() == PidlSegment::Kind::Virtual
        && m_segments.first().name() == kComputerId;
}

bool PIDL::isFileSystem() const
{
    // Requires computer at position 0 and the root at position 1; first(1) builds a one-item list
    // so that isComputer can be reused.
    if (m_segments.size() < 2 || !PIDL(m_segments.first(1)).isComputer() || !m_segments.at(1).isFileSystemRoot())
        return false;
    for (qsizetype i = 2; i < m_segments.size(); ++i) {
        const PidlSegment &s = m_segments.at(i);
        // Every later segment must be a plain file-system name; a virtual segment or a second root
        // makes the list non-file-system.
        if (s.kind() != PidlSegment::Kind::FileSystem || s.isFileSystemRoot())
            return false;
    }
    return true;
}

QByteArray PIDL::toNativePath() const
{
    if (!isFileSystem())
        return {};
    // [computer, "/"] is the root itself; the loop below would give an empty string for it.
    if (m_segments.size() == 2)
        return QByteArrayLiteral("/");
    QByteArray path;
    // Example: [computer, "/", "home", "user"] joins to "/home/user".
    for (qsizetype i = 2; i < m_segments.size(); ++i)
        path += '/' + m_segments.at(i).name();
    return path;
}

QString PIDL::toPath() const
{
    return QFile::decodeName(toNativePath());
}

PIDL PIDL::parent() const
{
    if (m_segments.isEmpty())
        return {};
    return PIDL(m_segments.first(m_segments.size() - 1));
}

std::optional<PidlSegment> PIDL::lastSegment() const
{
    if (m_segments.isEmpty())
        return std::nullopt;
    return m_segments.last();
}

std::optional<PIDL> PIDL::appended(const PidlSegment &segment) const
{
    if (m_segments.size() >= kMaxSegments)
        return std::nullopt;
    QList<PidlSegment> segments = m_segments;
    segments.append(segment);
    return PIDL(std::move(segments));
}

QString PIDL::lastName() const
{
    if (m_segments.isEmpty())
        return {};
    const PidlSegment &last = m_segments.last();
    // File-system names are decoded with the local file-name encoding, virtual ids as UTF-8.
    return last.kind() == PidlSegment::Kind::FileSystem ? QFile::decodeName(last.name())
                                                        : QString::fromUtf8(last.name());
}

PIDL PIDL::canonical() const
{
    if (m_segments.isEmpty())
        return *this;
    const PidlSegment &first = m_segments.first();
    std::optional<PIDL> anchor;
    // Counts the leading segments the anchor replaces; a desktop-folder entry replaces none,
    // because its first segment is itself the entry's name under the anchor.
    qsizetype consumed = 0;
    if (first.kind() == PidlSegment::Kind::FileSystem && !first.isFileSystemRoot()) {
        // An entry shown on the Desktop is an entry of the desktop folder.
        anchor = anchorOfString(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    } else if (first.kind() == PidlSegment::Kind::Virtual && first.name() == kHomeId) {
        anchor = anchorOfString(QDir::homePath());
        // Home replaces only its own segment: [home, "docs"] becomes the home directory's list
        // plus "docs".
        consumed = 1;
    } else if (first.kind() == PidlSegment::Kind::Virtual
               && (first.name() == kComputerId || first.name() == kNetworkId) && m_segments.size() >= 2) {
        const PidlSegment &volume = m_segments.at(1);
        // Only a virtual id starting with '/' is a volume; it must itself be an absolute clean
        // path, or anchorList refuses it and the list keeps its spelling.
        if (volume.kind() == PidlSegment::Kind::Virtual && volume.name().startsWith('/')) {
            anchor = anchorList(volume.name());
            consumed = 2;
        }
    }
    // With no anchor (an unmatched form or an unusable location), the list is its own canonical
    // form.
    if (!anchor)
        return *this;
    QList<PidlSegment> segments = anchor->m_segments;
    segments.append(m_segments.mid(consumed));
    // Respelling can lengthen the list; past kMaxSegments the given spelling is kept rather than
    // building an oversized list.
    if (segments.size() > kMaxSegments)
        return *this;
    return PIDL(std::move(segments));
}

bool PIDL::isAncestorOf(const PIDL &other) const
{
    const PIDL a = canonical();
    const PIDL b = other.canonical();
    // A strict prefix is required, so no list is its own ancestor, while the empty Desktop is a
    // prefix of every other list.
    if (a.m_segments.size() >= b.m_segments.size())
        return false;
    return std::equal(a.m_segments.cbegin(), a.m_segments.cend(), b.m_segments.cbegin());
}

bool PIDL::isParentOf(const PIDL &other) const
{
    const PIDL a = canonical();
    const PIDL b = other.canonical();
    return a.m_segments.size() + 1 == b.m_segments.size()
        && std::equal(a.m_segments.cbegin(), a.m_segments.cend(), b.m_segments.cbegin());
}

std::optional<PidlSegment> PIDL::GetChildOf(const PIDL &folder) const
{
    const PIDL self = canonical();
    const PIDL f = folder.canonical();
    // Example: folder [computer, "/", "home"] and self [computer, "/", "home", "u", "docs"] give
    // "u", the segment at the folder's length.
    if (f.m_segments.size() >= self.m_segments.size()
        || !std::equal(f.m_segments.cbegin(), f.m_segments.cend(), self.m_segments.cbegin()))
        return std::nullopt;
    return self.m_segments.at(f.m_segments.size());
}

int PIDL::CompareAbs(const PIDL &left, const PIDL &right)
{
    const PIDL a = left.canonical();
    const PIDL b = right.canonical();
    const qsizetype common = std::min(a.m_segments.size(), b.m_segments.size());
    for (qsizetype i = 0; i < common; ++i) {
        const PidlSegment &x = a.m_segments.at(i);
        const PidlSegment &y = b.m_segments.at(i);
        // Kinds compare by enum value, so Virtual (1) sorts before FileSystem (2) at the same
        // depth.
        if (x.kind() != y.kind())
            return x.kind() < y.kind() ? -1 : 1;
        // Byte order, not a locale's: names that differ in any byte are different items.
        const int c = x.name().compare(y.name());
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    if (a.m_segments.size() == b.m_segments.size())
        return 0;
    // A strict prefix sorts first, so a folder comes before everything inside it.
    return a.m_segments.size() < b.m_segments.size() ? -1 : 1;
}

QByteArray PIDL::Persist() const
{
    QByteArray out;
    out.append(kMagic, kMagicSize);
    out.append(char(kVersion));
    appendLE32(out, quint32(m_segments.size()));
    for (const PidlSegment &s : m_segments) {
        out.append(char(s.kind()));
        appendLE32(out, quint32(s.name().size()));
        out.append(s.name());
    }
    return out;
}

std::optional<PIDL> PIDL::FromPersisted(const QByteArray &data)
{
    // The size check covers the 9-byte header before the magic, version and count are read.
    if (data.size() < kHeaderSize || !data.startsWith(QByteArrayView(kMagic, kMagicSize))
        || quint8(data.at(kMagicSize)) != kVersion)
        return std::nullopt;
    // The stored count is only checked against what parses; it never sizes anything.
    const quint32 storedCount = readLE32(data.constData() + kMagicSize + 1);

    QList<PidlSegment> segments;
    qsizetype pos = kHeaderSize;
    // Segments are read until the data ends, so no bytes can be left over after the last one.
    while (pos < data.size()) {
        // More than kMaxSegments segments, or a truncated segment header, refuses the whole blob.
        if (segments.size() >= kMaxSegments || data.size() - pos < kSegmentHeaderSize)
            return std::nullopt;
        const quint8 kind = quint8(data.at(pos));
        const quint32 length = readLE32(data.constData() + pos + 1);
        pos += kSegmentHeaderSize;
        // The length is compared as unsigned before any cast, so a huge value cannot turn
        // negative; it must then fit within the bytes that remain.
        if (length > quint32(PidlSegment::kMaxNameBytes) || qsizetype(length) > data.size() - pos)
            return std::nullopt;
        if (kind != quint8(PidlSegment::Kind::Virtual) && kind != quint8(PidlSegment::Kind::FileSystem))
            return std::nullopt;
        const std::optional<PidlSegment> segment =
            PidlSegment::make(PidlSegment::Kind(kind), data.mid(pos, qsizetype(length)));
        if (!segment)
            return std::nullopt;
        segments.append(*segment);
        pos += qsizetype(length);
    }
    if (quint32(segments.size()) != storedCount)
        return std::nullopt;
    return PIDL(std::move(segments));
}

QByteArray PIDL::PersistList(const QList<PIDL> &lists)
{
    QByteArray out;
    out.append(kListMagic, kMagicSize);
    out.append(char(kListVersion));
    appendLE32(out, quint32(lists.size()));
    for (const PIDL &pidl : lists) {
        const QByteArray one = pidl.Persist();
        appendLE32(out, quint32(one.size()));
        out.append(one);
    }
    return out;
}

std::optional<QList<PIDL>> PIDL::FromPersistedList(const QByteArray &data, int maxCount)
{
    // An empty block is a valid empty list, unlike an empty single-list blob, which FromPersisted
    // refuses.
    if (data.isEmpty())
        return QList<PIDL>();
    if (data.size() < kHeaderSize || !data.startsWith(QByteArrayView(kListMagic, kMagicSize))
        || quint8(data.at(kMagicSize)) != kListVersion)
        return std::nullopt;
    const quint32 storedCount = readLE32(data.constData() + kMagicSize + 1);
    QList<PIDL> lists;
    qsizetype pos = kHeaderSize;
    while (pos < data.size()) {
        // maxCount is checked before each entry is parsed; a trailing fragment shorter than the
        // 4-byte length refuses the block.
        if (lists.size() >= maxCount || data.size() - pos < 4)
            return std::nullopt;
        const quint32 length = readLE32(data.constData() + pos);
        pos += 4;
        if (qsizetype(length) > data.size() - pos)
            return std::nullopt;
        // Each entry must parse fully on its own, so one bad entry refuses the whole block.
        std::optional<PIDL> one = FromPersisted(data.mid(pos, qsizetype(length)));
        if (!one)
            return std::nullopt;
        lists.append(std::move(*one));
        pos += qsizetype(length);
    }
    if (quint32(lists.size()) != storedCount)
        return std::nullopt;
    return lists;
}

size_t qHash(const PIDL &pidl, size_t seed) noexcept
{
    // Hashes the segments in order, in agreement with operator== on spelling; two spellings that
    // CompareAbs finds equal can hash differently.
    return qHashRange(pidl.segments().cbegin(), pidl.segments().cend(), seed);
}

QDebug operator<<(QDebug debug, const PIDL &pidl)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "PIDL(";
    // The Desktop prints as <desktop>, virtual segments in angle brackets, and file-system names
    // as byte arrays.
    if (pidl.isDesktop())
        debug << "<desktop>";
    for (int i = 0; i < pidl.count(); ++i) {
        const PidlSegment &s = pidl.at(i);
        if (i > 0)
            debug << ' ';
        if (s.kind() == PidlSegment::Kind::Virtual)
            debug << '<' << s.name().constData() << '>';
        else
            debug << s.name();
    }
    return debug << ')';
}

char *toString(const PIDL &pidl)
{
    QString text;
    QDebug(&text) << pidl;
    // qstrdup allocates with new[], and QTest frees the string with delete[].
    return qstrdup(text.toUtf8().constData());
}

} // namespace korv
