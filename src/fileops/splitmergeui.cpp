/*
 * Shows the split and merge questions as windows and runs a request with them. DlgSplitMergePath
 * is the path prompt. UiSplitMergeQuestions passes each question to onUiThread, which shows a
 * message box or dialog over the owner. SplitMerge_DoWork turns a FileOpData into a
 * SplitMergeRequest, creates progress and questions when the caller gives none, runs the engine,
 * and then writes the result and error back into the request.
 */
#include "fileops/splitmergeui.h"

#include "companion/fileop/fileop.h"
#include "companion/fileop/job.h"
#include "companion/fileop/names.h"
#include "companion/fileop/uiquestions.h"
#include "companion/msgbox.h"
#include "companion/progress.h"
#include "companion/strings.h"
#include "companion/yesnoall.h"
#include "fileops/fileops.h"
#include "settings/frameopts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace korv {

// For a merge, Cancel is relabelled Finish; askPath turns either into false, which for a merge
// ends the series there.
DlgSplitMergePath::DlgSplitMergePath(FrameOpts &frame, bool merge, const QString &path, QWidget *parent)
    : CResizingDialog(frame, FrameOpts::DlgSplitMergePath, parent)
    , m_merge(merge)
{
    setObjectName(QStringLiteral("DlgSplitMergePath"));
    setWindowTitle(merge ? tr("Merging...") : tr("Splitting..."));
    setWindowIcon(QIcon::fromTheme(merge ? QStringLiteral("insert-object") : QStringLiteral("edit-cut")));
    auto *first = new QLabel(ResStr(merge ? 2021 : 2019), this);
    first->setObjectName(QStringLiteral("line1"));
    m_path = new QLineEdit(path, this);
    m_path->setObjectName(QStringLiteral("path"));
    auto *browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->setObjectName(QStringLiteral("browse"));
    // With autoDefault off, Enter in the path box triggers OK and not the browse button.
    browseButton->setAutoDefault(false);
    connect(browseButton, &QPushButton::clicked, this, &DlgSplitMergePath::browse);
    auto *second = new QLabel(ResStr(merge ? 2022 : 2020), this);
    second->setObjectName(QStringLiteral("line2"));
    second->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    QPushButton *cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancel"));
    if (merge)
        cancel->setText(tr("&Finish"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(m_path, 1);
    row->addWidget(browseButton);
    auto *top = new QVBoxLayout(this);
    top->addWidget(first);
    top->addLayout(row);
    top->addWidget(second);
    top->addStretch(1);
    top->addWidget(buttons);
    setMinimumWidth(480);
}

QString DlgSplitMergePath::Path() const
{
    return m_path->text();
}

void DlgSplitMergePath::browse()
{
    // The typed text is first made absolute against the process's current folder and shown that
    // way, so the file dialog opens at it.
    const QString full = QDir::cleanPath(QDir::current().absoluteFilePath(m_path->text()));
    m_path->setText(full);
    // A merge picks an existing file; a split picks a save name with DontConfirmOverwrite, because
    // mayWrite asks about overwriting afterwards.
    const QString chosen = m_merge ? QFileDialog::getOpenFileName(this, windowTitle(), full)
                                   : QFileDialog::getSaveFileName(this, windowTitle(), full, QString(), nullptr,
                                                                  QFileDialog::DontConfirmOverwrite);
    // An empty choice keeps the cleaned path.
    if (!chosen.isEmpty())
        m_path->setText(chosen);
}

UiSplitMergeQuestions::UiSplitMergeQuestions(QWidget *owner, FrameOpts *frame)
    : m_owner(owner)
    , m_frame(frame)
{
}

// m_owner is a QPointer, so a destroyed owner gives null instead of a dangling pointer.
QWidget *UiSplitMergeQuestions::owner() const
{
    return m_owner.data();
}

YesNoAll UiSplitMergeQuestions::askOverwrite(const QByteArray &path)
{
    return onUiThread([&] { return DoDlgYesNoAll(owner(), formatMsg(ResStr(2027), {displayPath(path)})); });
}

YesNoAll UiSplitMergeQuestions::askDeleteSource(bool merge, const QByteArray &path)
{
    return onUiThread([&] {
        return DoDlgYesNoAll(owner(), formatMsg(ResStr(merge ? 2031 : 2030), {displayPath(path)}));
    });
}

bool UiSplitMergeQuestions::askRetry(int message, const QByteArray &path)
{
    return onUiThread([&] {
        return MsgFmt(owner(), message, MB_RETRYCANCEL | MB_ICONWARNING, displayPath(path)) == IDRETRY;
    });
}

bool UiSplitMergeQuestions::askPath(bool merge, QByteArray *path)
{
    const bool ok = onUiThread([&] {
        // Without FrameOpts no dialog can be built, and the answer is false, the same as Cancel or
        // Finish.
        if (!m_frame)
            return false;
        DlgSplitMergePath dlg(*m_frame, merge, QFile::decodeName(*path), owner());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        *path = QFile::encodeName(dlg.Path());
        return true;
    });
    // An accepted dialog with an empty path also counts as false.
    return ok && !path->isEmpty();
}

void UiSplitMergeQuestions::cannotDelete(const QByteArray &path)
{
    onUiThread([&] { return MsgFmt(owner(), 2024, MB_OK | MB_ICONWARNING, displayPath(path)); });
}

void UiSplitMergeQuestions::reportError(const QByteArray &path, int error)
{
    onUiThread([&] {
        return Msg(owner(), displayPath(path) + QStringLiteral("\n\n") + splitMergeErrorText(error),
                   MB_OK | MB_ICONERROR);
    });
}

int SplitMerge_DoWork(FileOpData &request, QWidget *owner, FrameOpts *frame, SplitMergeQuestions *questions,
                      const FileOpEnv *envIn)
{
    const bool merge = request.operation == FileOp::Merge;
    // The environment is copied; without one a default FileOpEnv is used.
    const FileOpEnv env = envIn ? *envIn : FileOpEnv();
    SplitMergeRequest r;
    r.merge = merge;
    r.deleteSources = request.deleteSources != 0;
    r.segmentSize = request.segmentSize;
    r.sources = FileOp_SrcPaths(request.srcType, &request.src);
    r.destFolder = request.destFolder;
    // An empty mask becomes "*.*", the same as SplitMergeRequest's default.
    r.renameTo = request.renameTo.isEmpty() ? QStringLiteral("*.*") : request.renameTo;

    // The function makes its own progress window only in a widget application, with an owner, when
    // the environment gave none.
    const bool gui = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    std::unique_ptr<Progress> ownProgress;
    Progress *progress = env.progress;
    if (!progress && gui && owner) {
        ownProgress = std::make_unique<Progress>();
        progress = ownProgress.get();
        progress->open(owner, merge ? QObject::tr("Merging...") : QObject::tr("Splitting..."), 1000);
    }
    if (progress) {
        // The range is the total size of the regular files among the selected sources, found by
        // lstat; for a merge, only the selected items count.
        qint64 bytes = 0;
        for (const QByteArray &p : std::as_const(r.sources)) {
            struct stat st;
            if (::lstat(p.constData(), &st) == 0 && S_ISREG(st.st_mode))
                bytes += st.st_size;
        }
        progress->setRange(0, bytes);
        progress->setPos(0);
        progress->setLine(0, QObject::tr("Source:"));
        progress->setLine(2, QObject::tr("Target:"));
    }
    std::unique_ptr<UiSplitMergeQuestions> ownQuestions;
    if (!questions) {
        // Default questions show windows over `owner`, and askPath needs `frame` to build its
        // dialog.
        ownQuestions = std::make_unique<UiSplitMergeQuestions>(owner, frame);
        questions = ownQuestions.get();
    }
    CoreIO defaultIo;
    CoreIO &io = env.io ? *env.io : defaultIo;
    PolicyQuestions unused; // split and merge ask through their own questions
    FileOpJob job(request.operation, request.flags, env, io, unused, progress);
    SplitMerge engine(job, *questions);
    // Reset before the run, since Run writes it only for an empty source list.
    request.error = FileOpErr::None;
    const int result = engine.Run(r, &request.error);
    if (ownProgress)
        ownProgress->close();
    // Changed folders are reported once, after the run, and only when at least one was touched.
    if (env.foldersChanged) {
        const QList<QByteArray> touched = job.touchedFolders();
        if (!touched.isEmpty())
            env.foldersChanged(touched);
    }
    // Every failure has been told already.
    if (result == 0 && request.error == FileOpErr::None)
        request.error = FileOpErr::Silent;
    // Run returns 1 or 0, and that value is stored here unsigned.
    request.result = quint32(result);
    return result;
}

} // namespace korv
