/*
 * Creates symbolic links under names chosen by LinkNaming, trying candidates in turn with
 * symlinkat relative to an open handle of the folder. A name that is already taken (EEXIST) moves
 * on to the next candidate; any other error stops the loop at once.
 */
#include "companion/shell/links.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace korv {

namespace {

// With this limit "Link to NAME (1000)" is the last name tried before EEXIST is returned.
constexpr int kMaxLinkAttempts = 1000;

QByteArray candidateName(const QByteArray &name, LinkNaming naming, int n)
{
    // For LinkTo with "a": n = 1 gives "Link to a", n = 2 "Link to a (2)"; ObjectNameFirst uses
    // "a" itself only at n = 1.
    if (naming == LinkNaming::Exact || (naming == LinkNaming::ObjectNameFirst && n == 1))
        return name;
    const QString base = QCoreApplication::translate("korv::FolderView", "Link to %1").arg(QFile::decodeName(name));
    return QFile::encodeName(n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n));
}

} // namespace

QByteArray createLinkIn(const QByteArray &folder, const QByteArray &target, const QByteArray &name, LinkNaming naming,
                        int *error)
{
    *error = 0;
    // The name must be one folder entry, so separators, dot names and embedded NULs are refused
    // before the folder is opened.
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\0')
        || target.isEmpty() || target.contains('\0')) {
        *error = EINVAL;
        return {};
    }
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        *error = errno;
        return {};
    }
    QByteArray created;
    // Exact gets a single try, so a taken name ends in EEXIST.
    const int attempts = naming == LinkNaming::Exact ? 1 : kMaxLinkAttempts;
    for (int n = 1; n <= attempts; ++n) {
        const QByteArray candidate = candidateName(name, naming, n);
        if (::symlinkat(target.constData(), dir, candidate.constData()) == 0) {
            created = candidate;
            break;
        }
        if (errno != EEXIST) {
            *error = errno;
            break;
        }
    }
    // When every candidate was taken the loop leaves error at 0, so EEXIST is set here.
    if (created.isEmpty() && *error == 0)
        *error = EEXIST;
    ::close(dir);
    return created;
}

} // namespace korv
