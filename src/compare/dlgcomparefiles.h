#pragma once

#include "companion/progress.h"
#include "mainframe/resizingdialog.h"
#include "mainframe/toollauncher.h"

#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korv {

class AppOpts;

// Find Differences: two files and the report on where they differ. It stays open after each
// comparison, for the next.
class DlgCompareFiles : public CResizingDialog
{
    Q_OBJECT

public:
    // Paths that are not existing files are dropped; when both remain, the comparison runs as soon
    // as the dialog is up.
    DlgCompareFiles(AppOpts &opts, FrameOpts &frame, const QString &file1, const QString &file2,
                    QWidget *parent = nullptr);
    ~DlgCompareFiles() override;

    using Launcher = std::function<bool(const ToolCommandLine &line, const QString &workDir, QString *error)>;
    void SetLauncher(Launcher launcher) { m_launcher = std::move(launcher); }

    // The report as written, line breaks included.
    QString Report() const { return m_report; }
    bool IsRunning() const { return m_running; }
    // The progress of the comparison that runs, null between comparisons (for tests).
    Progress *CurrentProgress() const { return m_progress.get(); }

    void Compare();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool checkField(QLineEdit *field);
    void browse(QLineEdit *field);
    void runExternal();
    void append(const QString &piece);
    void setBusy(bool busy);

    AppOpts &m_opts;
    Launcher m_launcher;
    QLineEdit *m_file1 = nullptr;
    QLineEdit *m_file2 = nullptr;
    QPlainTextEdit *m_results = nullptr;
    QPushButton *m_compare = nullptr;
    QString m_path1;
    QString m_path2;
    QString m_report;
    std::unique_ptr<Progress> m_progress;
    bool m_running = false;
    bool m_closeRequested = false;
};

} // namespace korv
