#pragma once

#include "companion/pidl.h"

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace korv {

// The administrator's policies, read from one file in the typed text format (header "REGEDIT4"):
//
//   REGEDIT4
//
//   [Policies]
//   "DisableMenuCommandDelete"=dword:00000001      <- on/off policies by name; nonzero is on
//   "LockPositionMainSplitter"=dword:00000001
//   "PreloadSettings"="/etc/xdg/Pellamor/site.opt" <- the option file imported at every start
//   "RootPath"="/srv/projects"                     <- root of set 0, the whole program
//   "RootPath1"="/srv/projects/shared"             <- root of set 1, the second panel
//
// The file is /etc/xdg/Pellamor/Korvane-policies.reg and must be owned by root and writable by
// root only: whoever can write it decides what the users may do. Nothing but the constructor's
// argument moves it, and no environment variable or user setting switches a policy off.
//
// The file is read at every check, so a change takes effect at the next check. A missing,
// unreadable or malformed file means that no policy is set. A value of another type than expected
// (a text where a number belongs) counts as not set. Names are matched exactly, else ignoring case,
// as the names of registry values always were.
//
// The checks may be made from any thread; the setters belong to start-up on the main thread.
class Policies
{
public:
    static constexpr char kDefaultFile[] = "/etc/xdg/Pellamor/Korvane-policies.reg";
    static constexpr char kKey[] = "Policies";

    explicit Policies(const QString &filePath = QString::fromLatin1(kDefaultFile));
    Policies(const Policies &) = delete;
    Policies &operator=(const Policies &) = delete;

    QString filePath() const { return m_filePath; }

    // Nonzero when the policy is on. `notify` is 1 when the user asked for the operation; then an
    // on policy is reported to the notifier (if any) so the user can be told why nothing happens.
    int IsOn(const QString &name, int notify) const;
    // Called, in the caller's thread, with the name of a policy found on by a check with notify 1.
    // Without one nothing is shown.
    void setNotifier(std::function<void(const QString &name)> notifier);

    // True when the policy holds a non-empty text (e.g. "PreloadSettings"), which is put in `out`.
    bool GetStr(const QString &name, QString *out) const;

    // Root-path sets: 0 applies to the whole program, 1 to the second panel. A set is restricted
    // when its root path value holds a non-empty text.
    bool IsRestrictedRootPath(int set) const;
    // Restricted, but the root is not an absolute path to an existing directory we may search.
    bool IsInvalidRootPath(int set) const;
    // The set's root as a list; nothing when the set is unrestricted or its root is not absolute.
    [[nodiscard]] std::optional<PIDL> GetRestrictedRootPidl(int set) const;
    // True when the item lies at or under the set's root (resolved physically, so neither ".." nor
    // a symbolic link leads out of it), and for every item when the set is unrestricted. Items that
    // are not file-system folders (the Desktop, Computer) are under no root.
    bool IsUnderRoot(int set, const PIDL &pidl) const;
    bool IsUnderRootPath(int set, const QString &path) const;
    // Puts the set's root into `pidl`. Returns false, leaving `pidl` alone, when there is no root
    // to put there (see GetRestrictedRootPidl).
    bool SetRoot(int set, PIDL &pidl) const;

    // The main window, as parent for anything the notifier shows; null until set or once closed.
    void SetHwnd(QWidget *mainWindow);
    QWidget *mainWindow() const;

private:
    // The named value of the policies key as a QVariant of type uint, QString or QByteArray;
    // invalid when absent or when the file cannot be used.
    QVariant value(const QString &name) const;
    std::optional<QString> rootPath(int set) const;
    void logProblem(const QString &problem, bool warning) const;

    QString m_filePath;
    std::function<void(const QString &)> m_notifier;
    QPointer<QWidget> m_mainWindow;

    mutable QMutex m_logMutex;
    mutable QString m_lastProblem; // logged once until the file changes state
};

} // namespace korv
