#pragma once

#include "companion/picture/picture.h"

#include <QFuture>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace korv {

// Pictures decoded on a worker before they are asked for, so that stepping to a neighbour shows
// it at once. A decoded picture is handed out only while the file is unchanged since.
class PictureAhead
{
public:
    static constexpr int kMaxKept = 3;

    PictureAhead() = default;
    ~PictureAhead();
    PictureAhead(const PictureAhead &) = delete;
    PictureAhead &operator=(const PictureAhead &) = delete;

    // Starts decoding these pictures at `box` (the ones already under way or done are kept) and
    // drops every other one. At most kMaxKept are kept.
    void Want(const QStringList &paths, QSize box);
    // The picture decoded for `path` at `box`, waiting for a decode under way; nothing when none
    // was asked for or the file changed meanwhile. The entry is used up.
    std::optional<iPicture> Take(const QString &path, QSize box);
    QStringList Pending() const;
    void Clear();

private:
    struct Stamp
    {
        qint64 mtimeNs = -1;
        qint64 size = -1;
        quint64 inode = 0;
        bool operator==(const Stamp &) const = default;
    };
    static std::optional<Stamp> stampOf(const QString &path);

    struct Entry
    {
        QString path;
        QSize box;
        Stamp stamp;
        QFuture<iPicture> future;
    };
    QList<Entry> m_entries;
};

} // namespace korv
