#pragma once

#include <QString>

#include <functional>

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

// "File 1 is newer by 2 hour(s) 1.500 seconds" without its lead-in: the parts of a difference
// given in 100-nanosecond units, each starting with a blank.
QString TimeDifferenceText(quint64 units);

} // namespace korv
