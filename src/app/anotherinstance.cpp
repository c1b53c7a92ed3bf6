/*
 * Turns the stored "use the existing window" and "do not ask" bits into a start-up decision,
 * calling `ask` only when asking is allowed.
 */
#include "app/anotherinstance.h"

namespace korv {

AnotherInstanceDecision DecideAnotherInstance(
    bool useExisting, bool dontAsk,
    const std::function<std::optional<AnotherInstanceAnswer>(bool preselectExisting)> &ask)
{
    AnotherInstanceDecision d;
    d.useExisting = useExisting;
    d.dontAsk = dontAsk;
    if (!dontAsk) {
        const std::optional<AnotherInstanceAnswer> answer = ask(useExisting);
        // A cancelled dialog ends start-up at once, keeps the stored bits and stores nothing.
        if (!answer) {
            d.endStartup = true;
            return d;
        }
        d.useExisting = answer->useExisting;
        // The answer can set "do not ask" but never clear it.
        if (answer->dontAskAgain)
            d.dontAsk = true;
        d.storeSettings = true;
    }
    // For example, stored bits (true, true) skip the dialog and give activate and end with nothing
    // stored.
    if (d.useExisting) {
        d.activateExisting = true;
        d.endStartup = true;
    }
    return d;
}

} // namespace korv
