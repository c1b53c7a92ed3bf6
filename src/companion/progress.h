#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QWidget;

namespace korv {

struct ProgressState;

// A progress window for long work. The worker owns a Progress and updates it from its own thread;
// every setter only stores a value, and the window (which lives on the UI thread) polls the
// values on a timer, so a worker never waits for the UI and never touches a widget. The window
// appears only once its delay has passed, so short work shows nothing at all.
//
// Used from the UI thread itself (work that runs at once), isCancelled() lets pending events
// through now and then, so the window can appear and its Cancel button can be pressed.
class Progress
{
public:
    static constexpr int kLines = 4;

    Progress();
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // Arranges for the window to appear `delayMs` after this call, over `owner`, unless close()
    // comes first. Without a GUI application only the values and the cancel flag work.
    void open(QWidget *owner, const QString &title, int delayMs = 1000, bool cancellable = true);
    // Closes the window (or cancels its appearance). Values and the cancel flag stay readable.
    void close();

    void setTitle(const QString &title);
    void setLine(int line, const QString &text);
    void setRange(qint64 lower, qint64 upper);
    void setPos(qint64 pos);
    void setStep(qint64 step);
    // Advances the position by the step, or by `by` when given.
    void step();
    void stepBy(qint64 by);

    // The amounts of a copy or move: objects and bytes in all, and how many are done. Once the
    // totals are set, the window shows the amounts with the speed and the time left on a line
    // of their own, below the bar.
    void setTotals(qint64 objects, qint64 bytes);
    void setDone(qint64 objects, qint64 bytes);
    void addDone(qint64 objects, qint64 bytes);

    bool isCancelled() const;
    void cancel();

    // A consistent copy of what the window shows.
    struct Snapshot
    {
        QString title;
        QString lines[kLines];
        qint64 lower = 0;
        qint64 upper = 0;
        qint64 pos = 0;
        bool cancelled = false;
        qint64 objectsTotal = -1; // -1: no totals set
        qint64 bytesTotal = 0;
        qint64 objectsDone = 0;
        qint64 bytesDone = 0;
    };
    Snapshot snapshot() const;

    // The window, once it exists; UI thread only, for placing dialogs over it and for tests.
    QWidget *window() const;

private:
    std::shared_ptr<ProgressState> m_state;
};

// The window's amounts line: "12 of 40 objects, 1.5 MB of 8.0 MB - 2.1 MB/s - 0:03 left". The
// bytes are left out while there are none to move, the speed and the time while `bytesPerSecond`
// is not known (negative).
QString ProgressAmountsText(qint64 objectsDone, qint64 objectsTotal, qint64 bytesDone, qint64 bytesTotal,
                            double bytesPerSecond);

} // namespace korv
