#pragma once

#include "companion/folderview/columnset.h"
#include "panel/panelpart.h"

#include <optional>

namespace korv {

class FrameOpts;

// The three column sets the Frame record holds: set 0 is the one the user stores (values without a
// digit), sets 1 and 2 are the automatic sets of the first and second panel.
namespace ColumnSets {

inline constexpr int kUserSet = 0;
inline constexpr int kSetCount = 3;

// The set as the record holds it; nothing when it is empty or its values do not fit together.
[[nodiscard]] std::optional<ColumnSet> Get(const FrameOpts &opts, int set);
bool Exists(const FrameOpts &opts, int set);
// Replaces the set; an empty set leaves the counts 0 and the blocks empty (deleted when stored).
void Put(FrameOpts &opts, int set, const ColumnSet &columns);

} // namespace ColumnSets

// Store columns (32858), Restore columns (32859) and the panel's automatic column set: stored
// whenever the panel's view is replaced and at exit, restored after each new view and on 38121
// (after the user picks Details).
class ColumnSetsPart : public PanelPart
{
public:
    explicit ColumnSetsPart(ViewFrame &panel);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    // The panel's automatic set: panel index + 1.
    int AutomaticSet() const;
    // Whether the panel's view can give or take columns: a file-system folder in details view.
    bool CanUseColumns() const;
    // False (and the set untouched) when the view cannot give its columns.
    bool StoreSet(int set);
    // False when the set does not exist or the view cannot take it.
    bool RestoreSet(int set);
};

} // namespace korv
