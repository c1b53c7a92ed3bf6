#pragma once

#include "companion/fileenum.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace korv {

class Progress;

// What a synchronization may do, as the user chose it.
struct SyncOptions
{
    bool createFiles = true;
    bool createFolders = true;
    bool updateFiles = true;
    bool updateFolders = true;
    bool deleteOrphanFiles = true;
    bool deleteOrphanFolders = true;
    bool updateEqualTimeSizeDiffers = false;
    bool restoreOlder = false;
    bool deleteUnselectedOrphans = false;
    FileTimeCompare time;
    QString includeFiles;   // empty: all
    QString excludeFiles;   // empty: none
    QString includeFolders; // empty: all
    QString excludeFolders; // empty: none
    // The names selected in the source folder; only they take part at the top level, and none
    // selected means nothing takes part.
    QList<QByteArray> selection;
};

enum class SyncAction : quint8 {
    CreateFile,   // missing in the destination (files, links and the like)
    CreateFolder, // missing in the destination; its contents follow as items of their own
    UpdateFile,   // the source is newer
    UpdateSize,   // the same time, another size
    RestoreOlder, // the destination is newer and is replaced by the older source
    DeleteFile,   // an orphan
    DeleteFolder, // an orphan folder with all it holds
    Conflict,     // a folder against a file: shown, never acted on
    Rewrite,      // a picture made over in its own place (source and destination are one)
};

// One planned step. `source` and `target` are the objects as the plan saw them (kind Other and
// an empty name where there is none).
struct SyncItem
{
    SyncAction action;
    QByteArray relativePath; // from the source and destination folders
    FileEnumEntry source;
    FileEnumEntry target;
    bool checked = true;

    bool destructive() const
    {
        return action == SyncAction::Rewrite || action == SyncAction::UpdateFile || action == SyncAction::UpdateSize || action == SyncAction::RestoreOlder
            || action == SyncAction::DeleteFile || action == SyncAction::DeleteFolder;
    }
};

struct SyncPlan
{
    QList<SyncItem> items;
    QList<QPair<QByteArray, int>> unreadable; // folders, errno
    bool cancelled = false;
};

// Plans the synchronization of `destination` with `source` from one walk of both trees, before
// anything is written. Links are objects of their own and never followed; a destination that
// lies inside the source (or the other way round) is left out of the walk.
SyncPlan PlanSync(const QByteArray &source, const QByteArray &destination, const SyncOptions &options,
                  Progress *progress = nullptr);

} // namespace korv
