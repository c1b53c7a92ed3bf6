#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace korv {

class CoreIO;
class Progress;

// How a comparison of two files meets its surroundings. All of it is optional.
struct FileDiffEnv
{
    // Receives each piece of the report as it is written.
    std::function<void(const QString &piece)> append;
    // Shown once, for the first failed read (an errno value).
    std::function<void(int error)> showError;
    // Lets pending window messages through between chunks.
    std::function<void()> processEvents;
    // Its cancel flag ends the comparison; it is given the title, the lines and the range.
    Progress *progress = nullptr;
    // The I/O layer the contents are read through (tests make reads fail).
    CoreIO *io = nullptr;
};

enum class FileDiffOutcome { NoDifference, Different, Aborted, Error };

// The size of the chunks the contents are compared in.
constexpr qint64 kFileDiffChunk = 262144;

// Writes the report on two files: which was modified later and by how much, which is larger,
// and where the contents first differ. The outcome is that of the contents.
FileDiffOutcome FindFileDifferences(const QString &file1, const QString &file2, FileDiffEnv &env);

// The contents alone, without a report: whether two regular files of the same size hold the same
// bytes (false also when either cannot be read). For comparing whole trees.
bool SameFileContents(const QByteArray &path1, const QByteArray &path2, qint64 size, CoreIO *io = nullptr);

// Compares the contents of many pairs of files in turn, as a tree comparison does: files are
// opened relative to their open folders, and the buffers serve one pair after the other instead of
// being allocated for each.
class ContentsComparer
{
public:
    // A file by its name in an open folder (or AT_FDCWD and a path); `path` names it to the I/O
    // layer.
    struct FileRef
    {
        int dirFd;
        QByteArray name;
        QByteArray path;
    };

    explicit ContentsComparer(CoreIO *io = nullptr);
    ~ContentsComparer();
    ContentsComparer(const ContentsComparer &) = delete;
    ContentsComparer &operator=(const ContentsComparer &) = delete;

    // Whether two files a listing found to be regular files of `size` bytes hold the same bytes;
    // links are not followed, and a file that cannot be opened or read in full makes the pair
    // differ.
    bool Same(const FileRef &file1, const FileRef &file2, qint64 size);

private:
    static int open(CoreIO &io, const FileRef &file);

    CoreIO *m_io;
    std::unique_ptr<char[]> m_buffer1, m_buffer2;
    size_t m_capacity = 0;
};

// "File 1 is newer by 2 hour(s) 1.500 seconds" without its lead-in: the parts of a difference
// given in 100-nanosecond units, each starting with a blank.
QString TimeDifferenceText(quint64 units);

} // namespace korv
