#pragma once

#include <QString>

namespace korv {

// A file name (or a path, or a message quoting one) as it may be shown: control characters
// become visible. C0 controls take their Unicode control pictures ("a\nb" shows as "a␊b"), DEL
// shows as "␡"; C1 controls and the line and paragraph separators, which have no picture, show
// as escapes ("\x85", "\u2028"). Unchanged text is returned as it is, without a copy.
//
// For display only: the real name is what every file operation, sort, comparison and rename
// editor works with. Without this a name holding a newline is laid out as two lines and shown
// cut after the first ("new..."), and one holding other controls shows less than it is.
[[nodiscard]] QString VisibleName(const QString &name);

} // namespace korv
