#pragma once

#include <QByteArray>
#include <QString>

namespace korv {

// File names are bytes and need not be UTF-8. Masks and counters work on text, so a name is turned
// into text that keeps every byte: valid UTF-8 decodes as usual, and each byte that is not part of
// a valid sequence becomes the lone surrogate U+DC80..U+DCFF, which nameFromText turns back into
// that very byte. The round trip is exact for every name.
[[nodiscard]] QString textFromName(const QByteArray &name);
[[nodiscard]] QByteArray nameFromText(const QString &text);

// For messages and progress lines only: lossy (controls shown visibly), but never fails.
[[nodiscard]] QString displayPath(const QByteArray &path);

// "dir/name" without doubling the separator; an empty folder gives the name alone.
[[nodiscard]] QByteArray joinPath(const QByteArray &folder, const QByteArray &name);
// The last component and the folder holding it, of a path without trailing slash. "/" and names
// with no folder give an empty folder or name as appropriate.
[[nodiscard]] QByteArray lastComponent(const QByteArray &path);
[[nodiscard]] QByteArray folderOf(const QByteArray &path);

// A name a single directory entry may carry: not empty, not "." or "..", no '/' and no NUL.
[[nodiscard]] bool isPlainName(const QByteArray &name);

} // namespace korv
