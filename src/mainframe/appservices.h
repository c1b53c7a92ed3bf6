#pragma once

namespace korv {

class AppOpts;
class Policies;

// What the main window asks of the application object that owns it. The application is above the
// main window in the dependency order, so the window reaches it only through this interface.
class AppServices
{
public:
    virtual ~AppServices() = default;

    virtual AppOpts &Opts() = 0;
    virtual const Policies &GetPolicies() const = 0;

    // Application-level commands (those the main window's own targets did not take).
    virtual bool OnAppCommand(int id) = 0;
    virtual bool IsAppCommand(int id) const = 0;

    // A restart has been asked for and the window is closing because of it.
    virtual bool IsRestarting() const = 0;
    // The exit checks refused a close: a pending restart request must not survive it.
    virtual void CancelRestart() = 0;
    // Restarts the program with administrator rights (`elevated`) or as the ordinary user.
    // Returns false when the restart was abandoned.
    virtual bool RestartWithElevation(bool elevated) = 0;

    virtual void OpenPleaseWait(bool closing) = 0;
    virtual void ClosePleaseWait() = 0;
};

} // namespace korv
