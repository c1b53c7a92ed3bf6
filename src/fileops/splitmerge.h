#pragma once

#include "companion/fileop/fileopdata.h"
#include "companion/fileop/fileopquestions.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

namespace korv {

class FileOpJob;

// What a split or merge asks its user. The engine calls these on its worker thread; an
// implementation that shows windows hands each question to the UI thread itself.
class SplitMergeQuestions
{
public:
    virtual ~SplitMergeQuestions() = default;

    // 2027: the target exists, overwrite it?
    virtual YesNoAll askOverwrite(const QByteArray &path) = 0;
    // 2030 (split: the source) or 2031 (merge: a segment): delete it now that it is done?
    virtual YesNoAll askDeleteSource(bool merge, const QByteArray &path) = 0;
    // 2025, 2026 or 2028 with Retry and Cancel: true for Retry.
    virtual bool askRetry(int message, const QByteArray &path) = 0;
    // The path prompt: for split, where to write a segment that does not fit; for merge, where the
    // next segment is. False for Cancel (split) or Finish (merge); otherwise `*path` is the new path.
    virtual bool askPath(bool merge, QByteArray *path) = 0;
    // 2024: a file that was to go could not be deleted.
    virtual void cannotDelete(const QByteArray &path) = 0;
    // A failure that ends the run or leaves an object out, with its reason (an errno value or one
    // of the engine's own reasons below).
    virtual void reportError(const QByteArray &path, int error) = 0;
};

// Reasons a split or merge refuses an object that have no errno of their own.
constexpr int kErrNotAFile = -101;        // a folder, link or special file among the sources
constexpr int kErrOwnOutput = -102;       // the run wrote that file itself a moment ago
constexpr int kErrIsSource = -103;        // the target would be one of the files being read
constexpr int kErrBadTargetName = -104;   // the mask leaves no name
constexpr int kErrSourceChanged = -105;   // a source ended early or grew while it was read
constexpr int kErrSegmentMissing = -106;  // Finish with later segments present: the series has a gap
QString splitMergeErrorText(int error);

// One split or merge request.
struct SplitMergeRequest
{
    bool merge = false;
    bool deleteSources = false;
    quint64 segmentSize = 0;     // split only
    QList<QByteArray> sources;   // full paths, as selected
    QByteArray destFolder;       // where the output goes (empty: beside each source)
    QString renameTo = QStringLiteral("*.*");
};

// Cuts files into numbered segments and joins such segments again. Every output file is written
// beside its final name and takes that name only when it is complete, synced when sources are to
// go, and closed without error; sources are removed only after all their output is in place.
class SplitMerge
{
public:
    SplitMerge(FileOpJob &job, SplitMergeQuestions &questions);

    // Nonzero on success (a cancel between files is one); `*error` gets NothingToDo for an empty
    // source list.
    int Run(const SplitMergeRequest &request, FileOpErr *error);

private:
    enum class Outcome { Done, Abandoned, Stop };
    Outcome splitFile(const SplitMergeRequest &r, const QByteArray &source, QByteArray *destFolder);
    Outcome mergeFile(const SplitMergeRequest &r, const QByteArray &base);
    // Whether a file may be written at `path`: not one this run wrote, nor a source being read;
    // an existing file is replaced only with the user's word. False (the file is left out)
    // otherwise; `*replace` tells whether a file will be replaced.
    bool mayWrite(const QByteArray &path, bool *replace, bool *noToAll);
    bool deleteSource(bool merge, const QByteArray &path);
    // Syncs (when sources are to go), names, closes and places a finished output; 0 or an errno
    // value, the output gone again on failure.
    int finishTarget(const struct Loc &dst, class UniqueFd *out, const QByteArray &tmpName, bool replace, bool sync);
    void deleteStaleSegments(const QByteArray &source, const QByteArray &destFolder, const QString &mask, int after);

    FileOpJob &m_job;
    SplitMergeQuestions &m_q;
    QSet<QByteArray> m_written;
    QSet<QByteArray> m_reading;
    YesNoAll m_overwriteAll = YesNoAll::Cancel; // Cancel: nothing remembered
    YesNoAll m_deleteAll = YesNoAll::Cancel;
};

} // namespace korv
