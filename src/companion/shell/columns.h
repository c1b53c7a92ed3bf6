#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace korv {

// What a column shows. Providers pick from these; the provider-specific ones read a value slot of
// the item (ShellItemData::value).
enum class ColumnField : quint8 {
    Name,
    Size,
    Type,
    Modified,
    Created,
    Accessed,
    Permissions,
    Owner,
    Group,
    LinkTarget,
    SlotText,  // a text value
    SlotTime,  // a QDateTime value
    SlotSize,  // a byte count (qint64)
};

struct ColumnDef
{
    // Stable number of the column within every folder kind: the property id of its key, so a stored
    // column set names columns independently of their order.
    quint32 pid = 0;
    ColumnField field = ColumnField::Name;
    QString title;
    int width = 100;           // default width in pixels
    bool visible = true;       // shown unless the user hides it
    int slot = -1;             // for the Slot* fields

    bool rightAligned() const
    {
        return field == ColumnField::Size || field == ColumnField::SlotSize;
    }
};

// Property ids of the columns (the second part of a 20-byte column key).
namespace ColumnPid {
constexpr quint32 Name = 10;
constexpr quint32 Size = 12;
constexpr quint32 Type = 4;
constexpr quint32 Modified = 14;
constexpr quint32 Created = 15;
constexpr quint32 Accessed = 16;
constexpr quint32 Permissions = 13;
constexpr quint32 Owner = 20;
constexpr quint32 Group = 21;
constexpr quint32 LinkTarget = 22;
constexpr quint32 OriginalLocation = 30;
constexpr quint32 DeletionDate = 31;
constexpr quint32 FileSystemType = 40;
constexpr quint32 TotalSize = 41;
constexpr quint32 FreeSpace = 42;
constexpr quint32 Source = 43;
} // namespace ColumnPid

} // namespace korv
