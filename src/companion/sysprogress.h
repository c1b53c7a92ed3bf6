#pragma once

#include <QPointer>
#include <QStringList>

class QWidget;

namespace korv {

class SysProgressWindow;

// The please-wait window shown while connections are re-established at start-up and closed at
// exit. An owner holds one SysProgress, which holds at most one window: opening while the window
// exists does nothing, so nested start-up and exit paths can never stack two of them.
class SysProgress
{
public:
    SysProgress();
    ~SysProgress();
    SysProgress(const SysProgress &) = delete;
    SysProgress &operator=(const SysProgress &) = delete;

    // Shows the window at once with up to three lines (empty lines are left out); returns false,
    // changing nothing, when the window already exists.
    bool open(const QStringList &lines, QWidget *parent = nullptr);
    void setLines(const QStringList &lines);
    // Hides and destroys the window; harmless when there is none.
    void close();
    bool isOpen() const;
    // The window itself, for placing and for tests; null when closed.
    QWidget *window() const;

    static constexpr int MaxLines = 3;

private:
    QPointer<SysProgressWindow> m_window;
};

} // namespace korv
