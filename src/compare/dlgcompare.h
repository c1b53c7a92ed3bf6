#pragma once

#include "companion/progress.h"
#include "mainframe/resizingdialog.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace korv {

class AppOpts;
class CoreIO;
class ViewFrame;
struct CompareBox;

// What a comparison found that the panels' selection cannot show.
struct CompareOutcome
{
    bool ran = false;
    bool cancelled = false;
    QList<QPair<QByteArray, int>> unreadable; // folder, errno
    QList<QByteArray> unselectable;           // differences the panels do not list
};

// The internal folder comparer: the options for each side, then the comparison, whose result is
// the selection of both panels.
class DlgCompare : public CResizingDialog
{
    Q_OBJECT

public:
    DlgCompare(AppOpts &opts, FrameOpts &frame, ViewFrame &active, ViewFrame &passive, QWidget *parent = nullptr);
    ~DlgCompare() override;

    const CompareOutcome &Outcome() const { return m_outcome; }
    bool IsRunning() const { return m_running; }
    // The progress of the comparison that runs (for tests).
    Progress &CurrentProgress() { return m_progress; }
    // Test seam: called once the comparison has started, as a user's click during it would be.
    void SetOnStarted(std::function<void()> hook) { m_onStarted = std::move(hook); }
    // Test seam: the I/O layer the folders are read through.
    void SetIO(CoreIO *io) { m_io = io; }

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void store();
    void followTolerance();
    void run();
    void setBusy(bool busy);

    AppOpts &m_opts;
    ViewFrame &m_active;
    ViewFrame &m_passive;
    QList<QPair<QCheckBox *, const CompareBox *>> m_boxes;
    QCheckBox *m_ignoreSmall = nullptr;
    QSpinBox *m_secs = nullptr;
    QLabel *m_secsLabel = nullptr;
    QPushButton *m_ok = nullptr;
    Progress m_progress;
    CompareOutcome m_outcome;
    bool m_running = false;
    std::function<void()> m_onStarted;
    CoreIO *m_io = nullptr;
};

} // namespace korv
