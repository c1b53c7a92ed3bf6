#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

class QDebug;

namespace korv {

// One item of an identifier list: what kind of item it is and its raw name. File-system names stay
// the bytes the file system gave (QFile::encodeName), so names that are not valid UTF-8 survive.
// A segment can only be made through the factories, so every segment that exists is well formed.
class PidlSegment
{
public:
    enum class Kind : quint8 {
        Virtual = 1,    // an item of a virtual folder, named by its id ("computer")
        FileSystem = 2, // a directory entry; the one named "/" is the file-system root
    };

    static constexpr qsizetype kMaxNameBytes = 64 * 1024;

    // A file-system entry name: not empty, no '/', no NUL, not "." or "..".
    [[nodiscard]] static std::optional<PidlSegment> fileName(const QByteArray &name);
    // An item of a virtual folder: a non-empty id without NUL.
    [[nodiscard]] static std::optional<PidlSegment> virtualItem(const QByteArray &id);
    // Either of the above, or the file-system root; used when reading persisted lists.
    [[nodiscard]] static std::optional<PidlSegment> make(Kind kind, const QByteArray &name);
    [[nodiscard]] static PidlSegment fileSystemRoot();

    Kind kind() const { return m_kind; }
    const QByteArray &name() const { return m_name; }
    bool isFileSystemRoot() const { return m_kind == Kind::FileSystem && m_name == "/"; }

    friend bool operator==(const PidlSegment &a, const PidlSegment &b)
    {
        return a.m_kind == b.m_kind && a.m_name == b.m_name;
    }

private:
    PidlSegment(Kind kind, QByteArray name) : m_kind(kind), m_name(std::move(name)) {}

    Kind m_kind;
    QByteArray m_name;
};

size_t qHash(const PidlSegment &segment, size_t seed = 0) noexcept;

// An absolute identifier list naming one item of the namespace, from the Desktop down. The empty
// list is the Desktop; a file-system path is Computer / "/" / each component, so "/home/user" is
// [computer, "/", "home", "user"]. A value type: immutable, implicitly shared, cheap to copy.
//
// Lists are compared by identity, not resolved: two spellings of a folder through a symbolic link
// are two lists, as they are two entries on disk.
class PIDL
{
public:
    static constexpr int kMaxSegments = 4096;
    // Ids of the Desktop's virtual items. Below Computer and Network a virtual id that starts with
    // "/" is a volume: the absolute path of its mount point.
    static constexpr char kComputerId[] = "computer";
    static constexpr char kHomeId[] = "home";
    static constexpr char kNetworkId[] = "network";
    static constexpr char kTrashId[] = "trash";

    // The Desktop.
    PIDL() = default;

    [[nodiscard]] static PIDL desktop() { return {}; }
    [[nodiscard]] static PIDL computer();
    // One of the Desktop's virtual items (kHomeId, kNetworkId, kTrashId, ...).
    [[nodiscard]] static PIDL desktopItem(const char *id);
    // Nothing when there are more than kMaxSegments items.
    [[nodiscard]] static std::optional<PIDL> fromSegments(QList<PidlSegment> segments);

    // The list of an absolute path, cleaned lexically ("//", "." and ".." removed; ".." above "/"
    // stays at "/"). Nothing for an empty or relative path, an embedded NUL, or more than
    // kMaxSegments items.
    [[nodiscard]] static std::optional<PIDL> fromPath(const QString &absPath);
    [[nodiscard]] static std::optional<PIDL> fromNativePath(const QByteArray &absPath);

    // The path of a file-system item; empty for anything else.
    QString toPath() const;
    QByteArray toNativePath() const;

    bool isFileSystem() const;
    bool isDesktop() const { return m_segments.isEmpty(); }
    bool isComputer() const;

    int count() const { return int(m_segments.size()); }
    const PidlSegment &at(int i) const { return m_segments.at(i); }
    const QList<PidlSegment> &segments() const { return m_segments; }

    // The folder holding this item; the Desktop is its own parent.
    [[nodiscard]] PIDL parent() const;
    // The last item; nothing for the Desktop.
    [[nodiscard]] std::optional<PidlSegment> lastSegment() const;
    // This list with one more item; nothing when that would pass kMaxSegments.
    [[nodiscard]] std::optional<PIDL> appended(const PidlSegment &segment) const;
    // The last item's name for showing (file-system names decoded); empty for the Desktop.
    QString lastName() const;

    // The same item in the one form every way of reaching it shares: a list that enters the file
    // system through Home, a volume of Computer or Network, or an entry of the desktop folder is
    // spelled as Computer / "/" / each component. Any other list is its own canonical form.
    // Lexical only: symbolic links are not resolved, as two entries on disk are two items.
    [[nodiscard]] PIDL canonical() const;

    // A total order over canonical forms; 0 exactly when both name the same item, however each
    // was reached. operator== compares the spelling and is what qHash follows.
    static int CompareAbs(const PIDL &a, const PIDL &b);
    friend bool operator==(const PIDL &a, const PIDL &b) { return a.m_segments == b.m_segments; }

    // Containment over canonical forms. The Desktop is an ancestor of every other item.
    bool isAncestorOf(const PIDL &other) const;
    bool isParentOf(const PIDL &other) const;
    // The item of this list that lies directly in `folder` (this list may go deeper); nothing when
    // this list is not inside `folder`. Taken from the canonical forms.
    [[nodiscard]] std::optional<PidlSegment> GetChildOf(const PIDL &folder) const;

    // Binary form for the settings store: magic "KPID", version byte, segment count, then each
    // segment as kind byte, 32-bit little-endian length and the name bytes.
    QByteArray Persist() const;
    // Refuses anything that is not exactly one well-formed list: wrong magic or version, a length
    // past the end or past kMaxNameBytes, more than kMaxSegments segments, an invalid segment,
    // a stored count that disagrees with the segments present, or bytes left over.
    [[nodiscard]] static std::optional<PIDL> FromPersisted(const QByteArray &data);

    // An ordered list of lists as one block (histories, tabs): magic "KPLS", version byte, count,
    // then each list's persisted form behind its 32-bit little-endian length.
    static QByteArray PersistList(const QList<PIDL> &lists);
    // Refuses the whole block on any malformed entry, on more than `maxCount` entries, or on a
    // stored count that disagrees with the entries present; an empty input is an empty list.
    [[nodiscard]] static std::optional<QList<PIDL>> FromPersistedList(const QByteArray &data, int maxCount);

private:
    explicit PIDL(QList<PidlSegment> segments) : m_segments(std::move(segments)) {}

    QList<PidlSegment> m_segments;
};

size_t qHash(const PIDL &pidl, size_t seed = 0) noexcept;
QDebug operator<<(QDebug debug, const PIDL &pidl);
// Test output (found by QTest through argument-dependent lookup).
char *toString(const PIDL &pidl);

} // namespace korv
