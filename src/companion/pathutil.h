#pragma once

#include <QByteArray>
#include <QString>

namespace korv {

// Physical resolution of an absolute path, the way the kernel would walk it: components are taken
// one by one, every symbolic link met on the way is replaced by its target (relative targets
// against the folder holding the link, absolute ones from "/"), and ".." steps to the parent of
// what has been resolved so far, never to the parent of the literal text. A component that does
// not exist yet ends the lookups: it and whatever follows are appended as written (".." still
// popping), so a destination that is about to be created can be checked before it exists.
//
// The result has no "." or ".." components, no doubled or trailing slashes. An empty result means
// refused: an empty or relative path, an embedded NUL, a link that cannot be read or more links
// than the kernel itself would follow.
[[nodiscard]] QString resolvePhysical(const QString &path);
// The same on the file system's own bytes, for names that are not valid UTF-8.
[[nodiscard]] QByteArray resolvePhysicalNative(const QByteArray &path);

// True when `path` is `root` itself or lies below it once both are resolved physically, compared
// component by component ("/a/bc" is not under "/a/b"). False when either is refused by
// resolvePhysical, so a relative path is never under anything.
[[nodiscard]] bool isPathUnder(const QString &path, const QString &root);
[[nodiscard]] bool isNativePathUnder(const QByteArray &path, const QByteArray &root);

// An existing directory (links followed) that this process may search.
[[nodiscard]] bool isSearchableDirectory(const QString &path);

} // namespace korv
