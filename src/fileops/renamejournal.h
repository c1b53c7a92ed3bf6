#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace korv {

// What is needed to undo the last rename done through the file operation dialog: the folder it
// took place in and the (old, new) name pairs, newest first. Lives in the main window from one
// confirmed rename to the next confirmation of any file operation dialog, or until it is undone.
class RenameJournal
{
public:
    struct Pair
    {
        QByteArray oldName;
        QByteArray newName;
    };

    bool HasFolder() const { return m_folder.has_value(); }
    QByteArray Folder() const { return m_folder.value_or(QByteArray()); }
    const QList<Pair> &Pairs() const { return m_pairs; }

    // A rename starts in `folder`: the journal holds that folder and no pairs yet.
    void Start(const QByteArray &folder);
    // No folder, no pairs: Undo goes to the view again.
    void Clear();
    // The engine renamed `oldName` to `newName` (both relative to the folder).
    void Add(const QByteArray &oldName, const QByteArray &newName);

    // Renames every pair back, newest first, and empties the journal. A rename back never
    // replaces anything: an object created under an old name since is kept, and that pair is
    // reported in `failures` (one line each) instead. Returns how many were renamed back.
    int Undo(QStringList *failures = nullptr);

private:
    std::optional<QByteArray> m_folder;
    QList<Pair> m_pairs;
};

} // namespace korv
