/*
 * Stores several identifier lists as one block of length-prefixed persisted lists, with no header
 * or count, and reads them back leniently: reading stops at the first truncated or unparsable
 * entry and keeps the entries before it. GetChildOf here compares segments by spelling, not by
 * canonical form.
 */
#include "companion/pidllist.h"

#include <QtEndian>

namespace korv {

QByteArray PutPIDLList(const QList<PIDL> &list)
{
    QByteArray block;
    for (const PIDL &p : list) {
        const QByteArray one = p.Persist();
        char len[4];
        qToLittleEndian<quint32>(quint32(one.size()), len);
        block.append(len, 4);
        block.append(one);
    }
    return block;
}

QList<PIDL> GetPIDLList(const QByteArray &block, int maxEntries)
{
    QList<PIDL> out;
    qsizetype pos = 0;
    // Stops at maxEntries, or when fewer than four bytes remain for a length.
    while (out.size() < maxEntries && block.size() - pos >= 4) {
        const quint32 len = qFromLittleEndian<quint32>(block.constData() + pos);
        pos += 4;
        // Compared in 64 bits, so a length larger than the remaining bytes ends reading instead of
        // running past the end.
        if (len > quint64(block.size() - pos))
            break;
        const std::optional<PIDL> p = PIDL::FromPersisted(block.mid(pos, qsizetype(len)));
        if (!p)
            break;
        out.append(*p);
        pos += qsizetype(len);
    }
    return out;
}

std::optional<PidlSegment> GetChildOf(const PIDL &ancestor, const PIDL &descendant)
{
    if (descendant.count() <= ancestor.count())
        return std::nullopt;
    for (int i = 0; i < ancestor.count(); ++i)
        if (!(ancestor.at(i) == descendant.at(i)))
            return std::nullopt;
    return descendant.at(ancestor.count());
}

} // namespace korv
