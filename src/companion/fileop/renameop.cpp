#include "companion/fileop/renameop.h"

#include "companion/fileop/names.h"
#include "companion/fileop/renamemask.h"

#include <QHash>

#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace korv {

namespace {

struct Planned
{
    QByteArray folder;
    QByteArray oldName;
    QByteArray newName;
};

bool sameObject(int dirFd, const QByteArray &a, const QByteArray &b)
{
    struct stat sa, sb;
    return ::fstatat(dirFd, a.constData(), &sa, AT_SYMLINK_NOFOLLOW) == 0
        && ::fstatat(dirFd, b.constData(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

} // namespace

Flow runRename(FileOpJob &job, const QList<QByteArray> &paths, const QString &mask,
               const QString &fromMask, qint32 *counter, const RenameCallback &onRename, void *context)
{
    // All new names are worked out first, in the order of the selection, so the counter numbers
    // the objects in that order whatever happens to each rename afterwards.
    QList<Planned> plan;
    for (const QByteArray &path : paths) {
        const QByteArray name = lastComponent(path);
        const qint32 value = counter ? *counter : -1;
        const QString expanded = ExpandCounter(mask, value);
        QString newText;
        if (!fromMask.isEmpty()) {
            const std::optional<QString> t = ApplyStarForStar(fromMask, expanded, textFromName(name));
            if (!t) {
                ++job.stats.skipped;
                continue;
            }
            newText = *t;
        } else {
            newText = ApplyRenameMask(expanded, textFromName(name));
        }
        if (counter && *counter >= 0)
            ++*counter;
        const QByteArray newName = nameFromText(newText);
        if (!isPlainName(newName)) {
            // A mask can hold '/' or become empty; a rename never moves an object elsewhere.
            if (job.reportError(path, kErrBadName, false) == ErrorChoice::Cancel)
                return Flow::Stop;
            continue;
        }
        if (newName != name)
            plan.append({folderOf(path), name, newName});
    }

    QHash<QByteArray, int> pendingNames; // folder + '/' + old name -> count of pending renames
    for (const Planned &p : std::as_const(plan))
        ++pendingNames[joinPath(p.folder, p.oldName)];

    QHash<QByteArray, int> folderFds;
    std::vector<UniqueFd> openFolders;
    Flow result = Flow::Done;
    QList<Planned> waiting = plan;
    bool progress = true;
    while (!waiting.isEmpty() && progress) {
        progress = false;
        QList<Planned> next;
        for (const Planned &p : std::as_const(waiting)) {
            if (job.cancelled())
                return Flow::Stop;
            const QByteArray oldPath = joinPath(p.folder, p.oldName);
            const QByteArray newPath = joinPath(p.folder, p.newName);
            int fd = folderFds.value(p.folder, -1);
            if (fd < 0) {
                UniqueFd opened(job.io.openAt(AT_FDCWD, p.folder, O_RDONLY | O_DIRECTORY, 0, p.folder));
                if (!opened.valid()) {
                    const ErrorChoice c = job.reportError(oldPath, errno, false);
                    if (c == ErrorChoice::Cancel)
                        return Flow::Stop;
                    result = Flow::Skipped;
                    continue;
                }
                fd = opened.get();
                folderFds.insert(p.folder, fd);
                openFolders.push_back(std::move(opened));
            }
            job.showObject(oldPath, newPath);
            if (renameNoReplace(job.io, fd, p.oldName, fd, p.newName, oldPath) == 0) {
                progress = true;
                --pendingNames[oldPath];
                job.touched(p.folder);
                ++job.stats.files;
                job.addProgress(1);
                if (onRename)
                    onRename(context, p.oldName, p.newName);
                continue;
            }
            const int e = errno;
            if (e == EEXIST
                && textFromName(p.oldName).compare(textFromName(p.newName), Qt::CaseInsensitive) == 0
                && sameObject(fd, p.oldName, p.newName)) {
                // A change of case on a file system that ignores case: the "existing" name is
                // the object itself, so renaming replaces nothing.
                if (job.io.renameAt(fd, p.oldName, fd, p.newName, 0, oldPath) == 0) {
                    progress = true;
                    --pendingNames[oldPath];
                    job.touched(p.folder);
                    ++job.stats.files;
                    job.addProgress(1);
                    if (onRename)
                        onRename(context, p.oldName, p.newName);
                    continue;
                }
            }
            if (e == EEXIST && pendingNames.value(newPath) > 0 && waiting.size() > 1) {
                next.append(p); // held by an object of this batch that has not moved yet
                continue;
            }
            switch (job.reportError(e == EEXIST ? newPath : oldPath, e)) {
            case ErrorChoice::Retry:
                next.append(p);
                progress = true;
                break;
            case ErrorChoice::Skip: result = Flow::Skipped; break;
            case ErrorChoice::Cancel: return Flow::Stop;
            }
        }
        waiting = next;
    }
    // What is still waiting can only be a cycle (a to b while b to a); no rename replaces.
    for (const Planned &p : std::as_const(waiting)) {
        if (job.reportError(joinPath(p.folder, p.newName), EEXIST, false) == ErrorChoice::Cancel)
            return Flow::Stop;
        result = Flow::Skipped;
    }
    return result;
}

} // namespace korv
