#pragma once

#include "companion/fileop/csbuf.h"
#include "companion/fileop/textcodec.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <functional>

namespace korv {

// File times in nanoseconds since 1970 (UTC); -1 where unknown. The creation time is read where
// the file system records it, and can never be set on Linux.
struct FileTimes
{
    qint64 created = -1;
    qint64 accessed = -1;
    qint64 modified = -1;
};

// One open file. Devices, FIFOs and sockets are refused on opening for reading (ENODEV), so
// reading can never block on something that is not a file.
class CoreFile
{
public:
    enum Mode {
        ModeRead = 1,
        ModeWrite = 2,     // created when missing, emptied when present
        ModeReadWrite = 3, // an existing file, unchanged
        ModeCreateNew = 4, // write into a new file; fails when the name exists
    };

    CoreFile() = default;
    ~CoreFile() { Close(); }
    CoreFile(const CoreFile &) = delete;
    CoreFile &operator=(const CoreFile &) = delete;

    bool Open(const QByteArray &path, int mode);
    bool Open(const QString &path, int mode);
    // Returns false when a delayed write error shows up on closing.
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Bytes read (0 at the end), or -1.
    qint64 Read(void *buffer, qint64 size);
    // Writes all of it or fails.
    bool Write(const void *buffer, qint64 size);
    // Reads exactly `size` bytes of `source` through `buffer` (which holds at least `size`) and
    // writes them here; fails on an error or when the source ends early.
    bool CopyBinFrom(CoreFile &source, void *buffer, qint64 size);

    qint64 Size() const;
    qint64 Pos() const;
    bool Seek(qint64 pos);
    bool GetTime(FileTimes *times) const;
    bool SetTime(const FileTimes &times);

    // The errno of the last failure.
    int LastError() const { return m_error; }
    int handle() const { return m_fd; }

    static bool GetTime(const QByteArray &path, FileTimes *times);
    static bool SetTime(const QByteArray &path, const FileTimes &times);
    // Removes a file or a link (never what a link points to); folders are refused.
    static bool Delete(const QByteArray &path, int flags = 0);

private:
    bool fail();

    int m_fd = -1;
    int m_error = 0;
};

class CoreIO;

// How a text save ended.
struct TextWriteResult
{
    int error = 0;              // errno value; 0 on success
    bool folderRefused = false; // the folder takes no new file: the file was not touched

    bool ok() const { return error == 0; }
};

class CSFile
{
public:
    static constexpr quint64 kUnknownSize = ~quint64(0);
    // The size of the file at `path` (links followed); kUnknownSize when it cannot be read or is
    // not a file.
    static quint64 GetSize64(const QByteArray &path);
    static quint64 GetSize64(const QString &path);

    // Text services. Errors are errno values; an empty file is kErrorEmpty.
    static constexpr int kErrorEmpty = ENODATA;
    // The largest file read as a text at all.
    static constexpr quint64 kMaxTextFileSize = 4294967295u;

    // The size of a regular file (links followed) that may be read as a text: refused with ENODEV
    // for devices, FIFOs and sockets, EISDIR for folders, and EFBIG above kMaxTextFileSize or when
    // four times its size is more than the memory available. -1 on failure.
    static qint64 GetFileSizeForText(const QByteArray &path, int *error);
    // Whether a text of `size` bytes may be read (the size rule of GetFileSizeForText).
    static bool TextSizeFits(quint64 size);

    // Reads the whole file as a text in the format it is in (`format` out). Fails with the errno,
    // kErrorEmpty for an empty file.
    static bool ReadText(const QByteArray &path, QString *text, TextFormat *format, QChar replacement,
                         int *error);
    // The format of bytes already read and the number of UTF-16 units they decode to; -1 for empty
    // bytes. For callers that read a file once for several purposes.
    static qsizetype GetTextSize(QByteArrayView bytes, TextFormat *format);
    static bool GetText(QByteArrayView bytes, TextFormat format, QChar replacement, QString *text);

    // Saves `text` in `format` without ever truncating or rewriting the old file: the bytes go to
    // a new file in the same folder, which takes the old file's mode, owner, group (where this
    // user may give them), extended attributes and access lists, is synced and then renamed over
    // it. A symbolic link keeps pointing at its target, which is replaced. Other hard links of the
    // old file keep the old text. On any failure the old file is exactly as it was.
    static TextWriteResult WriteText(const QByteArray &path, QStringView text, TextFormat format,
                                     CoreIO *io = nullptr);
    static TextWriteResult WriteText(const QString &path, QStringView text, TextFormat format,
                                     CoreIO *io = nullptr);

