// Trash info files: an accepted one names a clean absolute place (on the trash's own volume for a
// per-volume trash), and the info file written for that place reads back to it.

#include "fuzzsupport.h"

#include "companion/shell/trashstore.h"

using namespace korv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    // A home trash with no top folder, a per-volume trash under a mount point, and a per-volume
    // trash at the root. The root one is left out of the prefix check below, because every
    // absolute path already starts with "/".
    static const TrashDir kTrashes[] = {
        {"/home/user/.local/share/Trash", {}},
        {"/media/usb/.Trash-1000", "/media/usb"},
        {"/.Trash-1000", "/"},
    };
    const TrashDir &trash = kTrashes[in.byte() % 3];
    const QByteArray text = in.rest();
    const std::optional<TrashEntry> entry = TrashStore::parseInfo(text, trash, "name");
    if (!entry)
        return 0;

    const QByteArray &path = entry->originalPath;
    const QString detail = QString::fromUtf8(text.left(500)) + u" -> " + QString::fromUtf8(path);
    FUZZ_CHECK(entry->hasInfo && entry->name == "name", detail);
    FUZZ_CHECK(path.startsWith('/') && path.size() > 1 && !path.endsWith('/'), detail);
    FUZZ_CHECK(!path.contains('\0') && !path.contains("//"), detail);
    for (const QByteArray &part : path.mid(1).split('/'))
        FUZZ_CHECK(part != "." && part != "..", detail);
    if (!trash.topDir.isEmpty() && trash.topDir != "/")
        FUZZ_CHECK(path.startsWith(QByteArray(trash.topDir + '/')), detail);

    // Builds a minimal info file from the accepted entry, percent-encoding everything but '/', so
    // that the second parse must decode what a plain writer produces.
    QByteArray info = "[Trash Info]\nPath=" + path.toPercentEncoding("/") + '\n';
    // The date line is written only when the first parse gave a valid date, so an entry without
    // one must also come back without one.
    if (entry->deletionDate.isValid())
        info += "DeletionDate=" + entry->deletionDate.toString(Qt::ISODateWithMs).toLatin1() + '\n';
    const std::optional<TrashEntry> back = TrashStore::parseInfo(info, trash, "name");
    FUZZ_CHECK(back && back->originalPath == path, detail);
    FUZZ_CHECK(back->deletionDate == entry->deletionDate, detail);
    return 0;
}
