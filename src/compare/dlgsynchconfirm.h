#pragma once

#include "companion/fileop/syncplan.h"
#include "compare/comparecommon.h"
#include "mainframe/resizingdialog.h"

#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;

namespace korv {

class CHTMLListCtrl;
class Progress;

// The preview of a synchronization: one checkable line per planned step; unticking a line drops
// the step. Conflicts are shown without a box. An auto-start countdown, when asked for, starts the
// run unless the user changes anything first.
class DlgSynchConfirm : public CResizingDialog
{
    Q_OBJECT

public:
    // `compare` opens Find Differences on two files over a parent window.
    using CompareFiles = std::function<void(QWidget *parent, const QString &file1, const QString &file2)>;
    // `view` quick-views one file; it is given the keys held when its link was clicked.
    using ViewFile = ViewFileFn;

    DlgSynchConfirm(FrameOpts &frame, const QString &source, const QString &destination, QList<SyncItem> items,
                    const QList<QPair<QByteArray, int>> &unreadable, int autoStartSecs, CompareFiles compare,
                    QWidget *parent = nullptr);
    // With a view link on every step that has a file to show.
    DlgSynchConfirm(FrameOpts &frame, const QString &source, const QString &destination, QList<SyncItem> items,
                    const QList<QPair<QByteArray, int>> &unreadable, int autoStartSecs, CompareFiles compare,
                    ViewFile view, QWidget *parent);
    ~DlgSynchConfirm() override;

    // The steps with their ticks as the user left them.
    QList<SyncItem> Items() const;
    CHTMLListCtrl *List() const { return m_list; }
    void SetHeadline(const QString &text);

    // Seconds left before the run starts by itself; -1 when no countdown runs.
    int SecondsLeft() const { return m_countdown.isActive() ? m_left : -1; }
    void StopCountdown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tick();
    void updateCountdownText();
    void onNotify(int code, int index);
    void onLink(int id);
    // The file the view link of a step shows: the source's, else the destination's; empty for none.
    QString viewPath(const SyncItem &item) const;

    QString m_source;
    QString m_destination;
    QList<SyncItem> m_items;
    CompareFiles m_compare;
    ViewFile m_view;
    CHTMLListCtrl *m_list = nullptr;
    QLabel *m_head = nullptr;
    QLabel *m_countdownLabel = nullptr;
    QPushButton *m_start = nullptr;
    QTimer m_countdown;
    int m_left = 0;
    int m_clicked = -1;
};

// Plans the synchronization of `destination` with `source` and shows the preview over `parent`.
// True when the user confirmed; `confirmed` then holds the steps to take. Nothing to do is said
// and counts as not confirmed.
bool DoSynchDlg(QWidget *parent, FrameOpts &frame, const QString &source, const QString &destination,
                const SyncOptions &options, int autoStartSecs, const DlgSynchConfirm::CompareFiles &compare,
                QList<SyncItem> *confirmed, const DlgSynchConfirm::ViewFile &view = {});

// The same for any planner (which reports to the progress window it is given): `title` heads
// the progress and the preview, `headline` (when not empty) says above the list what is planned.
using SyncPlanner = std::function<SyncPlan(Progress *progress)>;
bool DoSynchPreview(QWidget *parent, FrameOpts &frame, const QString &title, const QString &headline,
                    const QString &source, const QString &destination, const SyncPlanner &planner, int autoStartSecs,
                    const DlgSynchConfirm::CompareFiles &compare, QList<SyncItem> *confirmed,
                    const DlgSynchConfirm::ViewFile &view = {});

} // namespace korv
