// Stored column sets: an accepted set stores back to the same keys, widths and sort records, and
// reading the stored values again gives the same set.

#include "fuzzsupport.h"

#include "companion/folderview/columnset.h"

using namespace korv;

namespace {

// Sizes are compared first, so the at() calls below stay in range. Columns and sorts must match
// position by position: the same entries in a different order count as a different set.
bool sameSet(const ColumnSet &a, const ColumnSet &b)
{
    if (a.columns.size() != b.columns.size() || a.sorts.size() != b.sorts.size())
        return false;
    for (qsizetype i = 0; i < a.columns.size(); ++i) {
        const ColumnSet::Column &x = a.columns.at(i);
        const ColumnSet::Column &y = b.columns.at(i);
        if (x.pid != y.pid || x.width != y.width || x.defaultWidth != y.defaultWidth || x.name != y.name)
            return false;
    }
    for (qsizetype i = 0; i < a.sorts.size(); ++i)
        if (a.sorts.at(i).pid != b.sorts.at(i).pid || a.sorts.at(i).descending != b.sorts.at(i).descending)
            return false;
    return true;
}

QString describe(const ColumnSet &s)
{
    QStringList parts;
    // Only the name's length is shown, not its text, and the whole line is cut to 1000 characters,
    // so that failure details stay short.
    for (const ColumnSet::Column &c : s.columns)
        parts << QStringLiteral("%1:%2/%3:%4").arg(c.pid).arg(c.width).arg(c.defaultWidth).arg(c.name.size());
    for (const ColumnSet::Sort &o : s.sorts)
        parts << QStringLiteral("sort %1%2").arg(o.pid).arg(o.descending ? u'-' : u'+');
    return parts.join(u' ').left(1000);
}

// A valid key most of the time, so that the fuzzer spends its effort past the format id.
QByteArray keyFrom(fuzz::Input &in, bool exact)
{
    // Built once per process from the keys blob of a one-column set. Its first 16 bytes serve as
    // the prefix that an exact key copies.
    static const QByteArray formatId = ColumnSet{{{0, 0, 0, {}}}, {}}.keysBlob().left(16);
    // When the key is not exact, one input piece is padded with zero bytes or cut to exactly 16
    // bytes. With the 4 bytes added below, every key is 20 bytes long.
    QByteArray key = exact ? formatId : in.piece().leftJustified(16, '\0', true);
    for (int i = 0; i < 4; ++i)
        key += char(in.byte());
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const quint8 shape = in.byte();
    // This gives 0 to 5 columns and 0 to 3 sort records. Zero is allowed for both, so empty blobs
    // are fed in too.
    const int count = in.byte() % 6;
    const int sortCount = in.byte() % 4;
    // Bit 0 of shape chooses exact keys, bit 1 adds a fixed size prefix to each info, and bit 2
    // adds trailing bytes to the infos block.
    const bool exact = (shape & 1) == 0;
    QByteArray keys, infos, widths, sorts;
    for (int i = 0; i < count; ++i) {
        keys += keyFrom(in, exact);
        QByteArray info = in.piece();
        if (shape & 2) {
            // The size field right, the rest (widths, name) from the input.
            info = QByteArray("\xb8\0\0\0", 4) + info;
        }
        // Every info ends up exactly kInfoSize bytes. The 4-byte prefix counts toward that size,
        // and anything longer is cut off.
        infos += info.leftJustified(ColumnSet::kInfoSize, '\0', true);
        widths += char(in.byte());
        widths += char(in.byte());
    }
    for (int i = 0; i < sortCount; ++i) {
        sorts += keyFrom(in, exact);
        const quint8 dir = in.byte();
        // Each sort record takes a 4-byte direction field. Bit 0 gives all-ones bytes, otherwise
        // bit 1 gives a fixed value, otherwise it comes from the input.
        sorts += (dir & 1) ? QByteArray("\xff\xff\xff\xff", 4) : dir & 2 ? QByteArray("\1\0\0\0", 4)
                                                                            : in.piece().leftJustified(4, '\0', true);
    }
    if (shape & 4)
        infos += in.rest(); // a block longer than its count says
    const std::optional<ColumnSet> set = ColumnSet::fromBlobs(count, keys, infos, widths, sortCount, sorts);
    // The parser may refuse an input, and nothing is checked then. Only an accepted set must
    // round-trip.
    if (!set)
        return 0;
    FUZZ_CHECK(set->columns.size() == count && set->sorts.size() == sortCount, describe(*set));
    // The infos blob is not compared with its input, because extra trailing bytes may have been
    // given. Keys, widths and sorts must come back byte for byte.
    FUZZ_CHECK(set->keysBlob() == keys && set->widthsBlob() == widths && set->sortsBlob() == sorts, describe(*set));
    const std::optional<ColumnSet> back = ColumnSet::fromBlobs(count, set->keysBlob(), set->infosBlob(),
                                                               set->widthsBlob(), sortCount, set->sortsBlob());
    FUZZ_CHECK(back.has_value(), describe(*set));
    FUZZ_CHECK(sameSet(*set, *back), describe(*set) + u" / " + describe(*back));
    return 0;
}
