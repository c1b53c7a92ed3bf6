#pragma once

#include "companion/shell/shellitem.h"

#include <QByteArray>
#include <QSet>

namespace korv {

// Names a folder's ".hidden" file lists (one per line), hidden in that folder only. Read bounded:
// a huge or unreadable file hides nothing beyond what was read.
QSet<QByteArray> readHiddenList(int dirFd);

// The record of the entry `name` of the open folder `dirFd`, from statx without following a final
// symbolic link (a link's target decides only whether it counts as a folder). `typeHint` is the
// directory entry's d_type, used when the entry cannot be examined. Nothing when the entry has
// gone meanwhile.
[[nodiscard]] std::optional<ShellItem> makeFileItem(int dirFd, const QByteArray &name,
                                                    const QSet<QByteArray> &hiddenNames, unsigned char typeHint = 0);

// The record of a folder known from its directory entry alone (d_type says folder): its name,
// hidden state and folder attributes, no times nor owner. What a folder tree needs, for no
// system call per entry.
[[nodiscard]] std::optional<ShellItem> makeFolderEntryItem(const QByteArray &name, const QSet<QByteArray> &hiddenNames);

// The same for a path, opening its folder: used for single items (notices, rename, Properties).
[[nodiscard]] std::optional<ShellItem> makeFileItemAt(const QByteArray &folderPath, const QByteArray &name);

// Attributes of a file-system item from its mode.
quint32 fileAttributes(quint32 mode, bool linkToFolder, bool hidden, bool writable);

// Whether this process may write the object, by its owner, group and mode (as the kernel decides,
// short of access control lists).
bool modeAllowsWrite(quint32 mode, quint32 uid, quint32 gid);

} // namespace korv
