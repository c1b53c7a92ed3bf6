#pragma once

#include "companion/fileenum.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>

namespace korv {

class ContentsComparer;
class CoreIO;
class Progress;

// What makes an object of one side worth selecting, compared with its namesake on the other side.
struct CompareCriteria
{
    bool unique = false;
    bool newer = false;
    bool sameTime = false;
    bool older = false;
    bool larger = false;
    bool sameSize = false;
    bool smaller = false;
};

struct CompareOptions
{
    bool includeSubfolders = true;
    FileTimeCompare time;
    // Every differing object below a folder is reported (the folder's own verdict then comes from
    // all of them), instead of stopping at the first one. The panels need only the verdict; a
    // listing of all differences needs the rest.
    bool reportAll = false;
    // Files are told apart by their contents instead: a pair differs when the sizes differ or, for
    // equal sizes, the bytes do (for links: the targets). For checking whole trees; the criteria
    // other than unique are then only asked whether any is on.
    bool contents = false;
    // The I/O layer folders and compared files are opened through (tests make some fail); null:
    // the default.
    CoreIO *io = nullptr;
};

// One difference found below the top level when `reportAll` is on: the path relative to the side's
// folder.
using CompareReport = std::function<void(const QByteArray &relativePath, const FileEnumEntry &entry)>;

// The comparison of two folders, side by side. Each folder is read once for the whole comparison,
// however many sides walk through it, and looked up by exact name.
class FolderCompare
{
public:
    FolderCompare(CompareOptions options, Progress *progress = nullptr);
    ~FolderCompare();

    // The objects of `thisFolder` that meet `criteria` against `otherFolder`, in the folder's order.
    // Folders with subfolders included meet them when something inside does.
    QList<QByteArray> Walk(const QByteArray &thisFolder, const QByteArray &otherFolder,
                           const CompareCriteria &criteria, const CompareReport &report = {});

    bool Cancelled() const { return m_cancelled; }
    // Folders that could not be read (each once), with the reason.
    const QList<QPair<QByteArray, int>> &Unreadable() const { return m_unreadable; }

private:
    struct FolderPair;

    // Whether the entry `e` of the pair's own folder meets the criteria; recurses into folders.
    bool meets(const FileEnumEntry &e, FolderPair &pair, const FileEnum &other, const CompareCriteria &criteria,
               const QByteArray &relative, const CompareReport &report);
    bool sameContents(FolderPair &pair, const FileEnumEntry &e);
    bool walkBelow(const QByteArray &thisFolder, const QByteArray &otherFolder, const CompareCriteria &criteria,
                   const QByteArray &relative, const CompareReport &report);
    const FileEnum &read(const QByteArray &folder);
    bool pollCancel();

    CompareOptions m_options;
    Progress *m_progress;
    bool m_cancelled = false;
    QHash<QByteArray, std::shared_ptr<FileEnum>> m_read;
    std::unique_ptr<ContentsComparer> m_contents;
    QList<QPair<QByteArray, int>> m_unreadable;
};

// Whether a file of this side meets the criteria against the other side's file.
bool FileMeetsCriteria(const FileEnumEntry &mine, const FileEnumEntry &theirs, const CompareCriteria &criteria,
                       const FileTimeCompare &time);

} // namespace korv
