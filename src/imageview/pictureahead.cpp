/*
 * Keeps a short list of background decodes keyed by path and box size. Want trims the list to the
 * paths still wanted and starts QtConcurrent decodes for new ones. Take hands one entry out and
 * removes it. Each entry carries a stat stamp taken when its decode started, so a file changed
 * since then is refused.
 */
#include "imageview/pictureahead.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

namespace korv {

PictureAhead::~PictureAhead()
{
    Clear();
}

std::optional<PictureAhead::Stamp> PictureAhead::stampOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Modification time in nanoseconds, size and inode: 10 s and 5 ns give 10000000005. A replaced
    // file with a new inode differs even when time and size are equal.
    return Stamp{qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size), quint64(st.st_ino)};
}

void PictureAhead::Want(const QStringList &paths, QSize box)
{
    // An entry made for another box is dropped even if its path is still wanted, and is restarted
    // below if there is room.
    m_entries.removeIf([&](const Entry &e) { return !paths.contains(e.path) || e.box != box; });
    for (const QString &path : paths) {
        // Example: with 2 entries kept and 3 new paths, only the first new path is started.
        if (m_entries.size() >= kMaxKept)
            break;
        if (std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry &e) { return e.path == path; }))
            continue;
        const std::optional<Stamp> stamp = stampOf(path);
        if (!stamp)
            continue;
        Entry entry{path, box, *stamp, {}};
        entry.future = QtConcurrent::run([path, box] {
            iPicture picture;
            picture.Load(path, box);
            return picture;
        });
        m_entries.append(std::move(entry));
    }
}

std::optional<iPicture> PictureAhead::Take(const QString &path, QSize box)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        Entry &e = m_entries[i];
        if (e.path != path || e.box != box)
            continue;
        Entry taken = m_entries.takeAt(i);
        const std::optional<Stamp> now = stampOf(path);
        // The entry is used up even when the stamp no longer matches.
        if (!now || *now != taken.stamp)
            return std::nullopt;
        // Blocks until a decode that is still under way finishes.
        return taken.future.result();
    }
    return std::nullopt;
}

QStringList PictureAhead::Pending() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out.append(e.path);
    return out;
}

void PictureAhead::Clear()
{
    // A decode under way finishes on its own; its result is simply not kept.
    m_entries.clear();
}

} // namespace korv
