#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWidget;

namespace korv {

// Network locations are connected and disconnected through `gio mount` (GVfs), where it is present.
bool GioAvailable();

// A typed network location, when it is one that can be connected: a network scheme (smb, sftp,
// ftp, ftps, dav, davs, afp, nfs) and a host. A password written into the location is refused: it
// would end up on a command line that every user can read; `gio` asks for it instead.
std::optional<QUrl> NetworkLocation(const QString &typed, QString *why = nullptr);

// The network location a folder under the GVfs mount folder stands for
// (".../gvfs/smb-share:server=nas,share=media/films" -> "smb://nas/media/films"), or an empty text.
QString GvfsPathToLocation(const QString &path);

// The network locations in the output of `gio mount -l`.
QStringList ParseGioMountList(const QString &output);

// Map Network Drive: asks for a location (proposing the active folder's when it is a network folder)
// and connects it.
void MapNetworkDrive(QWidget *owner, const QString &activeFolder);
// Disconnect Network Drive: offers the connected network locations and disconnects the one chosen.
void DisconnectNetworkDrive(QWidget *owner);

} // namespace korv
