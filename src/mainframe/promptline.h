#pragma once

#include "companion/shell/shellquote.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korv {

// What the command prompt runs, and how names enter its line.
namespace promptline {

// A line that is nothing but "cd" with at most its argument words: run by a child shell it would
// change nothing, so the prompt moves the active panel instead.
bool IsOnlyCd(const QString &line);

// The folder a line runs in: the panel's folder, or home for a folder without a path (Computer,
// the Trash) or one that is gone.
QString WorkFolder(const QString &panelPath);

// The last component of a path (its name), as raw bytes.
QByteArray LastComponent(const QByteArray &path);

// The names the user asked to insert, each quoted for `family`; names that the shell cannot be
// given on one line are left out and listed in `skipped` (as the user would read them).
QStringList QuotedWords(const QList<QByteArray> &names, ShellFamily family, bool relativeNames, QStringList *skipped);

// The text with `inserts` (already quoted) put in at `position`: each preceded by a space when it
// is not the first or when a letter or digit stands before it; after the last, a space when a
// letter or digit follows. `position` moves behind the last insert.
QString InsertAt(const QString &text, int *position, const QStringList &inserts);

// Ctrl+Backspace: the range [start, caret) that deleting the previous word removes (left over
// what is not a letter or digit, then over letters and digits, then over blanks); empty when there
// is nothing to delete (caret at 0, empty text).
int PreviousWordStart(const QString &text, int caret);

} // namespace promptline

} // namespace korv
