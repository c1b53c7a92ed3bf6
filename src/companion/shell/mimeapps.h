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
