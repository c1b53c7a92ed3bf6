/*
 * FileOp_DoWork checks a request, sets up the I/O layer, the questions and the progress window,
 * and then `run` hands each selected source to Copier, Deleter or runRename. Before anything
 * changes, it checks that the operation is one it runs and that there are sources. For copy and
 * move it also checks that the destination is absolute, creates it when FOF_NOCONFIRMMKDIR asks,
 * opens it, and rejects it if it is, or lies inside, a folder being copied or moved. It returns 1
 * on success and 0 with a FileOpErr and path otherwise. For ShellError the error number and text
 * are kept per thread for GetSHFileOperationError and GetSHFileOperationErrorText.
 */
#include "companion/fileop/fileop.h"

#include "companion/fileop/copyengine.h"
#include "companion/fileop/deleter.h"
#include "companion/fileop/fileopstrids.h"
#include "companion/fileop/job.h"
#include "companion/fileop/names.h"
#include "companion/fileop/renamemask.h"
#include "companion/fileop/renameop.h"
#include "companion/fileop/uiquestions.h"
#include "companion/log.h"
#include "companion/msgbox.h"
#include "companion/strings.h"
#include "companion/progress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace korv {

namespace {

// The values are kept per thread, so operations on different threads do not overwrite each other's
// last error.
thread_local int t_lastError = 0;
thread_local QString t_lastErrorText;

struct Identity
{
    dev_t dev;
    ino_t ino;
    bool operator==(const Identity &o) const { return dev == o.dev && ino == o.ino; }
};

// The folder `fd` and every folder above it, up to the root, by identity (so links, bind mounts
// and ".." in the typed path cannot hide that a destination lies inside a source).
QList<Identity> ancestry(int fd)
{
    QList<Identity> chain;
    // Works on a duplicate of `fd`, so walking upward never closes the caller's descriptor. Each
    // step opens ".." of the current folder.
    UniqueFd cur(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    // The depth limit and any failed open or fstat end the chain early; the identities found so
    // far are still returned.
    for (int depth = 0; cur.valid() && depth < 4096; ++depth) {
        struct stat st;
        if (::fstat(cur.get(), &st) != 0)
            break;
        const Identity id{st.st_dev, st.st_ino};
        if (!chain.isEmpty() && chain.last() == id)
            break; // ".." of the root is the root
        chain.append(id);
        cur.reset(::openat(cur.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return chain;
}

int makeFolders(const QByteArray &path)
{
    struct stat st;
    // stat follows links, so a link to a folder counts as an existing folder, while a file in the
    // way gives ENOTDIR.
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const QByteArray parent = folderOf(path);
    // Creates the parents first. For example, for "/a/b/c" with only "/a" present, it makes "/a/b"
    // and then "/a/b/c". The parent != path test stops the recursion at the root, and EEXIST is
    // accepted in case another process made the folder first.
    if (!parent.isEmpty() && parent != path) {
        if (const int e = makeFolders(parent))
            return e;
    }
    return (::mkdir(path.constData(), 0777) == 0 || errno == EEXIST) ? 0 : errno;
}

// Totals for the progress range: bytes of the files, and the number of objects.
void scan(int dirFd, const QByteArray &name, qint64 *bytes, qint64 *objects, int depth = 0)
{
    struct stat st;
    // Objects that cannot be read are left out quietly, because the totals only set the progress
    // range.
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    ++*objects;
    if (S_ISREG(st.st_mode))
        *bytes += st.st_size;
    // Below a depth of 512 the scan stops descending.
    if (!S_ISDIR(st.st_mode) || depth > 512)
        return;
    UniqueFd fd(::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    QList<DirEntry> entries;
    if (!fd.valid() || readDirEntries(fd.get(), &entries) != 0)
        return;
    for (const DirEntry &e : std::as_const(entries))
        scan(fd.get(), e.name, bytes, objects, depth + 1);
}

QString titleOf(FileOp op, quint32 flags)
{
    switch (op) {
    case FileOp::Copy: return ResStr(IDS_FOP_TITLE_COPY);
    case FileOp::Move: return ResStr(IDS_FOP_TITLE_MOVE);
    case FileOp::Rename: return ResStr(IDS_FOP_TITLE_RENAME);
    case FileOp::Delete: return ResStr((flags & FOF_ALLOWUNDO) ? IDS_FOP_TITLE_TRASH : IDS_FOP_TITLE_DELETE);
    // Only Wipe1 and Wipe3 reach here, since FileOp_DoWork turns other operations away.
    default: return ResStr(IDS_FOP_TITLE_WIPE);
    }
}

// The name a copied or moved object gets: the mask applied to its name as Rename applies it. One
// object takes the typed name (its wildcards still take from the old name) and no counter.
QByteArray targetName(const QByteArray &name, const QString &mask, bool single, qint32 *counter)
{
    // An empty mask, "*" or "*.*" keeps the name and does not advance the counter.
    if (mask.isEmpty() || mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return name;
    QString expanded = mask;
    // The counter is used and advanced only when there are several sources and it is not negative,
    // so a single object leaves it unchanged.
    if (!single && counter && *counter >= 0) {
        expanded = ExpandCounter(mask, *counter);
        ++*counter;
    }
    return nameFromText(ApplyRenameMask(expanded, textFromName(name)));
}

struct Source
{
    QByteArray path;
    QByteArray folder;
    QByteArray name;
    // What a copy or move of it amounts to, for the progress window.
    qint64 objects = 0;
    qint64 bytes = 0;
};

// The work itself, once the request has been checked. Returns the overall flow.
Flow run(FileOpJob &job, const QList<Source> &sources, int destFd, const QByteArray &dest,
         const QString &renameTo, const QString &fromMask, qint32 *counter,
         const RenameCallback &onRename, void *context, Progress *progress)
{
    const FileOp op = job.op;
    if (op == FileOp::Rename) {
        QList<QByteArray> paths;
        for (const Source &s : sources)
            paths.append(s.path);
        return runRename(job, paths, renameTo, fromMask, counter, onRename, context);
    }
    const bool toTrash = op == FileOp::Delete && (job.flags & FOF_ALLOWUNDO);
    if (op == FileOp::Delete || op == FileOp::Wipe1 || op == FileOp::Wipe3) {
        const DeleteKind kind = op != FileOp::Delete ? DeleteKind::Wipe
                              : toTrash                ? DeleteKind::ToTrash
                                                       : DeleteKind::ForGood;
        // One confirmation covers the whole selection and names its first object; FileOp_DoWork
        // guarantees that `sources` is not empty. A refusal stops before anything is deleted.
        if (!job.confirmDelete(kind, int(sources.size()), sources.first().path))
            return Flow::Stop;
    }

    // Copies and moves take their new names from the mask, worked out in the order of the
    // selection so a counter numbers the objects in that order.
    QList<QByteArray> newNames;
    if (op == FileOp::Copy || op == FileOp::Move) {
        for (const Source &s : sources) {
            const QByteArray name = targetName(s.name, renameTo, sources.size() == 1, counter);
            if (!isPlainName(name)) {
                // A name that is not plain is reported here once. Any answer but Cancel goes on,
                // and that source is skipped later in the loop.
                if (job.reportError(s.path, kErrBadName, false) == ErrorChoice::Cancel)
                    return Flow::Stop;
            }
            newNames.append(name);
        }
    }

    Flow result = Flow::Done;
    Copier copier(job);
    Deleter deleter(job);
    qint64 objectsDone = 0, bytesDone = 0, bytesTotal = 0;
    for (const Source &s : sources)
        bytesTotal += s.bytes;
    for (const Source &s : sources) {
        if (job.cancelled())
            return Flow::Stop;
        // Each source's folder is opened on its own, and the source is then addressed by name
        // through that descriptor.
        UniqueFd parent(job.io.openAt(AT_FDCWD, s.folder, O_RDONLY | O_DIRECTORY, 0, s.folder));
        Flow f;
        if (!parent.valid()) {
            // Cancel stops the operation; any other answer skips this source.
            f = job.reportError(s.path, errno, false) == ErrorChoice::Cancel ? Flow::Stop : Flow::Skipped;
        } else {
            const Loc src{parent.get(), s.name, s.path};
            switch (op) {
            case FileOp::Copy:
            case FileOp::Move: {
                // The pointer difference is the source's index, which matches `newNames` because
                // both lists were built in the order of `sources`.
                QByteArray dstName = newNames.at(&s - sources.constData());
                if (!isPlainName(dstName)) {
                    f = Flow::Skipped; // reported when the names were worked out
                    break;
                }
                struct stat parentSt, destSt;
                // The folders are compared by device and inode, not by path, so different paths to
                // one folder are still recognised as the same.
                const bool sameFolder = ::fstat(parent.get(), &parentSt) == 0 && ::fstat(destFd, &destSt) == 0
                    && parentSt.st_dev == destSt.st_dev && parentSt.st_ino == destSt.st_ino;
                // Moving an object to its own name in its own folder is counted as done with
                // nothing changed.
                if (sameFolder && dstName == s.name && op == FileOp::Move) {
                    f = Flow::Done; // already where it is to go
                    break;
                }
                if (sameFolder && dstName == s.name) {
                    struct stat st;
                    const bool isDir = ::fstatat(parent.get(), s.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                        && S_ISDIR(st.st_mode);
                    // A copy into its own folder under its own name gets a free "- Copy" name
                    // instead.
                    dstName = Copier::copyName(destFd, s.name, isDir);
                }
                const Loc dst{destFd, dstName, joinPath(dest, dstName)};
                f = op == FileOp::Copy ? copier.copyEntry(src, dst, false) : copier.moveEntry(src, dst);
                break;
            }
            case FileOp::Delete:
                f = toTrash ? deleter.toTrash(src) : deleter.removeForGood(src);
                if (f == Flow::Done)
                    job.touched(s.folder);
                break;
            default:
                f = deleter.wipe(src, op == FileOp::Wipe3 ? 3 : 1);
                if (f == Flow::Done)
                    job.touched(s.folder);
                break;
            }
        }
        // Moves to the Trash advance the bar by one for each selected object.
        if (progress && toTrash)
            progress->setPos(&s - sources.constData() + 1);
        if (progress && (op == FileOp::Copy || op == FileOp::Move)) {
            // Whatever was left out of this object counts as dealt with, so the amounts and the
            // bar stay true to what is still to come.
            objectsDone += s.objects;
            bytesDone += s.bytes;
            progress->setDone(objectsDone, bytesDone);
            progress->setPos(bytesTotal > 0 ? bytesDone : objectsDone);
        }
        // Stop ends the operation at once. Skipped is remembered as the result, but the remaining
        // sources are still handled.
        if (f == Flow::Stop)
            return f;
        if (f == Flow::Skipped)
            result = f;
    }
    return result;
}

void setShellError(int error, const QString &verb, const QByteArray &path)
{
    t_lastError = error;
    t_lastErrorText = error == 0 ? QString()
        : formatMsg(ResStr(IDS_FOP_CANNOT_LINE), {verb, displayPath(path), fileOpErrorText(error)});
}

} // namespace

int FileOp_DoWork(QWidget *owner, FileOp op, quint32 flags, FileOpSrcType srcType,
                  const FileOpSrcData *src, const QByteArray &destFolder, const QString &renameTo,
                  const RenameCallback &onRename, void *context, qint32 *counter, FileOpErr *error,
                  QByteArray *errorPath, const FileOpEnv *envIn)
{
    // Local dummies let the rest of the code write results without checking the pointers.
    FileOpErr errDummy;
    QByteArray pathDummy;
    if (!error)
        error = &errDummy;
    if (!errorPath)
        errorPath = &pathDummy;
    *error = FileOpErr::None;
    errorPath->clear();
    // Clears the thread's last error, so one left by an earlier operation does not show through.
    setShellError(0, {}, {});
    const FileOpEnv env = envIn ? *envIn : FileOpEnv();

    // Returns 0, the failed result, after recording the code and the path.
    const auto fail = [&](FileOpErr code, const QByteArray &path) {
        *error = code;
        *errorPath = path;
        return 0;
    };

    if (op != FileOp::Copy && op != FileOp::Move && op != FileOp::Rename && op != FileOp::Delete
        && op != FileOp::Wipe1 && op != FileOp::Wipe3) {
        qCWarning(lcCompanion) << "file operation" << int(op) << "is not run by FileOp_DoWork";
        return fail(FileOpErr::Silent, {});
    }
    const QList<QByteArray> paths = FileOp_SrcPaths(srcType, src);
    if (paths.isEmpty())
        return fail(FileOpErr::NothingToDo, {});
    QList<Source> sources;
    for (const QByteArray &p : paths)
        sources.append({p, folderOf(p), lastComponent(p), 0, 0});

    // Copy and move: the destination must exist (it is made when missing) and must not lie in or
    // be one of the folders being copied or moved; all of that is checked before anything is done.
    UniqueFd destFd;
    QByteArray dest = destFolder;
    // Drops trailing slashes but keeps the root. For example, "/tmp//" becomes "/tmp" and "/"
    // stays "/".
    while (dest.size() > 1 && dest.endsWith('/'))
        dest.chop(1);
    if (op == FileOp::Copy || op == FileOp::Move) {
        // An empty or relative destination is refused.
        if (!dest.startsWith('/'))
            return fail(FileOpErr::DestinationRefused, destFolder);
        if (flags & FOF_NOCONFIRMMKDIR) {
            if (const int e = makeFolders(dest)) {
                setShellError(e, ResStr(IDS_FOP_VERB_CREATE), dest);
                return fail(FileOpErr::ShellError, dest);
            }
        }
        // Without FOF_NOCONFIRMMKDIR a missing destination is not created, so this open fails and
        // is reported.
        destFd.reset(::open(dest.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!destFd.valid()) {
            setShellError(errno, ResStr(IDS_FOP_VERB_OPEN), dest);
            return fail(FileOpErr::ShellError, dest);
        }
        const QList<Identity> chain = ancestry(destFd.get());
        // Uses a copy of the counter, so the check does not advance the caller's counter. The
        // sequence is the same one `run` produces, so `renamed` matches the name each source
        // really gets.
        qint32 nextCounter = counter ? *counter : -1;
        for (const Source &s : std::as_const(sources)) {
            const bool renamed = targetName(s.name, renameTo, sources.size() == 1, &nextCounter) != s.name;
            struct stat st;
            // Only folders are checked; lstat means a link to a folder is not treated as the
            // folder.
            if (::lstat(s.path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
            // Index 0 means the destination is that folder itself; a higher index means the
            // destination lies inside it.
            const qsizetype at = chain.indexOf(Identity{st.st_dev, st.st_ino});
            if (at == 0)
                return fail(FileOpErr::FolderOntoItself, s.path);
            if (at > 0)
                return fail(FileOpErr::FolderIntoSubfolder, s.path);
            // Moving a folder into the folder that holds it is moving it onto itself, unless it
            // gets a new name there.
            if (op == FileOp::Move && !renamed && chain.size() > 0) {
                struct stat parentSt;
                if (::stat(s.folder.constData(), &parentSt) == 0
                    && Identity{parentSt.st_dev, parentSt.st_ino} == chain.first())
                    return fail(FileOpErr::FolderOntoItself, s.path);
            }
        }
    }

    CoreIO defaultIo;
    // A caller may supply its own CoreIO, for example one with a fault hook.
    CoreIO &io = env.io ? *env.io : defaultIo;
    // The cast succeeds only in a widget application, so questions and progress windows are shown
    // only there.
    const bool gui = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    std::unique_ptr<FileOpQuestions> ownQuestions;
    FileOpQuestions *questions = env.questions;
    if (!questions) {
        if (owner && gui)
            ownQuestions = std::make_unique<UiQuestions>(owner);
        else
            ownQuestions = std::make_unique<PolicyQuestions>();
        questions = ownQuestions.get();
    }
    std::unique_ptr<Progress> ownProgress;
    Progress *progress = env.progress;
    // A progress window is opened only when none was supplied, the application has widgets, there
    // is an owner and FOF_SILENT is not set. The range of 1000 is replaced below.
    if (!progress && gui && owner && !(flags & FOF_SILENT)) {
        ownProgress = std::make_unique<Progress>();
        progress = ownProgress.get();
        progress->open(owner, titleOf(op, flags), 1000);
    }
    if (progress) {
        // Copy and move count bytes (objects when there are none); deleting for good and wiping
        // count every object; the rest count the selected objects.
        qint64 bytes = 0, objects = 0;
        const bool deep = op == FileOp::Wipe1 || op == FileOp::Wipe3 || (op == FileOp::Delete && !(flags & FOF_ALLOWUNDO));
        if (deep) {
            for (const Source &s : std::as_const(sources))
                scan(AT_FDCWD, s.path, &bytes, &objects);
        }
        if (op == FileOp::Copy || op == FileOp::Move) {
            struct stat destSt;
            const bool haveDest = ::fstat(destFd.get(), &destSt) == 0;
            for (Source &s : sources) {
                // A move within one file system renames each object in one step, whatever it holds.
                struct stat st;
                // A move onto the same device is expected to be a single rename, so its contents
                // are not scanned.
                if (op == FileOp::Move && haveDest && ::lstat(s.path.constData(), &st) == 0 && st.st_dev == destSt.st_dev)
                    s.objects = 1;
                else
                    scan(AT_FDCWD, s.path, &s.bytes, &s.objects);
                objects += s.objects;
                bytes += s.bytes;
            }
            progress->setTotals(objects, bytes);
            progress->setDone(0, 0);
        }
        const bool amounts = op == FileOp::Copy || op == FileOp::Move;
        // Copy and move count bytes, or objects when the files hold no bytes; deleting for good
        // and wiping count every object scanned; moves to the Trash and renames count the selected
        // objects. For example, four objects sent to the Trash give a range of 4.
        progress->setRange(0, amounts ? (bytes > 0 ? bytes : objects) : deep ? objects : sources.size());
        progress->setPos(0);
        progress->setLine(0, ResStr(IDS_FOP_FROM));
        progress->setLine(2, op == FileOp::Copy || op == FileOp::Move ? ResStr(IDS_FOP_TO) : QString());
    }

    FileOpJob job(op, flags, env, io, *questions, progress);
    // Keeps only the last path component of the pattern. When there is no '/', lastIndexOf gives
    // -1, so mid(0) keeps the whole pattern.
    const QString fromMask = (op == FileOp::Rename && src && src->fromPattern)
        ? src->fromPattern->mid(src->fromPattern->lastIndexOf(QLatin1Char('/')) + 1)
        : QString();
    const Flow flow = run(job, sources, destFd.get(), dest, renameTo, fromMask, counter, onRename,
                          context, (op == FileOp::Copy || op == FileOp::Move || op == FileOp::Delete) ? progress : nullptr);
    if (ownProgress)
        ownProgress->close();

    // Recorded before the stats are copied out, so callers can tell a cancelled operation from one
    // that finished.
    job.stats.stopped = flow == Flow::Stop;
    if (env.stats)
        *env.stats = job.stats;
    if (env.foldersChanged) {
        const QList<QByteArray> touched = job.touchedFolders();
        if (!touched.isEmpty())
            env.foldersChanged(touched);
    }
    // Objects left alone at the user's word (No, No to All) are no failure; objects an error
    // stopped are, even when the user chose to go on without them.
    if (flow != Flow::Stop && job.stats.failed == 0)
        return 1;
    // Only when the job ended without asking the user is the first failure recorded as the
    // thread's error, with the verb and the path. Otherwise the result is Silent and carries only
    // the path.
    if (job.endedWithoutAsking) {
        setShellError(job.firstFailureError, fileOpVerb(op), job.firstFailurePath);
        return fail(FileOpErr::ShellError, job.firstFailurePath);
    }
    return fail(FileOpErr::Silent, job.firstFailurePath);
}

int FileOp_DoWork(FileOpData &request, QWidget *owner, const FileOpEnv *env)
{
    const int r = FileOp_DoWork(owner, request.operation, request.flags, request.srcType, &request.src,
                                request.destFolder, request.renameTo, {}, nullptr, &request.counter,
                                &request.error, &request.errorPath, env);
    request.result = quint32(r);
    return r;
}

QList<QByteArray> FileOp_SrcPaths(FileOpSrcType srcType, const FileOpSrcData *src)
{
    QList<QByteArray> paths;
    // Only DataObject sources with items give paths. An empty list leads FileOp_DoWork to report
    // NothingToDo.
    if (srcType != FileOpSrcType::DataObject || !src || !src->items)
        return paths;
    for (const PIDL &item : src->items->items()) {
        const QByteArray path = item.toNativePath();
        // Paths of one byte or less are left out, which excludes the root "/" and empty paths.
        if (path.size() > 1)
            paths.append(path);
    }
    return paths;
}

qsizetype FileOp_MakeSrc(FileOpSrcType srcType, const FileOpSrcData *src, char *buffer, qsizetype size)
{
    const QList<QByteArray> paths = FileOp_SrcPaths(srcType, src);
    if (paths.isEmpty())
        return 0;
    // Sizes a list in which each path ends with a NUL and the list ends with one more NUL. For
    // example, "/a" and "/bc" need 3 + 4 + 1 = 8 bytes.
    qsizetype needed = 1;
    for (const QByteArray &p : paths)
        needed += p.size() + 1;
    // With no buffer, or one too small, nothing is written and the needed size is returned, so the
    // caller can allocate and call again.
    if (!buffer || size < needed)
        return needed;
    char *out = buffer;
    for (const QByteArray &p : paths) {
        std::memcpy(out, p.constData(), size_t(p.size()));
        out += p.size();
        *out++ = '\0';
    }
    *out = '\0';
    return needed;
}

int GetSHFileOperationError()
{
    return t_lastError;
}

QString GetSHFileOperationErrorText(int error)
{
    // The stored text is returned only when asked for the number last recorded on this thread. Any
    // other number is described afresh.
    if (error != 0 && error == t_lastError)
        return t_lastErrorText;
    return fileOpErrorText(error);
}

} // namespace korv
