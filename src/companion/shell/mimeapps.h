#pragma once

#include "companion/shell/desktopentry.h"

#include <QList>
#include <QString>

namespace korv {

// The applications that open a MIME type, from the freedesktop associations: the defaults and
// added associations of every mimeapps.list, then the applications' own MimeType lists (through
// mimeinfo.cache or the entries themselves), less the removed associations; the types a type is
// a kind of (text/x-csrc is a text/plain) come after it. The default application comes first.
QList<DesktopEntry> applicationsFor(const QString &mimeType);

// The desktop entry of a desktop-file id, searched in the applications folders.
std::optional<DesktopEntry> findApplication(const QString &id);

// The folders searched, most important first ($XDG_DATA_HOME/applications, then the data dirs).
QStringList applicationFolders();

} // namespace korv

namespace korv {

// Korvane's own place in the desktop's folder handling, in the user's files only: whether it is
// the default application for folders (inode/directory in $XDG_CONFIG_HOME/mimeapps.list) and
// whether an "Open with Korvane" entry for folders exists in the user's applications folder.
struct FolderRegistration
{
    bool opensFolders = false;
    bool openWith = false;
    bool operator==(const FolderRegistration &) const = default;
};

FolderRegistration IsRegisteredFolderCtxMenuCommands();
// Makes Korvane the default for folders (remembering the default it replaces, which comes back when
// the choice is withdrawn) and adds or removes the "Open with" entry. `program` is the command the
// entries run. Returns false with `why` when a file could not be written.
bool RegisterFolderCtxMenuCommands(const FolderRegistration &wanted, const QString &program, QString *why = nullptr);

// The desktop-file ids involved.
inline constexpr char kKorvaneDesktopId[] = "korvane.desktop";
inline constexpr char kOpenWithDesktopId[] = "korvane-open-folder.desktop";

} // namespace korv
