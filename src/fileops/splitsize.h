#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace korv {

// The segment size as the Split dialog's controls hold it: a number and a unit (0 bytes, 1 KB,
// 2 MB, 3 GB), the size in bytes being the number shifted left by 10 bits per unit step.
struct SegmentSize
{
    static constexpr int kBytes = 0;
    static constexpr int kGB = 3;
    static constexpr quint64 kMaxNumber = 2147483647;

    qint32 number = 0;
    int unit = 0;

    quint64 bytes() const { return quint64(quint32(number)) << (10 * unit); }
    // The controls for a size in bytes: divided by 1024 (rounding up) while it does not fit the
    // box or is a whole multiple of 1024, never past GB. `bytes` is not 0.
    static SegmentSize fromBytes(quint64 bytes);
    // The controls when the unit is changed to `unit` with `bytes` shown.
    static SegmentSize inUnit(quint64 bytes, int unit);
};

// The dialog's Result line and what it decides.
struct SplitResult
{
    QString text;        // empty: the line is emptied and nothing else changes
    bool okEnabled = false;
    quint64 segmentSize = 0;
    quint64 count = 0;
};

// `fileSize` 0 means several objects or no file. Opening mode suggests the free space of the
// destination (`freeBytes`, 0 when unknown) when the file does not fit, else the whole file;
// edit mode takes `segmentSize`. `units` are the unit list's texts.
SplitResult ComputeSplitResult(quint64 fileSize, quint64 segmentSize, bool opening, quint64 freeBytes,
                               const QStringList &units);

// The most segments one file is cut into.
constexpr int kMaxSegments = 999;

// The segment number as a name ending: ".001", ".002", ... ".999", ".1000".
QByteArray SegmentSuffix(int number);

// A trailing numeric extension greater than 0 (".001", ".7"): the path without it, else nothing.
bool StripSegmentNumber(const QByteArray &path, QByteArray *base, int *number = nullptr);

// The files a merge builds from the selected paths: each loses one trailing segment number, and
// names met before are dropped (exact comparison: names differing in case are other series).
QList<QByteArray> ReduceMergeList(const QList<QByteArray> &paths);

// The name of a segment (`segment` >= 1) or of a merged file (`segment` 0, `base` already without
// its segment number): folder from `destFolder` (else the source's), name and extension from the
// mask ("*" and ".*" keep the source's). Empty when the mask is no plain name (it holds a "/", or
// it leaves no name at all).
QByteArray SplitTargetName(const QByteArray &base, const QByteArray &destFolder, const QString &mask,
                           int segment);

} // namespace korv
