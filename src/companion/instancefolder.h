#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace korv::InstanceFolder {

// Where the instances of this user meet: $XDG_RUNTIME_DIR/korvane, or /tmp/korvane-<uid> when
// XDG_RUNTIME_DIR is unset (or not an absolute path, which the XDG rules say to ignore).
[[nodiscard]] QString path();

// Creates `dir` with mode 0700 when it is missing, then accepts it only when it is a real directory
// (not a link) owned by us that no one else may enter. Nothing when it cannot be used; it is never
// repaired, since a folder someone else shaped cannot be trusted.
[[nodiscard]] std::optional<QString> ensurePrivate(const QString &dir);

// ensurePrivate(path()), with the reason logged when it fails.
[[nodiscard]] std::optional<QString> open();

// The effective uid of a connected Unix socket's peer, as the kernel recorded it (SO_PEERCRED).
[[nodiscard]] std::optional<uid_t> peerUid(int fd);
// Whether the peer of `fd` runs as this user.
[[nodiscard]] bool isTrustedPeer(int fd);

} // namespace korv::InstanceFolder

namespace korv::InstanceSocket {

// Outcome of connecting to an instance's socket file.
enum class Connect {
    Connected,   // live, same user; the caller owns the descriptor
    Dead,        // nobody listens (the file was left behind): removed
    Missing,     // no such file
    Busy,        // live but its backlog is full
    Stranger,    // not a socket of ours, or the listener runs as another user
    Failed,
};

// Non-blocking connect to `path`; the descriptor is close-on-exec and non-blocking. A dead socket
// is removed at once, never waited on.
[[nodiscard]] Connect connectTo(const QString &path, int *fd);

// Listens at `path`, replacing a dead socket there. The socket is bound under a temporary name and
// renamed into place once it listens, so nobody can find it in the moment it would refuse
// connections and take it for dead. Returns the descriptor, or -1. `inode` receives the file's
// inode, which removeOwn() needs.
[[nodiscard]] int listenAt(const QString &path, ino_t *inode);

// Removes `path` if it is still the socket file we created (same inode).
void removeOwn(const QString &path, ino_t inode);

// Whether `path` is a socket file owned by this user; `mtime` receives its modification time in
// nanoseconds when it is.
[[nodiscard]] bool isOurSocketFile(const QString &path, qint64 *mtime = nullptr);

} // namespace korv::InstanceSocket
