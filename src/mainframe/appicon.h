#pragma once

#include <QIcon>

namespace korv {

// The program's icon (two panes side by side), drawn rather than loaded so that the window and the
// notification area always have one.
QIcon AppIcon();

} // namespace korv
