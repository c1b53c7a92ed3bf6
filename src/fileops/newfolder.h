#pragma once

#include <QByteArray>
#include <QString>

namespace korv {

// What came of making a folder from the text the user typed.
struct NewFolderResult
{
    enum Kind { Created, EmptyName, Exists, OutsideRoot, Failed };
    Kind kind = Failed;
    // The full path asked for (also when it failed).
    QByteArray path;
    // The outermost folder that was made: the one to select (for "a/b" with no "a" yet, "a").
    QByteArray topmost;
    int error = 0;
};

// Makes the folder `typed` names: relative to `current`, or an absolute path as it stands. The text
// is taken literally ("~" and "$X" are names like any other), missing folders on the way are made,
// and a path that leads out of `root` (when set; resolved, links and ".." included) is refused like
// any other destination outside it.
NewFolderResult MakeNewFolder(const QByteArray &current, const QString &typed, const QByteArray &root);

} // namespace korv
