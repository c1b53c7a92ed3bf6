/*
 * Creates the folder the user typed, making every missing parent on the way. The path is built
 * from the current folder, then checked for NUL, for the root limit and for an existing directory.
 * Components are then made one at a time with mkdir. The result records the outcome, the errno of
 * a failure, and the first folder actually created.
 */
#include "fileops/newfolder.h"

#include "companion/pathutil.h"

#include <QFile>
#include <QList>

#include <algorithm>

#include <cerrno>
#include <sys/stat.h>

namespace korv {

namespace {

bool isDirectory(const QByteArray &path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as a directory.
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

NewFolderResult MakeNewFolder(const QByteArray &current, const QString &typed, const QByteArray &root)
{
    NewFolderResult result;
    if (typed.isEmpty()) {
        result.kind = NewFolderResult::EmptyName;
        return result;
    }
    const QByteArray name = QFile::encodeName(typed);
    // For example, current "/home/u" with "a/b" gives "/home/u/a/b", and current "/" gives "/a/b"
    // with no doubled slash.
    result.path = name.startsWith('/') ? name : QByteArray(current + (current.endsWith('/') ? "" : "/") + name);
    // An embedded NUL would cut the path short in the system calls, so it fails with EINVAL and
    // kind stays Failed.
    if (result.path.contains('\0')) {
        result.error = EINVAL;
        return result;
    }
    if (!root.isEmpty() && !isNativePathUnder(result.path, root)) {
        result.kind = NewFolderResult::OutsideRoot;
        return result;
    }
    // An existing directory is reported before any mkdir is tried.
    if (isDirectory(result.path)) {
        result.kind = NewFolderResult::Exists;
        return result;
    }
    // Made one component at a time, so the outermost new folder is known and a folder that another
    // program makes meanwhile is simply taken as it is.
    const QList<QByteArray> parts = result.path.split('/');
    // The prefix is rebuilt as "/" plus each non-empty part, so empty parts from "//" or a
    // trailing "/" are skipped.
    QByteArray prefix;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray &part = parts.at(i);
        if (part.isEmpty())
            continue;
        prefix += '/' + part;
        // "." and ".." stay in the prefix so later parts resolve through them, but are never made
        // themselves.
        if (part == "." || part == "..")
            continue;
        // A part is last when only empty parts follow, so in "a/b/" the "b" is last.
        const bool last = i == parts.size() - 1
            || std::all_of(parts.cbegin() + i + 1, parts.cend(), [](const QByteArray &p) { return p.isEmpty(); });
        // Mode 0777 is further reduced by the process umask.
        if (::mkdir(prefix.constData(), 0777) == 0) {
            // Only the first successful mkdir sets topmost. For "a/b" with no "a", that is
            // ".../a", not ".../a/b".
            if (result.topmost.isEmpty())
                result.topmost = prefix;
            continue;
        }
        const int e = errno;
        // An intermediate folder that already exists as a directory is used as it is. If the final
        // one appeared meanwhile, the result is Exists.
        if (e == EEXIST && !last && isDirectory(prefix))
            continue;
        if (e == EEXIST && last && isDirectory(prefix)) {
            result.kind = NewFolderResult::Exists;
            return result;
        }
        // Any other error, including EEXIST on a non-directory, ends the loop with kind Failed;
        // folders made earlier in the loop are not removed.
        result.error = e;
        return result;
    }
    result.kind = NewFolderResult::Created;
    return result;
}

} // namespace korv
