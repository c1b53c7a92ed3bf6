#pragma once

#include "companion/fileop/job.h"

#include <sys/stat.h>

namespace korv {

// Writing a file so that its name never shows anything but a complete file: copy, split and merge
// all write through these. The data goes into an unnamed file (or one under a hidden temporary
// name) in the destination folder; the name is given only once data, mode and times are in and
// the file closed without error, so a full disk, a failed read or a cancel leaves nothing behind
// under a real name, and a file being replaced stays as it was until its replacement is whole.

// Opens the file the data is written into: unnamed where the file system allows and nothing is
// replaced, otherwise under a hidden temporary name (`*tmpName`). Returns 0 or an errno value.
int createTarget(FileOpJob &job, const Loc &dst, bool replace, UniqueFd *out, QByteArray *tmpName);

// A run of bytes to copy between two open files; the offsets on either side are independent
// (a segment is read from the middle of its file and written from the start of its own).
struct Span
{
    int in = -1;
    qint64 inOffset = 0;
    int out = -1;
    qint64 outOffset = 0;
    qint64 length = -1; // -1: up to the end of `in`
    dev_t srcDev = 0;
    dev_t dstDev = 0;
    bool sourceEmpty = false; // the source has no bytes at all (a kernel copy of 0 is then no failure)
    QByteArray srcPath;
    QByteArray dstPath;
};

// Copies the span with kernel copies where the file systems allow, otherwise through the job's
// buffer, polling Cancel (ECANCELED) and advancing the progress. Returns 0 or an errno value, with
// the side that failed in `*failedPath`; `*copied` says how much arrived, so a source that ended
// early is told apart from one that did not.
int copySpan(FileOpJob &job, const Span &span, QByteArray *failedPath, qint64 *copied = nullptr);

// Extended attributes, mode and times of `st` onto the finished target `out`; `in` is the open
// source the attributes are read from (-1: mode and times only).
int setTargetAttributes(FileOpJob &job, int in, int out, const struct stat &st, const QByteArray &path);

// Closes the target; a delayed write error (network file systems, a full disk) shows up only here
// and makes the file as incomplete as a failed write. Returns 0 or an errno value.
int closeTarget(CoreIO &io, UniqueFd *out, const QByteArray &path);

// Gives the finished hidden file `tmpName` the name of `dst`: in place of an existing file when
// `replace`, otherwise failing with EEXIST rather than replace anything. Returns 0 or an errno value.
int placeTarget(CoreIO &io, const Loc &dst, const QByteArray &tmpName, bool replace);

} // namespace korv
