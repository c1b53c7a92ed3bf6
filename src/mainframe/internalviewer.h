#pragma once

class QString;

namespace korv {

class PaneHost;

// The built-in image viewer as the rest of the program reaches it: Quick View opens it on a
// panel, the synchronize preview shows one file, and the panel's Esc leaves its full screen first.
class InternalViewer
{
public:
    virtual ~InternalViewer() = default;
    // Opens the window, or brings it to the front, and binds it to `panel`.
    virtual void OpenForPanel(PaneHost &panel) = 0;
    // Shows one file without a panel.
    virtual void ShowPath(const QString &path) = 0;
    virtual bool IsFullScreen() const = 0;
    // Posts the window its Full screen command.
    virtual void LeaveFullScreen() = 0;
};

} // namespace korv
