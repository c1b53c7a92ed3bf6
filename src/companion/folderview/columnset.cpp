/*
 * Serialises a ColumnSet into the four little-endian blobs the settings keep, and reads them back.
 * Each key is the fixed 16-byte format id followed by a 32-bit property id. keysBlob, infosBlob
 * and widthsBlob each write one record per column in the same order, and sortsBlob writes one key
 * plus direction per sort. fromBlobs checks counts against blob sizes before reading, so every
 * record offset it computes lies inside its blob.
 */
#include "companion/folderview/columnset.h"

#include <QtEndian>

#include <cstring>

namespace korv {

namespace {

// The format id of this system's columns: {4b6f7276-616e-6500-436f-6c756d6e7300}.
constexpr unsigned char kFormatId[16] = {0x76, 0x72, 0x6f, 0x4b, 0x6e, 0x61, 0x00, 0x65,
                                         0x43, 0x6f, 0x6c, 0x75, 0x6d, 0x6e, 0x73, 0x00};
constexpr int kNameChars = 80; // UTF-16 units, the last one a NUL

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

quint32 get32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

QByteArray key(quint32 pid)
{
    QByteArray out(reinterpret_cast<const char *>(kFormatId), 16);
    put32(out, pid);
    return out;
}

std::optional<quint32> pidOfKey(const char *p)
{
    if (std::memcmp(p, kFormatId, 16) != 0)
        return std::nullopt;
    return get32(p + 16);
}

} // namespace

QByteArray ColumnSet::keysBlob() const
{
    QByteArray out;
    for (const Column &c : columns)
        out += key(c.pid);
    return out;
}

QByteArray ColumnSet::infosBlob() const
{
    QByteArray out;
    for (const Column &c : columns) {
        QByteArray info;
        put32(info, kInfoSize);
        put32(info, kInfoMask);
        put32(info, kStateVisible);
        // The record holds six 32-bit fields: size, mask, state, width, default width, width
        // again. Negative widths are stored as 0.
        put32(info, quint32(qMax(0, c.width)));
        put32(info, quint32(qMax(0, c.defaultWidth)));
        put32(info, quint32(qMax(0, c.width)));
        // 80 units of 2 bytes give 160 bytes, which with the 24 bytes of fields make up kInfoSize
        // 184.
        QByteArray name(kNameChars * 2, '\0');
        // At most 79 units are copied into the zero-filled array, so the stored name always ends
        // in a terminator.
        const QString text = c.name.left(kNameChars - 1);
        for (qsizetype i = 0; i < text.size(); ++i)
            qToLittleEndian(text.at(i).unicode(), name.data() + 2 * i);
        info += name;
        out += info;
    }
    return out;
}

QByteArray ColumnSet::widthsBlob() const
{
    QByteArray out;
    for (const Column &c : columns) {
        char b[2];
        // The width is clamped to fit 16 bits, e.g. 70000 is stored as 65535.
        qToLittleEndian(quint16(qBound(0, c.width, 0xFFFF)), b);
        out.append(b, 2);
    }
    return out;
}

QByteArray ColumnSet::sortsBlob() const
{
    QByteArray out;
    for (const Sort &s : sorts) {
        out += key(s.pid);
        // Descending is stored as -1, ascending as 1.
        put32(out, quint32(s.descending ? -1 : 1));
    }
    return out;
}

std::optional<ColumnSet> ColumnSet::fromBlobs(int count, const QByteArray &keys, const QByteArray &infos,
                                              const QByteArray &widths, int sortCount, const QByteArray &sorts)
{
    // Counts are bounded first, so the size products below stay small.
    if (count < 0 || count > kMaxColumns || sortCount < 0 || sortCount > kMaxColumns)
        return std::nullopt;
    // Sizes must match counts exactly, e.g. 3 columns need 60 key bytes, 552 info bytes and 6
    // width bytes. This is what keeps the reads below inside each blob.
    if (keys.size() != qsizetype(count) * kKeySize || infos.size() != qsizetype(count) * kInfoSize
        || widths.size() != qsizetype(count) * kWidthSize || sorts.size() != qsizetype(sortCount) * kSortSize)
        return std::nullopt;
    ColumnSet set;
    for (int i = 0; i < count; ++i) {
        const std::optional<quint32> pid = pidOfKey(keys.constData() + i * kKeySize);
        const char *info = infos.constData() + i * kInfoSize;
        // Of the record's fields only the size is checked. A foreign key or a wrong size rejects
        // the whole set.
        if (!pid || get32(info) != quint32(kInfoSize))
            return std::nullopt;
        Column c;
        c.pid = *pid;
        // The width is read from the widths blob, not from the record. The default width comes
        // from the record's fifth field, capped at 65535.
        c.width = qFromLittleEndian<quint16>(widths.constData() + i * kWidthSize);
        c.defaultWidth = int(qMin<quint32>(get32(info + 16), 0xFFFF));
        const char *name = info + 24;
        // The last unit is the terminator's place even when a record fills it, so a name reads back
        // as long as it can be stored.
        for (int k = 0; k < kNameChars - 1; ++k) {
            const char16_t u = qFromLittleEndian<quint16>(name + 2 * k);
            if (u == 0)
                break;
            c.name.append(QChar(u));
        }
        set.columns.append(c);
    }
    for (int i = 0; i < sortCount; ++i) {
        const char *record = sorts.constData() + i * kSortSize;
        const std::optional<quint32> pid = pidOfKey(record);
        // The direction follows the 20-byte key.
        const qint32 direction = qint32(get32(record + 20));
        if (!pid || (direction != 1 && direction != -1))
            return std::nullopt;
        set.sorts.append({*pid, direction == -1});
    }
    return set;
}

} // namespace korv
