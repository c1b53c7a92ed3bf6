#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace korv {

// What a target says about a command before a menu or a button shows it.
struct CmdState
{
    bool enabled = true;
    bool checked = false;
    // A text that replaces the item's text from the menu table (items whose wording follows a state).
    std::optional<QString> text;
    // The entries of a generated pop-up, given for the first number of its range when it opens.
    std::optional<QStringList> entries;
};

// Anything a command can be offered to: the prompt, a panel, a tool window, the main window, the
// application. A target that does not know a number returns false, and the command goes on to the
// next target.
class CmdTarget
{
public:
    virtual ~CmdTarget() = default;

    // Runs the command; false when this target has no handler for it.
    virtual bool OnCommand(int id) = 0;
    // Fills in the command's state; false when this target has no handler for it. `state` arrives
    // enabled and unchecked, so a target that only handles the command need not touch it.
    virtual bool OnUpdateCommand(int id, CmdState &state) = 0;
};

} // namespace korv