    // What a path names once its links are followed; the path itself when it names nothing (yet).
    static QByteArray ResolveLinks(const QByteArray &path);
    // The same file: same device and inode (links followed).
    static bool IsSameFile(const QByteArray &a, const QByteArray &b);
    // The folder holding `path` (links followed) takes no new file, so a save cannot replace it.
    // A read-only mount gives `readOnlyMount` true.
    static bool FolderRefusesNewFile(const QByteArray &path, bool *readOnlyMount = nullptr);
};

// Free bytes for this user on the file system of `path`; 0 when unknown.
quint64 GetFreeBytes(const QByteArray &path);
quint64 GetFreeBytes(const QString &path);
// A name that is taken by something other than a folder (a dangling link counts).
bool FileExists(const QByteArray &path);
bool FileExists(const QString &path);
// A folder, or a link to one.
bool FolderExists(const QByteArray &path);
bool FolderExists(const QString &path);
// Anything at all under that name.
bool FileOrFolderExists(const QByteArray &path);
bool FileOrFolderExists(const QString &path);
// A folder this process may create entries in (a read-only mount is not).
bool IsDirWritable(const QByteArray &path);
bool IsDirWritable(const QString &path);

// What the walk reports of one object.
struct FileFindData
{
    QByteArray name;
    quint32 mode = 0; // st_mode
    qint64 size = 0;
    FileTimes times;
    bool isFolder = false;
    bool isLink = false;
    int error = 0;    // for FEFO_EVENT_UNREADABLE: why
};

// Flags of ForEachFileObject and ForEachFileObjectEx. The walk always goes into every subfolder
// and never follows a symbolic link into a folder.
constexpr quint32 FEFO_REPORT_FOLDERS = 0x00002;  // folders below the start are reported too
constexpr quint32 FEFO_REPORT_ERRORS = 0x00004;   // event 4 for a folder that cannot be read
constexpr quint32 FEFO_ASK_ENTER = 0x00010;       // event 5 before entering a subfolder
constexpr quint32 FEFO_SKIP_SPECIAL = 0x00080;    // devices, FIFOs and sockets are not reported
constexpr quint32 FEFO_SKIP_LINKS = 0x00100;      // symbolic links are not reported
constexpr quint32 FEFO_FOLDERS_AFTER = 0x20000;   // a folder is reported after its contents
// Types come from the directory itself where the file system gives them, so an entry costs no
// stat: only FileFindData::name, mode (the type bits), isFolder and isLink are filled then.
constexpr quint32 FEFO_TYPES_ONLY = 0x40000;

// Events of ForEachFileObjectEx.
constexpr int FEFO_EVENT_FILE = 1;
constexpr int FEFO_EVENT_FOLDER = 2;
constexpr int FEFO_EVENT_UNREADABLE = 4;
constexpr int FEFO_EVENT_ENTER = 5;

// Called for each object: return 0 to end the walk (for FEFO_EVENT_ENTER: to leave that subfolder
// out). `folder` is the full path of the folder holding the object.
using FileObjectCallbackEx =
    std::function<int(int event, const QByteArray &folder, const FileFindData &data, void *context)>;
using FileObjectCallback =
    std::function<int(const QByteArray &folder, const QByteArray &name, void *context)>;

// Walks everything below `folder`; `mask` (empty for all) selects the objects reported by name,
// not the folders entered. Returns false when the callback ended the walk or `folder` cannot be
// read. A folder that is one of its own ancestors (a bind mount of a folder inside itself) is not
// entered again; with FEFO_REPORT_ERRORS it is reported unreadable with ELOOP. Folders are opened
// through `io` when given, so tests can make any of them fail.
bool ForEachFileObjectEx(quint32 flags, const QByteArray &folder, const QString &mask,
                         const FileObjectCallbackEx &callback, void *context, CoreIO *io = nullptr);
bool ForEachFileObject(quint32 flags, const QByteArray &folder, const QString &mask,
                       const FileObjectCallback &callback, void *context);

} // namespace korv
