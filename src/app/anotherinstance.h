#pragma once

#include <functional>
#include <optional>

namespace korv {

// The answer of the another-instance dialog: nothing when it was cancelled.
struct AnotherInstanceAnswer
{
    bool useExisting = false;
    bool dontAskAgain = false;
};

// What start-up does when another instance is running.
struct AnotherInstanceDecision
{
    bool endStartup = false;       // this process creates no window
    bool activateExisting = false; // hand the command line to the running instance
    bool storeSettings = false;    // the dialog's answer is written and announced to the others
    bool useExisting = false;      // the resulting "use the existing window" bit
    bool dontAsk = false;          // the resulting "do not ask" bit
};

// `useExisting` and `dontAsk` are the stored bits; `ask` shows the dialog with the given
// preselection and is called only when asking is allowed.
AnotherInstanceDecision DecideAnotherInstance(
    bool useExisting, bool dontAsk,
    const std::function<std::optional<AnotherInstanceAnswer>(bool preselectExisting)> &ask);

} // namespace korv
