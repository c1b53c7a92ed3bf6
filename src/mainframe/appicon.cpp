#include "mainframe/appicon.h"

namespace korv {

QIcon AppIcon()
{
    // The same picture the desktop shows for the installed program (share/icons/hicolor), so the
    // menu entry, the window and the tray icon agree.
    static const QIcon icon(QStringLiteral(":/korvane/icons/korvane.svg"));
    return icon;
}

} // namespace korv
