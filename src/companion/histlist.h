#pragma once

#include <QString>
#include <QStringList>

namespace korv {

// A named most-recent-first list of at most 15 texts ("RunMRU", "RenameToMRU", ...), kept in the
// store under the key "Software\Pellamor\Korvane\History\<name>" as text values "0" (most recent)
// to "14". Storing rewrites the key, so it holds exactly the list; an empty list leaves no key.
class CSHistList
{
public:
    static constexpr int kMaxEntries = 15;

    CSHistList() = default;

    // The store key of a list; empty for a name that cannot be a key ("", '\\', '/').
    static QString KeyPath(const QString &name);

    // Replaces the entries with the stored list `name`. Values of another type, empty texts and
    // repeated texts are skipped; nothing beyond "14" is read. False (and an empty list) for a
    // name that cannot be a key.
    bool Load(const QString &name);
    // Writes the entries under the name last loaded. False when no valid name was loaded.
    bool Store() const;

    // Puts `text` first, moving an equal entry (compared exactly) rather than repeating it, and
    // drops the oldest beyond 15. An empty text is ignored.
    void Add(const QString &text);
    // Removes the entry equal to `text`; false when there was none.
    bool Remove(const QString &text);
    void Clear() { m_entries.clear(); }

    QString name() const { return m_name; }
    int count() const { return int(m_entries.size()); }
    QString at(int i) const { return m_entries.value(i); }
    QStringList all() const { return m_entries; }

private:
    QString m_name;
    QStringList m_entries;
};

} // namespace korv
