#pragma once

#include "panel/panelpart.h"

#include <QObject>
#include <QTimer>

namespace korv {

class AppServices;

// The first column's new width when the list went from `recordedWidth` to `listWidth`: it takes
// the whole difference, unless that would leave it narrower than kMinNameWidth, when it stays.
int FittedNameWidth(int columnWidth, int recordedWidth, int listWidth);
inline constexpr int kMinNameWidth = 20;

// Name column fitting (Panels option "Autoresize primary columns", PaneOpts bit 8): when the
// list's width changes, the first column grows or shrinks by as much, so the other columns stay
// in sight. The fit is done once the event queue is empty, so a drag of the splitter fits once.
class NameColumnFit : public QObject, public PanelPart
{
    Q_OBJECT

public:
    NameColumnFit(ViewFrame &panel, AppServices &app);

    bool OnCommand(int) override { return false; }
    bool OnUpdateCommand(int, CmdState &) override { return false; }

    // The list width the first column was last fitted to; 0 until the first measurement.
    int RecordedWidth() const { return m_recorded; }
    // Runs a pending fit now.
    void FitNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int listWidth() const;
    bool enabled() const;

    AppServices &m_app;
    int m_recorded = 0;
    QTimer m_pending;
};

} // namespace korv
