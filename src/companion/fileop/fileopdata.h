#pragma once

#include "companion/pidl.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace korv {

struct SyncJobData;

enum class FileOp : qint32 {
    None = 0,
    Copy = 1,
    Move = 2,
    Rename = 3,
    Delete = 4,
    Split = 5,
    Merge = 6,
    Synchronize = 7,
    Wipe1 = 8,
    Wipe3 = 9,
    QuickFind = 10,
};

enum class FileOpErr : qint32 {
    None = 0,
    NothingToDo = 1,
    FolderOntoItself = 2,
    FolderIntoSubfolder = 3,
    OutOfMemory = 4,
    Silent = 5,             // failed; the user has already been told, or cancelled
    DestinationRefused = 6,
    ShellError = 7,         // text from GetSHFileOperationErrorText
};

enum class FileOpSrcType : qint32 {
    DataObject = 10, // the items of a selection
};

// The shell's operation flags keep their values and meanings.
constexpr quint32 FOF_SILENT = 0x0004;         // no progress window
constexpr quint32 FOF_NOCONFIRMATION = 0x0010; // replace and delete questions are answered Yes to All
constexpr quint32 FOF_ALLOWUNDO = 0x0040;      // delete moves to the Trash
constexpr quint32 FOF_NOCONFIRMMKDIR = 0x0200; // a missing destination folder is created
constexpr quint32 FOF_NOERRORUI = 0x0400;      // errors end the operation without asking
constexpr quint32 FOF_WANTNUKEWARNING = 0x4000; // ask before deleting for good what the Trash refused

// Deleting to the Trash is the default, and an object the Trash cannot take is never deleted for
// good without asking, even under FOF_NOCONFIRMATION.
constexpr quint32 kFileOpDefaultFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR | FOF_WANTNUKEWARNING;

// The selected items an operation works on.
class ID_List
{
public:
    // Keeps the file-system items of `items` in order and returns how many were kept; the other
    // items (virtual folders) cannot be the source of a file operation.
    int Init(const QList<PIDL> &items);
    const QList<PIDL> &items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    QList<PIDL> m_items;
};

// Source of kind 10. `fromPattern`, when set, is the rename's source pattern (folder and
// From mask) and switches on star-for-star matching.
struct FileOpSrcData
{
    const QString *fromPattern = nullptr;
    const ID_List *items = nullptr;
};

// Called for every object a rename renamed, with the names relative to their folder.
using RenameCallback =
    std::function<void(void *context, const QByteArray &oldName, const QByteArray &newName)>;

// One operation request. Paths are the file system's bytes; texts the user typed are QString.
// The record points into itself (the source descriptor at the item list), so it is never copied.
struct FileOpData
{
    FileOpData() { src.items = &items; }
    FileOpData(const FileOpData &) = delete;
    FileOpData &operator=(const FileOpData &) = delete;

    QPointer<QObject> owner;        // the view that started it; only touched on the UI thread
    FileOp operation = FileOp::None;
    quint32 flags = kFileOpDefaultFlags;
    QString verb;
    FileOpErr error = FileOpErr::None;
    QByteArray errorPath;
    QString sourceSpec;
    QByteArray destFolder;
    QString renameTo = QStringLiteral("*.*");
    QByteArray focusAfter;
    FileOpSrcType srcType = FileOpSrcType::DataObject;
    FileOpSrcData src;
    ID_List items;
    qint32 counter = -1;
    quint32 deleteSources = 0;
    quint64 segmentSize = 0;
    quint32 previewValue = 0;
    quint32 result = 0;
    quint32 imageFlag1 = 0;
    quint32 imageFlag2 = 0;
    // Operation 7: the confirmed plan, and afterwards what became of it.
    std::shared_ptr<SyncJobData> sync;
};

} // namespace korv
