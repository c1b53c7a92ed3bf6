/*
 * Sets up and checks the per-user instance folder and the Unix-domain socket files inside it.
 * InstanceFolder picks the folder, creates it with mode 0700 and refuses it unless it is a real
 * directory of this user that is closed to others; it also reads socket peers' uids through
 * SO_PEERCRED. InstanceSocket checks a socket file's type and owner before connecting, sorts
 * connect failures into kinds, removes a dead socket only while it is still the same file, and
 * sets up a listener by binding a temporary name and renaming it into place.
 */
#include "companion/instancefolder.h"

#include "companion/log.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korv::InstanceFolder {

QString path()
{
    const QString base = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    // Only an absolute XDG_RUNTIME_DIR is used; otherwise the folder is /tmp/korvane- followed by
    // the effective uid, e.g. /tmp/korvane-1000.
    if (!base.isEmpty() && QDir::isAbsolutePath(base))
        return base + QStringLiteral("/korvane");
    return QStringLiteral("/tmp/korvane-") + QString::number(::geteuid());
}

std::optional<QString> ensurePrivate(const QString &dir)
{
    const QByteArray native = QFile::encodeName(dir);
    // A folder that already exists is accepted here only to be checked below like a new one.
    if (::mkdir(native.constData(), 0700) == 0) {
        // A restrictive umask may have taken our own bits away; a looser one cannot add any.
        ::chmod(native.constData(), 0700);
    } else if (errno != EEXIST) {
        qCWarning(lcCompanion, "instance folder %s cannot be created: %s", native.constData(), std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    // lstat rather than stat, so a symlink is refused as not a directory instead of being
    // followed.
    if (::lstat(native.constData(), &st) != 0) {
        qCWarning(lcCompanion, "instance folder %s: %s", native.constData(), std::strerror(errno));
        return std::nullopt;
    }
    const char *problem = nullptr;
    if (!S_ISDIR(st.st_mode))
        problem = "not a directory";
    else if (st.st_uid != ::geteuid())
        problem = "owned by another user";
    else if (st.st_mode & 077)
        problem = "open to other users";
    if (problem) {
        qCWarning(lcCompanion, "instance folder %s refused: %s", native.constData(), problem);
        return std::nullopt;
    }
    return dir;
}

std::optional<QString> open()
{
    return ensurePrivate(path());
}

std::optional<uid_t> peerUid(int fd)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    // The kernel records the peer's credentials at connect time; a failed or short answer means
    // the peer is not trusted.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

bool isTrustedPeer(int fd)
{
    const std::optional<uid_t> uid = peerUid(fd);
    return uid && *uid == ::geteuid();
}

} // namespace korv::InstanceFolder

namespace korv::InstanceSocket {

namespace {

bool toAddress(const QByteArray &native, sockaddr_un *addr)
{
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    // The path must leave room for the terminating NUL that memset put in sun_path, and an empty
    // path is refused.
    if (native.isEmpty() || size_t(native.size()) >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, native.constData(), size_t(native.size()));
    return true;
}

// Unlinks `native` only while it is still the file we found dead; a new instance may have put its
// own socket there in the meantime.
void removeIfSame(const QByteArray &native, const struct stat &seen)
{
    struct stat now {};
    // Same device and inode means the file is still the one found dead.
    if (::lstat(native.constData(), &now) == 0 && now.st_dev == seen.st_dev && now.st_ino == seen.st_ino) {
        qCDebug(lcCompanion, "removing dead instance socket %s", native.constData());
        ::unlink(native.constData());
    }
}

} // namespace

bool isOurSocketFile(const QString &path, qint64 *mtime)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // Anything that is not a socket, or is owned by another uid, is not ours.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if (mtime)
        *mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

Connect connectTo(const QString &path, int *fd)
{
    *fd = -1;
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr;
    if (!toAddress(native, &addr))
        return Connect::Failed;
    struct stat st {};
    // lstat comes first so a path that is not our own socket is never connected to.
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT ? Connect::Missing : Connect::Failed;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return Connect::Stranger;

    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return Connect::Failed;
    if (::connect(s, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        const int err = errno;
        ::close(s);
        switch (err) {
        // Refused means a socket file with no listener, so it is stale and removed.
        case ECONNREFUSED:
            removeIfSame(native, st);
            return Connect::Dead;
        case ENOENT:
            return Connect::Missing;
        // On a non-blocking Unix socket EAGAIN means the listener's backlog is full; the listener
        // is still alive.
        case EAGAIN:
            return Connect::Busy;
        default:
            return Connect::Failed;
        }
    }
    // The file's owner was checked above; the serving process is checked here.
    if (!InstanceFolder::isTrustedPeer(s)) {
        qCWarning(lcCompanion, "instance socket %s is served by another user; ignored", native.constData());
        ::close(s);
        return Connect::Stranger;
    }
    *fd = s;
    return Connect::Connected;
}

int listenAt(const QString &path, ino_t *inode)
{
    const QByteArray native = QFile::encodeName(path);
    int existing = -1;
    // A live or foreign socket is never replaced; Dead, Missing and Failed go on to bind.
    switch (connectTo(path, &existing)) {
    case Connect::Connected:
        ::close(existing);
        [[fallthrough]];
    case Connect::Busy:
        qCWarning(lcCompanion, "instance socket %s is in use by a live instance", native.constData());
        return -1;
    case Connect::Stranger:
        qCWarning(lcCompanion, "instance socket %s is not ours; not replaced", native.constData());
        return -1;
    case Connect::Dead:
    case Connect::Missing:
    case Connect::Failed:
        break;
    }

    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // Example: for .../korvane/42 the temporary name is .../korvane/.42~ followed by a random hex
    // number.
    const QString temp = path.left(slash + 1) + QLatin1Char('.') + path.mid(slash + 1) + QLatin1Char('~')
        + QString::number(QRandomGenerator::global()->generate(), 16);
    const QByteArray nativeTemp = QFile::encodeName(temp);
    sockaddr_un addr;
    // Both names must fit, the final one because rename gives the socket that name; the address is
    // then set back to the temporary name.
    if (!toAddress(nativeTemp, &addr) || !toAddress(native, &addr)) {
        qCWarning(lcCompanion, "instance socket path %s is too long", native.constData());
        return -1;
    }
    toAddress(nativeTemp, &addr);

    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return -1;
    struct stat st {};
    const bool bound = ::bind(s, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    // rename replaces any dead socket at the final path in one step, so that path never names a
    // half-ready socket; the inode read beforehand stays the same across the rename.
    const bool ok = bound && ::listen(s, SOMAXCONN) == 0 && ::lstat(nativeTemp.constData(), &st) == 0
        && ::rename(nativeTemp.constData(), native.constData()) == 0;
    if (!ok) {
        qCWarning(lcCompanion, "cannot listen at %s: %s", native.constData(), std::strerror(errno));
        // The temporary name is unlinked only when bind created it.
        if (bound)
            ::unlink(nativeTemp.constData());
        ::close(s);
        return -1;
    }
    *inode = st.st_ino;
    return s;
}

void removeOwn(const QString &path, ino_t inode)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Only the inode is compared; a newer instance's socket at the same path has another inode and
    // is kept.
    if (::lstat(native.constData(), &st) == 0 && st.st_ino == inode)
        ::unlink(native.constData());
}

} // namespace korv::InstanceSocket
