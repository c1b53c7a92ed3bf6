#pragma once

#include "mainframe/resizingdialog.h"
#include "fileops/splitmerge.h"

#include <QPointer>

class QLineEdit;

namespace korv {

struct FileOpEnv;
struct FileOpData;

// The path prompt of a split (a segment that does not fit: where else to write it) or of a merge
// (a segment that is not where it was looked for: where it is, or Finish).
class DlgSplitMergePath : public CResizingDialog
{
    Q_OBJECT

public:
    DlgSplitMergePath(FrameOpts &frame, bool merge, const QString &path, QWidget *parent = nullptr);

    QString Path() const;

private:
    void browse();

    bool m_merge;
    QLineEdit *m_path = nullptr;
};

// Asks with windows on the UI thread, over `owner` (the progress window when there is one).
class UiSplitMergeQuestions : public SplitMergeQuestions
{
public:
    UiSplitMergeQuestions(QWidget *owner, FrameOpts *frame);

    YesNoAll askOverwrite(const QByteArray &path) override;
    YesNoAll askDeleteSource(bool merge, const QByteArray &path) override;
    bool askRetry(int message, const QByteArray &path) override;
    bool askPath(bool merge, QByteArray *path) override;
    void cannotDelete(const QByteArray &path) override;
    void reportError(const QByteArray &path, int error) override;

private:
    QWidget *owner() const;

    QPointer<QWidget> m_owner;
    FrameOpts *m_frame;
};

// Carries out a split or merge request (operations 5 and 6) on the calling thread: the source list
// from the request, a progress window over `owner`, questions from `questions` (null: windows over
// `owner`). Sets the request's result and error code and returns the result.
int SplitMerge_DoWork(FileOpData &request, QWidget *owner, FrameOpts *frame, SplitMergeQuestions *questions,
                      const FileOpEnv *env);

} // namespace korv
