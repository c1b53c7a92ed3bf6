#include "fileops/renamejournal.h"

#include "companion/fileop/fileservices.h"
#include "companion/fileop/renamemask.h"
#include "companion/msgbox.h"
#include "companion/shell/renamenoreplace.h"
#include "companion/visiblename.h"
#include "fileops/strids.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>

namespace korv {

void RenameJournal::Start(const QByteArray &folder)
{
    m_folder = folder;
    m_pairs.clear();
}

void RenameJournal::Clear()
{
    m_folder.reset();
    m_pairs.clear();
}

void RenameJournal::Add(const QByteArray &oldName, const QByteArray &newName)
{
    m_pairs.prepend(Pair{oldName, newName});
}

int RenameJournal::Undo(QStringList *failures)
{
    const QByteArray folder = Folder();
    const QList<Pair> pairs = m_pairs;
    Clear();
    int undone = 0;
    for (const Pair &p : pairs) {
        const QByteArray oldPath = MakePath(folder, p.oldName);
        const QByteArray newPath = MakePath(folder, p.newName);
        // Only what is still there under its new name is renamed back; anything else was moved
        // or deleted since and is none of ours.
        if (!FolderExists(newPath) && !FileExists(newPath))
            continue;
        // Someone may have made a new object under the old name in the meantime: it must
        // survive the undo, so the rename back may never replace.
        const int error = renameNoReplace(AT_FDCWD, newPath, AT_FDCWD, oldPath);
        if (error == 0) {
            ++undone;
            continue;
        }
        if (failures) {
            failures->append(formatMsg(ResStr(IDS_UNDO_RENAME_FAILED),
                                       {VisibleName(QFile::decodeName(p.newName)), VisibleName(QFile::decodeName(p.oldName)),
                                        QString::fromLocal8Bit(std::strerror(error))}));
        }
    }
    return undone;
}

} // namespace korv
