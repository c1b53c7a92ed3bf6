/*
 * Turns the favorites list into one binary block and reads it back. The block holds four magic
 * bytes and a version byte. Then each favorite follows as a flags byte naming which of label,
 * first folder and second folder it carries, and each present field is written by putField. Labels
 * are stored as UTF-8 and folders as the bytes of PIDL::Persist. GetList accepts only what parses:
 * it stops at the first unknown flag bit or bad field and keeps the favorites read before it.
 */
#include "panel/favitem.h"

#include <QtEndian>

namespace korv {

namespace {

constexpr char kMagic[4] = {'K', 'F', 'A', 'V'};
constexpr quint8 kVersion = 1;
// One bit per optional field; fields follow the flags byte in this same order: label, first,
// second.
constexpr quint8 kHasLabel = 0x1;
constexpr quint8 kHasFirst = 0x2;
constexpr quint8 kHasSecond = 0x4;
// Far above any caption or identifier list a favorite holds.
constexpr quint32 kMaxField = 16u * 1024 * 1024;

// Writes a 4-byte little-endian length, then the bytes: a 3-byte label becomes 03 00 00 00
// followed by its three bytes.
void putField(QByteArray &out, const QByteArray &field)
{
    char len[4];
    qToLittleEndian<quint32>(quint32(field.size()), len);
    out.append(len, 4);
    out.append(field);
}

// The next field, or nothing when the block ends or lies about a length.
std::optional<QByteArray> takeField(const QByteArray &block, qsizetype &pos)
{
    // Fewer than four bytes left cannot hold a length prefix.
    if (block.size() - pos < 4)
        return std::nullopt;
    const quint32 len = qFromLittleEndian<quint32>(block.constData() + pos);
    pos += 4;
    // The length must stay under the cap and fit in what remains. The remaining size is widened to
    // 64 bits, so a huge length cannot wrap the test. With 10 bytes left, a length of 12 gives
    // nothing.
    if (len > kMaxField || quint64(block.size() - pos) < len)
        return std::nullopt;
    QByteArray field = block.mid(pos, qsizetype(len));
    pos += qsizetype(len);
    return field;
}

} // namespace

bool FavItem::operator==(const FavItem &other) const
{
    // Two optional folders match when both are absent, or both are present and CompareAbs says
    // equal; the short-circuit keeps an empty one from being dereferenced.
    auto same = [](const std::optional<PIDL> &a, const std::optional<PIDL> &b) {
        return a.has_value() == b.has_value() && (!a || PIDL::CompareAbs(*a, *b) == 0);
    };
    return label == other.label && same(first, other.first) && same(second, other.second);
}

QByteArray FavItem::PutList(const QList<FavItem> &list)
{
    // An empty list gives an empty block, which Store takes as a reason to delete the stored
    // value.
    if (list.isEmpty())
        return {};
    QByteArray out(kMagic, 4);
    out.append(char(kVersion));
    for (const FavItem &item : list) {
        // A favorite with a label and a second folder only gets 0x1 | 0x4 = 0x05.
        const quint8 flags = (item.label ? kHasLabel : 0) | (item.first ? kHasFirst : 0) | (item.second ? kHasSecond : 0);
        out.append(char(flags));
        if (item.label)
            putField(out, item.label->toUtf8());
        if (item.first)
            putField(out, item.first->Persist());
        if (item.second)
            putField(out, item.second->Persist());
    }
    return out;
}

QList<FavItem> FavItem::GetList(const QByteArray &block, int maxEntries)
{
    QList<FavItem> out;
    // At least the magic and version must be present; a wrong magic or version yields no favorites
    // at all.
    if (block.size() < 5 || !block.startsWith(QByteArray(kMagic, 4)) || quint8(block.at(4)) != kVersion)
        return out;
    qsizetype pos = 5;
    // Reading stops at maxEntries even when more bytes follow.
    while (pos < block.size() && out.size() < maxEntries) {
        const quint8 flags = quint8(block.at(pos++));
        // A flag bit outside the three known ones is treated as damage and ends the list.
        if (flags & ~(kHasLabel | kHasFirst | kHasSecond))
            break;
        FavItem item;
        bool ok = true;
        if (flags & kHasLabel) {
            const std::optional<QByteArray> f = takeField(block, pos);
            ok = f.has_value();
            if (ok)
                item.label = QString::fromUtf8(*f);
        }
        // Folders are read in the order they were written; once a field has failed, the rest are
        // skipped.
        for (const quint8 which : {kHasFirst, kHasSecond}) {
            if (!ok || !(flags & which))
                continue;
            const std::optional<QByteArray> f = takeField(block, pos);
            // A field that reads but that PIDL::FromPersisted rejects also ends the list.
            const std::optional<PIDL> pidl = f ? PIDL::FromPersisted(*f) : std::nullopt;
            ok = pidl.has_value();
            if (ok)
                (which == kHasFirst ? item.first : item.second) = *pidl;
        }
        // A favorite read only in part is dropped, along with everything after it.
        if (!ok)
            break;
        out.append(item);
    }
    return out;
}

} // namespace korv
