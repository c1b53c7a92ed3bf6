#pragma once

#include "companion/pidl.h"

#include <QString>

#include <optional>

namespace korv {

// Special folders by number (Csidl). The virtual ones (Desktop, Computer, Network, Trash) always
// exist; the others map to the XDG folders of the user and are given only when the folder exists.
// A number with no folder on this system gives nothing.
[[nodiscard]] std::optional<PIDL> SHGetSpecialFolderLocation(int csidl);
// The path of a special file-system folder; empty for virtual and absent ones.
QString GetSpecialFolderPath(int csidl);
// Whether the item is that special folder (compared as CompareAbs does).
bool IsSpecialFolder(const PIDL &pidl, int csidl);

// An XDG user folder from user-dirs.dirs ("TEMPLATES", "PUBLICSHARE", ...); empty when not set.
QString xdgUserDir(const QString &key);

} // namespace korv
