#include "companion/pidl.h"

#include <QDebug>
#include <QFile>
#include <QHashFunctions>
#include <QtEndian>

namespace korv {

namespace {

constexpr char kMagic[] = "KPID";
constexpr qsizetype kMagicSize = 4;
constexpr quint8 kVersion = 1;
constexpr qsizetype kHeaderSize = kMagicSize + 1 + 4;
constexpr qsizetype kSegmentHeaderSize = 1 + 4;

void appendLE32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

quint32 readLE32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

} // namespace

std::optional<PidlSegment> PidlSegment::fileName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > kMaxNameBytes || name == "." || name == ".."
        || name.contains('/') || name.contains('\0'))
        return std::nullopt;
    return PidlSegment(Kind::FileSystem, name);
}

std::optional<PidlSegment> PidlSegment::virtualItem(const QByteArray &id)
{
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
        return name == "/" ? fileSystemRoot() : fileName(name);
    }
    return std::nullopt;
}

PidlSegment PidlSegment::fileSystemRoot()
{
    return PidlSegment(Kind::FileSystem, QByteArrayLiteral("/"));
}

size_t qHash(const PidlSegment &segment, size_t seed) noexcept
{
    return qHashMulti(seed, quint8(segment.kind()), segment.name());
}

PIDL PIDL::computer()
{
    return PIDL({*PidlSegment::virtualItem(QByteArray(kComputerId))});
}

std::optional<PIDL> PIDL::fromPath(const QString &absPath)
{
    return fromNativePath(QFile::encodeName(absPath));
}

std::optional<PIDL> PIDL::fromNativePath(const QByteArray &absPath)
{
    if (!absPath.startsWith('/') || absPath.contains('\0'))
        return std::nullopt;
    QList<PidlSegment> segments = computer().m_segments;
    segments.append(PidlSegment::fileSystemRoot());
    const qsizetype rootDepth = segments.size();
    for (const QByteArray &part : absPath.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (segments.size() > rootDepth)
                segments.removeLast();
            continue;
        }
        const std::optional<PidlSegment> segment = PidlSegment::fileName(part);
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
    if (m_segments.size() < 2 || !PIDL(m_segments.first(1)).isComputer() || !m_segments.at(1).isFileSystemRoot())
        return false;
    for (qsizetype i = 2; i < m_segments.size(); ++i) {
        const PidlSegment &s = m_segments.at(i);
        if (s.kind() != PidlSegment::Kind::FileSystem || s.isFileSystemRoot())
            return false;
    }
    return true;
}

QByteArray PIDL::toNativePath() const
{
    if (!isFileSystem())
        return {};
    if (m_segments.size() == 2)
        return QByteArrayLiteral("/");
    QByteArray path;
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
    return last.kind() == PidlSegment::Kind::FileSystem ? QFile::decodeName(last.name())
                                                        : QString::fromUtf8(last.name());
}

int PIDL::CompareAbs(const PIDL &a, const PIDL &b)
{
    const qsizetype common = std::min(a.m_segments.size(), b.m_segments.size());
    for (qsizetype i = 0; i < common; ++i) {
        const PidlSegment &x = a.m_segments.at(i);
        const PidlSegment &y = b.m_segments.at(i);
        if (x.kind() != y.kind())
            return x.kind() < y.kind() ? -1 : 1;
        // Byte order, not a locale's: names that differ in any byte are different items.
        const int c = x.name().compare(y.name());
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    if (a.m_segments.size() == b.m_segments.size())
        return 0;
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
    if (data.size() < kHeaderSize || !data.startsWith(QByteArrayView(kMagic, kMagicSize))
        || quint8(data.at(kMagicSize)) != kVersion)
        return std::nullopt;
    // The stored count is only checked against what parses; it never sizes anything.
    const quint32 storedCount = readLE32(data.constData() + kMagicSize + 1);

    QList<PidlSegment> segments;
    qsizetype pos = kHeaderSize;
    while (pos < data.size()) {
        if (segments.size() >= kMaxSegments || data.size() - pos < kSegmentHeaderSize)
            return std::nullopt;
        const quint8 kind = quint8(data.at(pos));
        const quint32 length = readLE32(data.constData() + pos + 1);
        pos += kSegmentHeaderSize;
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

size_t qHash(const PIDL &pidl, size_t seed) noexcept
{
    return qHashRange(pidl.segments().cbegin(), pidl.segments().cend(), seed);
}

QDebug operator<<(QDebug debug, const PIDL &pidl)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "PIDL(";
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
    return qstrdup(text.toUtf8().constData());
}

} // namespace korv
