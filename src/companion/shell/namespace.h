#pragma once

#include "companion/pidl.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korv {

// Kinds of GetShellNameOf.
namespace ShellName {
// The item's own name: "Documents", "Trash", "File System" (for "/").
constexpr int Plain = 0;
// The name for title bars, histories and tabs: the path of a file-system item, the plain name of
// any other.
constexpr int Folder = 1;
// A text that GetPidlOf turns back into the same item: a path, or "trash:///" and its siblings.
constexpr int Parsing = 2;
} // namespace ShellName

// The file-system path of an item (after canonical()), or of an object in the Trash; empty for
// every other virtual item.
QString GetPathOf(const PIDL &pidl);
QByteArray GetNativePathOf(const PIDL &pidl);

// The list of a path or parsing name: an absolute path (cleaned lexically), a local "file://"
// URL, or one of the virtual folders' parsing names "desktop:///", "computer:///",
// "network:///", "trash:///". Nothing for anything else (relative paths, other URL schemes).
[[nodiscard]] std::optional<PIDL> GetPidlOf(const QString &pathOrName);

// The item's name of the given kind (ShellName); empty when the list names nothing this system knows.
QString GetShellNameOf(const PIDL &pidl, int kind);

// The plain name of a virtual item of the Desktop, Computer or Network ("Home", "Trash", a volume's
// label); empty for ids that are not one.
QString virtualItemName(const PIDL &parent, const PidlSegment &segment);

// A document's place: a file-system path, or an item list for an object of a virtual folder.
class UniPath
{
public:
    UniPath() = default;
    explicit UniPath(const QString &path) : m_path(path) {}
    explicit UniPath(const PIDL &pidl);

    bool isEmpty() const { return m_path.isEmpty() && !m_pidl; }
    bool isPath() const { return !m_path.isEmpty(); }
    // The file-system path (taken from the list when the list has one); empty otherwise.
    QString path() const;
    std::optional<PIDL> pidl() const;

    // The same object: equal paths, or lists that CompareAbs calls equal.
    bool IsSameAs(const UniPath &other) const;
    // An existing file (not a folder) at the path.
    bool FileExists() const;
    // The file exists but this process may not write it (write-protected for the editor).
    bool IsFileInUse() const;
    QString displayName() const;

private:
    QString m_path;
    std::optional<PIDL> m_pidl;
};

} // namespace korv
