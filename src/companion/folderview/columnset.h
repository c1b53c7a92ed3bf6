#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace korv {

// A stored set of details columns in the value sizes the settings keep: per column a 20-byte key
// (a 16-byte format id and a 32-bit property id), a 184-byte column information record and a
// 2-byte width; and per sort column a 24-byte record (key and a 32-bit direction, 1 ascending,
// -1 descending). All little-endian.
struct ColumnSet
{
    static constexpr int kKeySize = 20;
    static constexpr int kInfoSize = 184;
    static constexpr int kWidthSize = 2;
    static constexpr int kSortSize = 24;
    static constexpr quint32 kInfoMask = 31;   // width, default width, ideal width, name, state
    static constexpr quint32 kStateVisible = 1;
    static constexpr int kMaxColumns = 256;

    struct Column
    {
        quint32 pid = 0;
        int width = 0;
        int defaultWidth = 0;
        QString name;
    };
    struct Sort
    {
        quint32 pid = 0;
        bool descending = false;
    };

    QList<Column> columns;
    QList<Sort> sorts;

    // The stored values.
    QByteArray keysBlob() const;
    QByteArray infosBlob() const;
    QByteArray widthsBlob() const;
    QByteArray sortsBlob() const;

    // Reads stored values back. Refuses (nothing) blobs whose sizes disagree with their counts,
    // keys of another format, a record whose size field is not 184, counts beyond kMaxColumns.
    [[nodiscard]] static std::optional<ColumnSet> fromBlobs(int count, const QByteArray &keys, const QByteArray &infos,
                                                            const QByteArray &widths, int sortCount,
                                                            const QByteArray &sorts);
};

} // namespace korv
