/*
 * Carries out the Options dialog's OK and Cancel against the live records. On OK, the desktop
 * registration is redone only if it changed. The hot key is then stored and its service started or
 * stopped. After that the application record is copied in, stored, synced, announced and applied.
 * If the user accepts a restart, the function returns at that point and skips the bar rebuild and
 * the refresh.
 */
#include "options/optscommit.h"

#include "companion/regkey.h"

namespace korv {

namespace {

bool bitChanged(const BoolOpts &a, const BoolOpts &b, int bit)
{
    return a.IsOn(bit) != b.IsOn(bit);
}

} // namespace

OptsCommitResult CommitOptions(const OptsData &original, const OptsData &edited, int page, AppOpts &live,
                               MyHotKeyOpts &liveHotKey, OptsHost &host)
{
    OptsCommitResult result;
    if (edited.reg != original.reg)
        host.RegisterFolders(edited.reg);
    // Both tests compare against the live record, not `original`, so a bit the user turned back to
    // its live state causes no rebuild or restart.
    const bool flatChanged = bitChanged(edited.opts, live, AppOpts::ToolbarNotFlat);
    const bool restartNeeded = bitChanged(edited.opts.opts3(), live.opts3(), AppOpts3::NoZipFoldersInFolderBars)
        || bitChanged(edited.opts.opts3(), live.opts3(), AppOpts3::ShowHiddenSymlinks);

    liveHotKey.CopyFrom(edited.hotKey);
    liveHotKey.MyStore(0);
    host.ProcessHotKey(liveHotKey.IsOn(MyHotKeyOpts::Enabled));

    live.CopyFrom(edited.opts);
    live.SetNum(AppOpts::OptsPage, quint32(page));
    live.Store();
    RegStore::sync();
    host.Announce();
    host.ApplySettings();

    // The restart is only offered after everything is stored, so a restart reloads the new values.
    if (restartNeeded && host.AskRestart()) {
        host.Restart();
        result.restarted = true;
        return result;
    }
    if (flatChanged) {
        host.RebuildBars();
        result.barsRebuilt = true;
    }
    host.FileOpRefresh();
    return result;
}

void CancelOptions(int page, AppOpts &live, OptsHost &host)
{
    live.SetNum(AppOpts::OptsPage, quint32(page));
    host.FileOpRefresh();
}

} // namespace korv
