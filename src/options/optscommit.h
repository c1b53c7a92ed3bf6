#pragma once

#include "options/optsdata.h"

namespace korv {

// What confirming or cancelling the Options dialog asks of the rest of the program.
class OptsHost
{
public:
    virtual ~OptsHost() = default;
    // The desktop registration changed. Returns false after reporting a failure.
    virtual bool RegisterFolders(const FolderRegistration &wanted) = 0;
    // Starts (`create`) or stops the hot-key service; reports a key that cannot be taken.
    virtual void ProcessHotKey(bool create) = 0;
    // Tells the other running instances to reload their settings.
    virtual void Announce() = 0;
    virtual void ApplySettings() = 0;
    // Asks 2063; true when the user wants the restart now.
    virtual bool AskRestart() = 0;
    virtual void Restart() = 0;
    // The tool bars take the other image strips.
    virtual void RebuildBars() = 0;
    virtual void FileOpRefresh() = 0;
};

struct OptsCommitResult
{
    bool restarted = false;
    bool barsRebuilt = false;
};

// OK: the pages have stored their values into `edited`; the live records take them, are stored,
// and the rest of the program is brought up to date. `original` is what the dialog opened with.
OptsCommitResult CommitOptions(const OptsData &original, const OptsData &edited, int page, AppOpts &live,
                               MyHotKeyOpts &liveHotKey, OptsHost &host);
// Cancel: only the page shown last is kept.
void CancelOptions(int page, AppOpts &live, OptsHost &host);

} // namespace korv
