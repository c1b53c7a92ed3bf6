#pragma once

#include "companion/pidl.h"
#include "companion/shell/attributes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>
#include <QVariant>

#include <limits>
#include <memory>
#include <optional>

namespace korv {

// A time that the file system did not give (creation time on most file systems).
constexpr qint64 kNoTime = std::numeric_limits<qint64>::min();

// What only some items carry; kept out of line so an ordinary file costs nothing for it.
struct ShellItemExtra
{
    QString displayName;       // when the shown name is not the decoded raw name (virtual items)
    QByteArray linkTarget;     // symbolic links: the target as stored
    QVariantList values;       // values of the provider's own columns, by the column's value slot
};

// One listed item. Built once (on a lister thread), then shared and never changed: a change on
// disk arrives as a new record that replaces the old one, so a record handed to another thread or
// kept by a selection never changes under its holder.
//
// A folder may hold 100,000 of these, so a record is one allocation: the fixed fields, then the
// raw name and its sort key in the same block. The shown name of a file is decoded from its raw
// name when asked for (only rows on screen ask).
class ShellItemData : public QSharedData
{
public:
    // A record for the item `name` of the given kind; nothing when the name is not a valid item
    // name of that kind. `displayName` is given only when the shown name differs from the decoded
    // raw name.
    [[nodiscard]] static ShellItemData *create(PidlSegment::Kind kind, QByteArrayView name,
                                               const QString &displayName = QString());
    ShellItemData(const ShellItemData &) = delete;
    ShellItemData &operator=(const ShellItemData &) = delete;
    ~ShellItemData() = default;
    void operator delete(void *p) { ::operator delete(p); }

    PidlSegment::Kind kind() const { return m_kind; }
    PidlSegment segment() const { return *PidlSegment::make(m_kind, name()); }
    // The raw name: the file name's bytes, or a virtual item's id.
    QByteArrayView nameView() const { return QByteArrayView(bytes(), m_nameLength); }
    QByteArray name() const { return nameView().toByteArray(); }
    bool isFileSystemRoot() const { return m_kind == PidlSegment::Kind::FileSystem && nameView() == "/"; }
    QString displayName() const;
    // The natural-order key of the shown name (see naturalSortKey).
    QByteArrayView sortKey() const { return QByteArrayView(bytes() + m_nameLength, m_keyLength); }

    quint32 attributes() const { return m_attributes; }
    bool has(quint32 sfgao) const { return (m_attributes & sfgao) != 0; }
    bool isFolder() const { return has(Sfgao::Folder); }
    bool isLink() const { return has(Sfgao::Link); }
    bool isHidden() const { return has(Sfgao::Hidden); }

    // st_mode (type and permission bits); 0 when there is none (a virtual item).
    quint32 mode() const { return m_mode; }
    quint32 uid() const { return m_uid; }
    quint32 gid() const { return m_gid; }
    // Bytes; -1 when not known or not meaningful.
    qint64 size() const { return m_size; }
    // Nanoseconds since the epoch, or kNoTime.
    qint64 modified() const { return m_mtime; }
    qint64 accessed() const { return m_atime; }
    qint64 created() const { return m_btime; }
    bool detailsKnown() const { return m_detailsKnown; }
    // Items of a lower group come before all others whatever the sort (the Desktop's own items).
    quint8 sortGroup() const { return m_sortGroup; }
    // Sorted among the folders: folders, links to folders, and folders lying in the Trash.
    bool sortsAsFolder() const { return isFolder() || (m_mode & 0170000) == 0040000; }

    QByteArray linkTarget() const { return m_extra ? m_extra->linkTarget : QByteArray(); }
    QVariant value(int slot) const
    {
        return m_extra && slot >= 0 && slot < m_extra->values.size() ? m_extra->values.at(slot) : QVariant();
    }

    // Filled by whoever builds the record, before it is shared.
    void setAttributes(quint32 a) { m_attributes = a; }
    void setStat(quint32 mode, quint32 uid, quint32 gid, qint64 size, qint64 mtime, qint64 atime, qint64 btime)
    {
        m_mode = mode;
        m_uid = uid;
        m_gid = gid;
        m_size = size;
        m_mtime = mtime;
        m_atime = atime;
        m_btime = btime;
        m_detailsKnown = true;
    }
    void setSize(qint64 size) { m_size = size; }
    void setSortGroup(quint8 group) { m_sortGroup = group; }
    // Keeps a display name set at creation.
    void setExtra(ShellItemExtra extra);

private:
    ShellItemData(PidlSegment::Kind kind, quint32 nameLength, quint32 keyLength) :
        m_nameLength(nameLength), m_keyLength(keyLength), m_kind(kind)
    {
    }
    const char *bytes() const { return reinterpret_cast<const char *>(this + 1); }
    char *bytes() { return reinterpret_cast<char *>(this + 1); }

    std::unique_ptr<const ShellItemExtra> m_extra;
    qint64 m_size = -1;
    qint64 m_mtime = kNoTime;
    qint64 m_atime = kNoTime;
    qint64 m_btime = kNoTime;
    quint32 m_attributes = 0;
    quint32 m_mode = 0;
    quint32 m_uid = 0;
    quint32 m_gid = 0;
    quint32 m_nameLength;
    quint32 m_keyLength;
    PidlSegment::Kind m_kind;
    quint8 m_sortGroup = 1;
    bool m_detailsKnown = false;
};

using ShellItem = QExplicitlySharedDataPointer<const ShellItemData>;

// Name order for lists: natural order (numbers by value, case and accents ignored), then the
// exact text, then the raw bytes, so two different names never compare equal.
int compareItemNames(const ShellItemData &a, const ShellItemData &b);

} // namespace korv
