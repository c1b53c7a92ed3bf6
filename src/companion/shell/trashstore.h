#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace korv {

// The freedesktop Trash as seen by the Trash folder: where the trash folders are, what each holds
// (files/ with one .trashinfo under info/ per object), restoring and emptying. Moving objects into
// the Trash is the file-operation engine's.
struct TrashDir
{
    QByteArray path;    // the trash folder itself (holding files/ and info/)
    QByteArray topDir;  // the top of its mount for a per-volume trash; empty for the home trash
};

struct TrashEntry
{
    TrashDir trash;
    QByteArray name;           // its name under files/ (and info/<name>.trashinfo)
    QByteArray originalPath;   // absolute, where Restore puts it back
    QDateTime deletionDate;    // local time; invalid when the info file gives none
    bool hasInfo = false;

    QByteArray filesPath() const { return trash.path + "/files/" + name; }
    QByteArray infoPath() const { return trash.path + "/info/" + name + ".trashinfo"; }
};

class TrashStore
{
public:
    // The home trash ($XDG_DATA_HOME/Trash) and every per-volume trash of this user that exists
    // on a mounted volume. The home trash comes first.
    static QList<TrashDir> trashDirs();
    static QByteArray homeTrashPath();

    // Every object in the given trash folders. An object without a usable info file is still
    // listed (it takes space), with no original location, so it can be emptied but not restored.
    static QList<TrashEntry> entries(const QList<TrashDir> &dirs);

    // Parses a .trashinfo text; nothing when it is not one or its path is unusable. A relative path
    // is taken against `topDir`; for a per-volume trash the result must lie on that volume, so a
    // planted info file cannot send a restored object anywhere else.
    static std::optional<TrashEntry> parseInfo(const QByteArray &text, const TrashDir &trash, const QByteArray &name);

    // The entry that the Trash folder's item id names; nothing unless the id is files/<name> of a
    // trash folder of this user that exists now.
    static std::optional<TrashEntry> entryForId(const QByteArray &id);
    static QByteArray idOf(const TrashEntry &entry) { return entry.filesPath(); }

    // Puts the object back where it came from, creating missing folders on the way. Never replaces
    // an existing object. Returns 0 or an errno value (EEXIST when something is there already,
    // EXDEV when the place is on another volume, ENOENT for an entry without an original path).
    static int restore(const TrashEntry &entry);
    // Deletes the object and its info file for good (links are removed, never followed).
    static int erase(const TrashEntry &entry);
    // Empties the given trash folders; returns the first error met (0 for none) after trying all.
    static int empty(const QList<TrashDir> &dirs);
};

// Removes a file, link or whole folder tree without following symbolic links. 0 or an errno.
int removeTree(int dirFd, const QByteArray &name);

} // namespace korv
