#pragma once

#include <QString>

namespace korv {

// A file name (or a path, or a message quoting one) as it may be shown: control characters
// become the escapes a programmer would write for them. A newline, tab and carriage return show
// as backslash-n, backslash-t and backslash-r; the other C0 controls, DEL and the C1 controls as
// backslash-x and two hex digits (x1B, x7F, x85); the line and paragraph separators as
// backslash-u2028 and -u2029. Escapes rather than the Unicode control pictures: many fonts have
// no glyphs for those, and a box says nothing. Unchanged text is returned as it is, without a copy.
//
// For display only: the real name is what every file operation, sort, comparison and rename
// editor works with. Without this a name holding a newline is laid out as two lines and shown
// cut after the first ("new..."), and one holding other controls shows less than it is.
[[nodiscard]] QString VisibleName(const QString &name);

} // namespace korv
