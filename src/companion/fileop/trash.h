#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace korv {

class CoreIO;

// The freedesktop Trash. Objects on the file system of the user's data folder go to the home
// trash ($XDG_DATA_HOME/Trash); others go to the trash at the top of their own mount:
// $topdir/.Trash/$uid when the administrator made $topdir/.Trash a sticky folder (and it is no
// link), otherwise $topdir/.Trash-$uid. Moving to the Trash is always a rename, never a copy, so
// it is as quick and as safe as a rename.

// The home trash folder (not created).
[[nodiscard]] QByteArray homeTrashPath();

// Whether objects under `path` can go to a trash on their own file system: the home trash, or a
// trash at the top of the mount that exists or may be created. Creates nothing.
[[nodiscard]] bool CanRecycle(const QByteArray &path);
[[nodiscard]] bool CanRecycle(const QString &path);

// The .trashinfo text for an object that was at `pathInInfo` (absolute for the home trash,
// relative to the top folder otherwise), percent-encoded byte by byte.
[[nodiscard]] QByteArray trashInfoText(const QByteArray &pathInInfo, const QDateTime &deleted);

// Moves the object `name` of the open folder `dirFd` (whose full path is `folderPath`) to its
// trash. Returns 0 or an errno value (EXDEV or ENOTSUP when no trash can take it). On success
// `*trashName` (when given) is the name it has under the trash's files/ folder and `*trashBase`
// the trash folder itself.
int moveToTrash(CoreIO &io, int dirFd, const QByteArray &folderPath, const QByteArray &name,
                QByteArray *trashBase = nullptr, QByteArray *trashName = nullptr);

} // namespace korv
