#pragma once

#include "companion/pidl.h"
#include "companion/shell/columns.h"
#include "companion/shell/shellitem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace korv {

class ListingChannel;
class iShellFolder;

enum class FolderKind : quint8 { FileSystem, Desktop, Computer, Network, Trash };

// What one kind of folder knows: its columns and how to list it. Providers hold no state of their
// own, so one instance serves every folder of its kind on any thread.
class ShellProvider
{
public:
    virtual ~ShellProvider() = default;
    virtual FolderKind kind() const = 0;
    virtual QList<ColumnDef> columns() const = 0;
    // Lists `folder` into `channel` and finishes it. Runs on a worker thread; may block.
    virtual void enumerate(const iShellFolder &folder, ListingChannel &channel) const = 0;

    static const ShellProvider &forKind(FolderKind kind);
};

// A folder of the namespace, bound: which kind it is, its list as the caller reached it, and for a
// file-system folder its path. Immutable and shared; binding is what checks that it can be shown.
class iShellFolder
{
public:
    // Binds an absolute list. A file-system folder must exist and be a folder this process may
    // read; that check runs at once on a local volume and with a short time limit on a network
    // one (a dead server then only fails the listing, never freezes the caller). Nothing, with a
    // message for the user in `error`, when the list cannot be shown.
    [[nodiscard]] static std::shared_ptr<const iShellFolder> BindToAbs(const PIDL &pidl, QString *error = nullptr);
    // Binds a child of this folder.
    [[nodiscard]] std::shared_ptr<const iShellFolder> BindTo(const PidlSegment &child, QString *error = nullptr) const;

    const PIDL &pidl() const { return m_pidl; }
    FolderKind kind() const { return m_provider->kind(); }
    const ShellProvider &provider() const { return *m_provider; }
    bool isFileSystem() const { return kind() == FolderKind::FileSystem; }
    // The folder's path; empty for a virtual folder.
    const QByteArray &nativePath() const { return m_path; }
    QString path() const;
    // On a network file system: listed and watched with care (no change notices arrive from there).
    bool isNetwork() const { return m_network; }

    // The attributes of the folder itself (never 0 for a bound folder).
    quint32 GetAttributesOf() const;
    // A child's name of the given kind (Shgdn flags): the text shown, the text parsed back, or the
    // in-folder parsing name that masks match.
    QString GetDisplayNameOf(const ShellItemData &child, int flags) const;
    // The absolute list of a child.
    [[nodiscard]] std::optional<PIDL> childPidl(const ShellItemData &child) const;
    // The path of a child: the file-system object, or for an item of the Trash the object in it.
    QByteArray childNativePath(const ShellItemData &child) const;
    // Order of two children by one column (negative, 0, positive), without the folders-first rule.
    int Compare(const ColumnDef &column, const ShellItemData &a, const ShellItemData &b) const;

    iShellFolder(const ShellProvider *provider, PIDL pidl, QByteArray path, bool network);

private:
    const ShellProvider *m_provider;
    PIDL m_pidl;
    QByteArray m_path;
    bool m_network = false;
};

using ShellFolderPtr = std::shared_ptr<const iShellFolder>;

} // namespace korv
