#pragma once

#include <QByteArray>

namespace korv {

// Renames without ever replacing what is at the destination: renameat2 with RENAME_NOREPLACE, and
// where the file system lacks it, link-then-unlink for non-folders (link fails on an existing
// name just as atomically). A folder on such a file system is renamed after checking that the
// name is free, the one case with a (tiny) race left. Returns 0 or an errno value; EEXIST when
// the destination exists.
int renameNoReplace(int oldDirFd, const QByteArray &oldName, int newDirFd, const QByteArray &newName);

} // namespace korv
