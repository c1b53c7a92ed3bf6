#pragma once

#include "companion/boolopts.h"

namespace korv {

// "P1" / "P2": a panel's persistent record; every value name ends in the panel's digit.
class ViewState : public BoolOpts
{
public:
    // IconSize: the view's icon size in pixels beside the mode in FS (0: the mode's own size).
    enum Value : int { Path, PIDL, FS, FilterIncl, FilterExcl, FilterFlags, QuickFilter, Selected, FW, FWF, IconSize };
    enum Bit : int {
        FilterOn = 28,
        FolderBarHidden = 29,
    };
    static constexpr int kFolderSettingsSize = 8;
    // The folder view's settings as stored: view mode 4 (details), flags 1.
    static constexpr quint32 kDefaultViewMode = 4;
    static constexpr quint32 kDefaultViewFlags = 1;

    explicit ViewState(int panelIndex);
    int PanelIndex() const { return m_panel; }

    quint32 ViewMode() const;
    quint32 ViewFlags() const;
    void SetFolderSettings(quint32 viewMode, quint32 viewFlags);

protected:
    void OnReset() override;

private:
    int m_panel;
};

} // namespace korv
