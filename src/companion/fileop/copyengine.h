#pragma once

#include "companion/fileop/job.h"

#include <QHash>
#include <QPair>

#include <sys/stat.h>

namespace korv {

// Copies and moves objects, whole trees included, for one job.
//
// What makes it safe: a file is written as an unnamed file (or under a hidden temporary name) in
// its destination folder and only given its final name after the data, mode and times are in,
// and it loses that name again if closing reports an error, so a full disk, a failed read or a cancel never leaves a partial file under a real
// name, and a replaced file stays untouched until its complete replacement takes its place. A
// source is removed by a move only after its copy has been placed. Symbolic links are copied as
// links and never followed; devices, FIFOs and sockets are never opened.
class Copier
{
public:
    explicit Copier(FileOpJob &job) : m_job(job) {}

    // Copies `src` to `dst` (asking before replacing); with `removeSource`, each source object is
    // removed once its copy is in place (a move across file systems).
    Flow copyEntry(const Loc &src, const Loc &dst, bool removeSource, unsigned char typeHint = 0);
    // Moves `src` to `dst`: renamed where the file system allows, otherwise copied and removed.
    Flow moveEntry(const Loc &src, const Loc &dst);

    // The name a copy of `name` gets in the folder that already holds it: "name - Copy.ext",
    // then "name - Copy (2).ext" and so on, the first that is free.
    static QByteArray copyName(int dirFd, const QByteArray &name, bool isFolder);

private:
    Flow copyFile(const Loc &src, const Loc &dst, bool replace, bool removeSource);
    Flow copyLink(const Loc &src, const Loc &dst, const struct stat &st, bool replace, bool removeSource);
    Flow copyDir(const Loc &src, const Loc &dst, const struct stat &st, bool merge, bool removeSource);
    Flow moveDirMerge(const Loc &src, const Loc &dst);
    // Opens the file the copy is written into: unnamed where the file system allows, otherwise
    // under a hidden temporary name (`*tmpName`). Returns 0 or an errno value.
    int createTarget(const Loc &dst, bool replace, UniqueFd *out, QByteArray *tmpName);
    // Puts the finished temporary `tmpName` in place of `dst`.
    Flow place(const QByteArray &tmpName, const Loc &dst, const Loc &src, bool replace);
    int writeData(int in, int out, const struct stat &st, dev_t dstDev, const QByteArray &srcPath,
                  const QByteArray &dstPath, QByteArray *failedPath);
    // Copies only the regions of `in` that hold data; the rest stays holes.
    int copySparse(int in, int out, const struct stat &st, dev_t dstDev, const QByteArray &srcPath,
                   const QByteArray &dstPath, QByteArray *failedPath);
    // Copies bytes `offset` to `end` (-1: to the end of the file) at the same offsets.
    int copySpan(int in, int out, qint64 offset, qint64 end, const struct stat &st, dev_t dstDev,
                 const QByteArray &srcPath, const QByteArray &dstPath, QByteArray *failedPath);
    // Extended attributes, mode and times of a finished copy; `in` is the open source.
    int setAttributes(int in, int out, const struct stat &st, const QByteArray &path);
    Flow removeSourceOf(const Loc &src);

    // A folder moved to another file system is copied whole, checked and written out before
    // any of its source goes; a move that stops half way takes back what it made, so the folder
    // is never left split between the two. Objects are remembered by path together with the
    // identity they had, so that only those very objects are ever removed again.
    struct Mark
    {
        dev_t dev;
        ino_t ino;
        mode_t type;
        qint64 size;
        struct timespec mtime;
        bool remove;         // false: a folder that was there before, only looked into
        QByteArray copyPath; // sources: where the copy is
    };
    using Marks = QHash<QByteArray, Mark>;
    struct MoveLog
    {
        Marks made;   // destination objects this move created (and merged folders)
        Marks copied; // source objects whose copies are complete
    };
    Flow moveFolderAcross(const Loc &src, const Loc &dst);
    void noteMade(const QByteArray &path, const struct stat &st, bool remove);
    void noteCopied(const QByteArray &srcPath, const struct stat &st, const QByteArray &copyPath);
    // 0 when every copy is there with its type and size, else the reason and the copy at fault.
    static int verifyCopies(const MoveLog &log, QByteArray *badPath);
    // Removes the marked objects at and below `loc` that are still the objects marked; with
    // `undo` quietly (taking back copies), otherwise as a move removes its sources.
    Flow removeMarked(const Loc &loc, const Marks &marks, bool undo);

    // A source file with more than one name whose first name has been copied: the rest become
    // further names of that copy, as they were in the source.
    struct LinkedCopy
    {
        QByteArray path;  // the first copy
        dev_t dev;
        ino_t ino;
        nlink_t namesLeft; // names of the source not met yet; the entry goes at zero
    };
    using LinkKey = QPair<quint64, quint64>;
    static LinkKey linkKey(const struct stat &st) { return {quint64(st.st_dev), quint64(st.st_ino)}; }
    // Gives the copy of `st` the further name `dst`. NotLinked when that copy is no longer there
    // or cannot take another name: the file is then copied as a file of its own.
    enum class LinkResult { Linked, Skipped, Stopped, NotLinked };
    LinkResult linkToCopy(const Loc &src, const Loc &dst, const struct stat &st, bool replace);

    FileOpJob &m_job;
    QHash<LinkKey, LinkedCopy> m_linked;
    MoveLog *m_log = nullptr;
};

// A fresh hidden name for a temporary object in a folder.
QByteArray temporaryName();
// What a question says about the object at `st`.
ObjectFacts factsOf(const QByteArray &path, const struct stat &st);

} // namespace korv
