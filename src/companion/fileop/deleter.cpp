/*
 * Removes objects in three ways: by unlinking them, by moving them to the Trash, or by overwriting
 * their files and then renaming and removing them. Every step goes through the job's CoreIO and is
 * run inside `m_job.attempt` or the job's error questions, which receive the step's errno. Folders
 * are handled the same way in `removeForGood` and `wipe`: all entries are listed first, each is
 * handled through the open folder's descriptor, and the folder goes only when every entry has
 * gone. A Stop from any entry ends the walk at once, while a Skipped result is remembered and
 * keeps the folder. `wipe` stores its pass count in `m_passes` for `wipeFile`.
 */
#include "companion/fileop/deleter.h"

#include "companion/fileop/names.h"
#include "companion/fileop/trash.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace korv {

namespace {

// Returns the errno value instead of -1, so the result can be passed straight back from the
// lambdas given to `attempt`. AT_SYMLINK_NOFOLLOW makes a link describe itself, not what it points
// to.
int statAt(const Loc &loc, struct stat *st)
{
    return ::fstatat(loc.dirFd, loc.name.constData(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Any type other than folder, file or link becomes DT_UNKNOWN; `wipe` then sends it to
// `scrubName`.
unsigned char typeOf(const struct stat &st)
{
    return S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
}

} // namespace

Flow Deleter::removeForGood(const Loc &obj, unsigned char typeHint)
{
    if (m_job.cancelled())
        return Flow::Stop;
    CoreIO &io = m_job.io;
    // Unlinks first and looks only when that fails. A folder makes unlink fail with EISDIR, or
    // EPERM on some systems; only then is fstatat used. A folder sets `isDir` and returns 0, so
    // `attempt` lets the walk go on below, while every other error is returned for the user to
    // answer.
    if (typeHint != DT_DIR) {
        bool isDir = false;
        // The directory says what it holds; only a folder (or a name the file system does not
        // describe) needs a closer look.
        const Flow f = m_job.attempt(obj.path, [&] {
            if (io.unlinkAt(obj.dirFd, obj.name, 0, obj.path) == 0)
                return 0;
            const int e = errno;
            if (e == EISDIR || e == EPERM) {
                struct stat st;
                if (statAt(obj, &st) == 0 && S_ISDIR(st.st_mode)) {
                    isDir = true;
                    return 0;
                }
            }
            return e;
        });
        if (f != Flow::Done)
            return f;
        if (!isDir) {
            ++m_job.stats.files;
            m_job.addProgress(1);
            return Flow::Done;
        }
    }
    // All entries are read before any is removed, so the removals never change a listing that is
    // still being read.
    UniqueFd dir;
    QList<DirEntry> entries;
    Flow f = m_job.attempt(obj.path, [&] {
        dir.reset(io.openAt(obj.dirFd, obj.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, obj.path));
        if (!dir.valid())
            return errno;
        entries.clear();
        return readDirEntries(dir.get(), &entries);
    });
    if (f != Flow::Done)
        return f;
    Flow result = Flow::Done;
    for (const DirEntry &e : std::as_const(entries)) {
        // Each child is addressed through the open folder's descriptor, so a rename of a folder
        // higher up cannot send the walk elsewhere. DT_UNKNOWN is passed as 0, so the child takes
        // the unlink-first path.
        const Flow c = removeForGood(Loc{dir.get(), e.name, joinPath(obj.path, e.name)},
                                     e.type == DT_UNKNOWN ? 0 : e.type);
        if (c == Flow::Stop)
            return c;
        if (c == Flow::Skipped)
            result = c;
    }
    if (result != Flow::Done)
        return result; // what was kept keeps its folder
    dir.reset();
    // AT_REMOVEDIR fails if the folder is not empty, for example when something appeared in it
    // during the walk; that error goes to the user.
    f = m_job.attempt(obj.path, [&] { return io.unlinkAt(obj.dirFd, obj.name, AT_REMOVEDIR, obj.path) == 0 ? 0 : errno; });
    if (f == Flow::Done) {
        ++m_job.stats.folders;
        m_job.addProgress(1);
    }
    return f;
}

Flow Deleter::toTrash(const Loc &obj)
{
    for (;;) {
        if (m_job.cancelled())
            return Flow::Stop;
        m_job.showObject(obj.path);
        QByteArray trash;
        const int e = moveToTrash(m_job.io, obj.dirFd, folderOf(obj.path), obj.name, &trash);
        if (e == 0) {
            m_job.touched(trash + "/files"); // a view of the Trash changes too
            ++m_job.stats.files;
            m_job.addProgress(1);
            return Flow::Done;
        }
        // ENOTSUP or EXDEV mean the Trash cannot take this object. Yes or Yes to All deletes it
        // for good, starting with no type hint; Cancel stops; any other answer skips the object.
        if (e == ENOTSUP || e == EXDEV) {
            switch (m_job.askDeleteForGood(obj.path, e)) {
            case YesNoAll::Cancel: return Flow::Stop;
            case YesNoAll::Yes:
            case YesNoAll::YesToAll: return removeForGood(obj);
            default: return Flow::Skipped;
            }
        }
        switch (m_job.reportError(obj.path, e)) {
        // Retry runs the whole loop again, including the cancel check and the move to the Trash.
        case ErrorChoice::Retry: continue;
        case ErrorChoice::Skip: return Flow::Skipped;
        case ErrorChoice::Cancel: return Flow::Stop;
        }
    }
}

Flow Deleter::wipe(const Loc &obj, int passes, unsigned char typeHint)
{
    if (m_job.cancelled())
        return Flow::Stop;
    m_passes = passes;
    struct stat st = {};
    // fstatat is called only when the folder listing gave no type.
    if (typeHint == 0 || typeHint == DT_UNKNOWN) {
        const Flow f = m_job.attempt(obj.path, [&] { return statAt(obj, &st); });
        if (f != Flow::Done)
            return f;
        typeHint = typeOf(st);
    }
    if (typeHint == DT_REG)
        return wipeFile(obj);
    if (typeHint != DT_DIR)
        return scrubName(obj, false); // links and special files have no content of their own

    UniqueFd dir;
    QList<DirEntry> entries;
    Flow f = m_job.attempt(obj.path, [&] {
        dir.reset(m_job.io.openAt(obj.dirFd, obj.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, obj.path));
        if (!dir.valid())
            return errno;
        entries.clear();
        return readDirEntries(dir.get(), &entries);
    });
    if (f != Flow::Done)
        return f;
    Flow result = Flow::Done;
    for (const DirEntry &e : std::as_const(entries)) {
        const Flow c = wipe(Loc{dir.get(), e.name, joinPath(obj.path, e.name)}, passes, e.type);
        if (c == Flow::Stop)
            return c;
        if (c == Flow::Skipped)
            result = c;
    }
    dir.reset();
    // Unlike `removeForGood`, the folder itself is also renamed to a random name before it is
    // removed, and only if every entry went.
    return result == Flow::Done ? scrubName(obj, true) : result;
}

Flow Deleter::wipeFile(const Loc &obj)
{
    CoreIO &io = m_job.io;
    for (;;) {
        m_job.showObject(obj.path);
        int err = 0;
        // O_NOFOLLOW makes a link fail with ELOOP. O_NONBLOCK and O_NOCTTY keep the open from
        // blocking on a FIFO or taking a terminal if a special file has taken the name; fstat then
        // rejects anything that is not a regular file.
        UniqueFd fd(io.openAt(obj.dirFd, obj.name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, obj.path));
        struct stat st = {};
        if (!fd.valid()) {
            if (errno == ELOOP)
                return scrubName(obj, false); // became a link: only the link goes
            err = errno;
        } else if (::fstat(fd.get(), &st) != 0) {
            err = errno;
        } else if (!S_ISREG(st.st_mode)) {
            fd.reset();
            return scrubName(obj, false);
        }
        CSBuf *buf = err ? nullptr : m_job.buffer();
        if (!err && !buf)
            err = ENOMEM;
        // The third pass fills the buffer with random data once, and that buffer is written over
        // the whole file. With one pass only zeros are written; with three, zeros, ones, then the
        // random fill.
        for (int pass = 0; !err && pass < m_passes; ++pass) {
            // Three passes: zeros, ones, then random data; one pass: zeros.
            if (pass == 2)
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(buf->data()),
                                                      buf->capacity() / 4);
            else
                std::memset(buf->data(), pass == 0 ? 0x00 : 0xFF, size_t(buf->capacity()));
            // Writes the file in buffer-sized pieces, the last one shorter. For example, a 1 MiB
            // buffer on a 2.5 MiB file writes 1, 1 and 0.5 MiB. A cancel between pieces becomes
            // ECANCELED, which is reported like any other error.
            for (qint64 off = 0; !err && off < st.st_size;) {
                if (m_job.cancelled()) {
                    err = ECANCELED;
                    break;
                }
                const qint64 n = qMin<qint64>(buf->capacity(), st.st_size - off);
                if (io.pwriteAll(fd.get(), buf->data(), size_t(n), off, obj.path) != n)
                    err = errno ? errno : EIO;
                off += n;
            }
            // Each pass must reach the disk, or the next would only overwrite the page cache.
            if (!err && io.fdatasync(fd.get(), obj.path) != 0)
                err = errno;
        }
        // Emptying the file after the passes means its size no longer shows what it held.
        if (!err && io.ftruncate(fd.get(), 0, obj.path) != 0)
            err = errno;
        // `release` hands the descriptor to `io.close`, so UniqueFd does not close it a second
        // time. A close error is kept only when no earlier error is already set.
        if (fd.valid() && io.close(fd.release(), obj.path) != 0 && !err)
            err = errno;
        if (err) {
            switch (m_job.reportError(obj.path, err)) {
            // Retry reopens the file and repeats every pass from the start.
            case ErrorChoice::Retry: continue;
            case ErrorChoice::Skip: return Flow::Skipped;
            case ErrorChoice::Cancel: return Flow::Stop;
            }
        }
        m_job.stats.bytes += st.st_size;
        return scrubName(obj, false);
    }
}

Flow Deleter::scrubName(const Loc &obj, bool isFolder)
{
    CoreIO &io = m_job.io;
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray random;
    Flow f = m_job.attempt(obj.path, [&] {
        for (int tries = 0; tries < 100; ++tries) {
            // Makes random names of lowercase letters and digits, as long as the old name but
            // between 8 and 64 characters. For example, "a.txt" gets 8 characters and a
            // 100-character name gets 64.
            random = QByteArray(qBound(qsizetype(8), obj.name.size(), qsizetype(64)), Qt::Uninitialized);
            for (char &c : random)
                c = alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
            // `renameNoReplace` means a random name never replaces an existing object. A clash
            // (EEXIST) tries a new name, up to 100 times, and after that the EEXIST is returned.
            if (renameNoReplace(io, obj.dirFd, obj.name, obj.dirFd, random, obj.path) == 0)
                return 0;
            if (errno != EEXIST)
                return errno;
        }
        return errno;
    });
    if (f != Flow::Done)
        return f;
    // The object's path under its random name, used as the path of the final unlink.
    const QByteArray hidden = joinPath(folderOf(obj.path), random);
    f = m_job.attempt(obj.path, [&] {
        return io.unlinkAt(obj.dirFd, random, isFolder ? AT_REMOVEDIR : 0, hidden) == 0 ? 0 : errno;
    });
    if (f == Flow::Done) {
        ++(isFolder ? m_job.stats.folders : m_job.stats.files);
        m_job.addProgress(1);
    }
    return f;
}

} // namespace korv
