/*
 * Gives the Trash folder its columns and its listing. Each object found in the trash folders
 * becomes a virtual item whose id is its files/ path and whose name is the last part of its
 * original path. File details come from lstat, and two extra values, the original folder and the
 * deletion date, feed the slot columns. All items are gathered into one list, pushed once, and
 * then the listing is finished.
 */
#include "companion/shell/fsitems.h"
#include "companion/shell/listing.h"
#include "companion/shell/providers.h"
#include "companion/shell/trashstore.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>

namespace korv {

namespace {

// The title is translated in the "korv::Columns" context, the same context the QT_TRANSLATE_NOOP
// marks in columns() use. A slot of -1 marks a column that reads a field of the item rather than
// an extra value.
ColumnDef column(quint32 pid, ColumnField field, const char *title, int width, int slot = -1)
{
    ColumnDef c;
    c.pid = pid;
    c.field = field;
    c.title = QCoreApplication::translate("korv::Columns", title);
    c.width = width;
    c.slot = slot;
    return c;
}

// 2 s and 5 ns give 2000000005.
qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1000000000LL + qint64(t.tv_nsec);
}

} // namespace

QList<ColumnDef> TrashProvider::columns() const
{
    // The two slot columns read, by their slot numbers, the extra values that enumerate stores for
    // each item: the original folder and the deletion date.
    return {
        column(ColumnPid::Name, ColumnField::Name, QT_TRANSLATE_NOOP("korv::Columns", "Name"), 220),
        column(ColumnPid::OriginalLocation, ColumnField::SlotText, QT_TRANSLATE_NOOP("korv::Columns", "Original Location"),
               220, OriginalLocationSlot),
        column(ColumnPid::DeletionDate, ColumnField::SlotTime, QT_TRANSLATE_NOOP("korv::Columns", "Date Deleted"), 160,
               DeletionDateSlot),
        column(ColumnPid::Size, ColumnField::Size, QT_TRANSLATE_NOOP("korv::Columns", "Size"), 90),
        column(ColumnPid::Type, ColumnField::Type, QT_TRANSLATE_NOOP("korv::Columns", "Type"), 150),
        column(ColumnPid::Modified, ColumnField::Modified, QT_TRANSLATE_NOOP("korv::Columns", "Date modified"), 160),
    };
}

void TrashProvider::enumerate(const iShellFolder &, ListingChannel &channel) const
{
    QList<ShellItem> items;
    // The trash folders are found again on every listing.
    for (const TrashEntry &entry : TrashStore::entries(TrashStore::trashDirs())) {
        // On cancellation, the items gathered so far are still pushed and the listing is still
        // finished.
        if (channel.cancelled())
            break;
        // "/home/u/doc/a.txt" shows as "a.txt". Without info the files/ name is used; with no
        // slash, lastIndexOf gives -1 and mid(0) keeps the whole name.
        const QByteArray &shown = entry.hasInfo ? entry.originalPath : entry.name;
        ShellItemData *item = ShellItemData::create(PidlSegment::Kind::Virtual, TrashStore::idOf(entry),
                                                    QFile::decodeName(shown.mid(shown.lastIndexOf('/') + 1)));
        if (!item)
            continue;
        // From here the list entry owns the item, and the setters below change that shared item.
        ShellItem shared(item);
        struct stat st;
        quint32 attributes = Sfgao::CanDelete | Sfgao::CanCopy | Sfgao::HasPropSheet;
        // lstat describes a link in the trash itself, not its target. If lstat fails, the item is
        // still listed with the base attributes and no file details.
        if (::lstat(entry.filesPath().constData(), &st) == 0) {
            // Folders get size -1; no time is given for the third time field.
            item->setStat(st.st_mode, st.st_uid, st.st_gid, S_ISDIR(st.st_mode) ? -1 : qint64(st.st_size),
                          nanoseconds(st.st_mtim), nanoseconds(st.st_atim), kNoTime);
            if (S_ISLNK(st.st_mode))
                attributes |= Sfgao::Link;
        }
        item->setAttributes(attributes);
        ShellItemExtra extra;
        // "/home/u/doc/a.txt" gives "/home/u/doc". For "/a.txt", left(0) is empty and is shown as
        // "/".
        const QByteArray folder = entry.hasInfo ? entry.originalPath.left(entry.originalPath.lastIndexOf('/')) : QByteArray();
        // Entries without info get an empty string and an invalid QVariant, so both slot columns
        // stay blank.
        extra.values = {entry.hasInfo ? QFile::decodeName(folder.isEmpty() ? QByteArray("/") : folder) : QString(),
                        entry.deletionDate.isValid() ? QVariant(entry.deletionDate) : QVariant()};
        item->setExtra(std::move(extra));
        items.append(std::move(shared));
    }
    channel.push(std::move(items));
    channel.finish(0);
}

} // namespace korv
