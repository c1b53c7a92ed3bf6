#pragma once

#include "mainframe/cmdtarget.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QPoint;

namespace korv {

class DlgFilter;
class DlgSelect;
class FileOps;

// The main window's Select (the modeless window, one at most), Set Filter and Remove Filter, all
// on the active panel.
class SelectFilterCmds : public QObject, public CmdTarget
{
    Q_OBJECT

public:
    explicit SelectFilterCmds(FileOps &ops);
    ~SelectFilterCmds() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    DlgSelect *SelectWindow() const { return m_select; }
    // Test seam: how the filter dialog is run (by default modally).
    void SetFilterRunner(std::function<int(DlgFilter &)> run) { m_runFilter = std::move(run); }

private:
    void openSelect();
    void setFilter();
    void removeFilter();
    QPoint filterOrigin() const;

    FileOps &m_ops;
    QPointer<DlgSelect> m_select;
    std::function<int(DlgFilter &)> m_runFilter;
};

} // namespace korv
