/*
 * Converts segment sizes between bytes and the Split dialog's number-and-unit controls, works out
 * the dialog's Result line, and builds and takes apart segment file names. ComputeSplitResult
 * decides the segment size and count that the dialog shows. StripSegmentNumber reads back the
 * number that SegmentSuffix writes. ReduceMergeList uses it to get from the selected segments to
 * the merged files, and SplitTargetName uses SegmentSuffix to name each piece.
 */
#include "fileops/splitsize.h"

#include <QFile>
#include <QSet>

namespace korv {

SegmentSize SegmentSize::fromBytes(quint64 bytes)
{
    SegmentSize s;
    // Example: 1048576 becomes 1024 KB, then 1 MB, and stops there because 1 is no multiple of
    // 1024. 3000000000 exceeds the box, so it becomes 2929688 KB; rounding up keeps the shown size
    // from being smaller than the bytes given.
    while (s.unit < kGB && (bytes > kMaxNumber || bytes % 1024 == 0)) {
        bytes = (bytes + 1023) / 1024;
        ++s.unit;
    }
    // Only sizes beyond 2 PiB do not fit; no file reaches that.
    s.number = qint32(qMin<quint64>(bytes, kMaxNumber));
    return s;
}

SegmentSize SegmentSize::inUnit(quint64 bytes, int unit)
{
    SegmentSize s;
    s.unit = qBound(0, unit, kGB);
    // The shift truncates: 5000 bytes shown in KB become 4, and 1023 bytes become 0.
    quint64 n = bytes >> (10 * s.unit);
    while (n > kMaxNumber && s.unit < kGB) {
        n >>= 10;
        ++s.unit;
    }
    s.number = qint32(qMin<quint64>(n, kMaxNumber));
    return s;
}

SplitResult ComputeSplitResult(quint64 fileSize, quint64 segmentSize, bool opening, quint64 freeBytes,
                               const QStringList &units)
{
    SplitResult r;
    if (fileSize == 0)
        return r;
    // Example: a 10000-byte file with 4000 bytes free gives 3 segments of 4000. When the file
    // fits, or the free space is unknown, it stays one segment, which leaves OK disabled.
    if (opening) {
        if (freeBytes != 0 && freeBytes < fileSize) {
            r.segmentSize = freeBytes;
            r.count = (fileSize + freeBytes - 1) / freeBytes;
        } else {
            r.segmentSize = fileSize;
            r.count = 1;
        }
    } else {
        r.segmentSize = segmentSize;
        r.count = segmentSize == 0 || fileSize < segmentSize ? 0 : (fileSize + segmentSize - 1) / segmentSize;
    }
    // A segment of 0 or one larger than the file arrives here with count 0. More than kMaxSegments
    // pieces is refused too, e.g. a 1000-byte file cut into 1-byte segments.
    if (r.segmentSize == 0 || r.segmentSize > fileSize || r.count == 0 || r.count > quint64(kMaxSegments)) {
        r.text = QStringLiteral("Cannot split");
        return r;
    }
    r.okEnabled = r.count > 1;
    r.text = QStringLiteral("%1 segment").arg(r.count);
    if (r.count > 1)
        r.text += QStringLiteral("(s)");
    if (fileSize % r.segmentSize != 0) {
        // Example: 5024 bytes in segments of 2000 give 3 segments and a last one of 1024, which
        // the loop below shows as 1 in units.value(1).
        quint64 last = fileSize - (r.count - 1) * r.segmentSize;
        int unit = 0;
        // The unit only moves up while the number is a multiple of 1024 or exceeds 32 bits, and
        // never past the last unit text. With an empty list the unit text is empty.
        while (unit < units.size() - 1 && (last > 4294967295ull || last % 1024 == 0)) {
            last >>= 10;
            ++unit;
        }
        r.text += QStringLiteral(" (Last segment: %1 %2)").arg(last).arg(units.value(unit));
    }
    return r;
}

QByteArray SegmentSuffix(int number)
{
    // Pads to at least three digits: 7 gives ".007", and 1000 gives ".1000".
    return '.' + QByteArray::number(number).rightJustified(3, '0');
}

bool StripSegmentNumber(const QByteArray &path, QByteArray *base, int *number)
{
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype slash = path.lastIndexOf('/');
    if (dot < 0 || dot < slash || dot + 1 == path.size())
        return false;
    const QByteArray ext = path.mid(dot + 1);
    for (char c : ext) {
        if (c < '0' || c > '9')
            return false;
    }
    bool ok = false;
    // Nine digits always fit an int, so longer runs are rejected. An all-zero ending such as
    // ".000" is rejected by n <= 0.
    const int n = ext.size() <= 9 ? ext.toInt(&ok) : 0;
    if (!ok || n <= 0)
        return false;
    *base = path.left(dot);
    if (number)
        *number = n;
    return true;
}

QList<QByteArray> ReduceMergeList(const QList<QByteArray> &paths)
{
    QList<QByteArray> result;
    QSet<QByteArray> seen;
    for (const QByteArray &p : paths) {
        QByteArray base;
        // A path without a segment number counts as its own base, so x.zip and x.zip.001 give one
        // entry; the order of first appearance is kept.
        if (!StripSegmentNumber(p, &base))
            base = p;
        if (!seen.contains(base)) {
            seen.insert(base);
            result.append(base);
        }
    }
    return result;
}

namespace {

// A file name cut at its last dot: the extension keeps the dot; a name without a dot has none.
void splitName(const QByteArray &fileName, QByteArray *name, QByteArray *ext)
{
    const qsizetype dot = fileName.lastIndexOf('.');
    *name = dot < 0 ? fileName : fileName.left(dot);
    *ext = dot < 0 ? QByteArray() : fileName.mid(dot);
}

} // namespace

QByteArray SplitTargetName(const QByteArray &base, const QByteArray &destFolder, const QString &mask, int segment)
{
    const QByteArray maskBytes = QFile::encodeName(mask);
    if (maskBytes.contains('/'))
        return {};
    const qsizetype slash = base.lastIndexOf('/');
    QByteArray srcName, srcExt, maskName, maskExt;
    splitName(base.mid(slash + 1), &srcName, &srcExt);
    splitName(maskBytes, &maskName, &maskExt);
    QByteArray folder = destFolder.isEmpty() ? base.left(slash + 1) : destFolder;
    if (!folder.endsWith('/'))
        folder += '/';
    // Example: base "/d/movie.mkv" with segment 2 gives "/d/movie.mkv.002" for mask "*.*" and
    // "/d/part.mkv.002" for "part.*". Mask "*" has no extension, so it gives "/d/movie.002".
    const QByteArray fileName = (maskName.startsWith('*') ? srcName : maskName)
        + (maskExt.startsWith(".*") ? srcExt : maskExt);
    if (fileName.isEmpty() || fileName == "." || fileName == "..")
        return {};
    return folder + fileName + (segment > 0 ? SegmentSuffix(segment) : QByteArray());
}

} // namespace korv
