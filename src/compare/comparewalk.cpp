#include "compare/comparewalk.h"

#include "companion/progress.h"
#include "compare/filediff.h"

#include <QFile>

namespace korv {

namespace {

QByteArray walkPath(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? QByteArray(folder + name) : QByteArray(folder + '/' + name);
}

} // namespace

bool FileMeetsCriteria(const FileEnumEntry &mine, const FileEnumEntry &theirs, const CompareCriteria &c,
                       const FileTimeCompare &time)
{
    const int t = FileEnum::CompareLastWrite(mine, theirs, time);
    const int s = FileEnum::CompareSize(mine, theirs);
    return (c.sameTime && t == 0) || (c.newer && t > 0) || (c.older && t < 0) || (c.larger && s > 0)
        || (c.sameSize && s == 0) || (c.smaller && s < 0);
}

FolderCompare::FolderCompare(CompareOptions options, Progress *progress)
    : m_options(options)
    , m_progress(progress)
{
}

FolderCompare::~FolderCompare() = default;

bool FolderCompare::pollCancel()
{
    if (!m_cancelled && m_progress && m_progress->isCancelled())
        m_cancelled = true;
    return m_cancelled;
}

const FileEnum &FolderCompare::read(const QByteArray &folder)
{
    std::shared_ptr<FileEnum> &slot = m_read[folder];
    if (!slot) {
        slot = std::make_shared<FileEnum>();
        if (const int e = slot->Read(folder, m_options.io))
            m_unreadable.append({folder, e});
    }
    return *slot;
}

bool FolderCompare::meets(const FileEnumEntry &e, const QByteArray &thisFolder, const QByteArray &otherFolder,
                          const FileEnum &other, const CompareCriteria &c, const QByteArray &relative,
                          const CompareReport &report)
{
    const FileEnumEntry *o = other.Find(e.name);
    if (!o)
        return c.unique;
    const bool mineFolder = e.kind == FileKind::Folder;
    const bool theirFolder = o->kind == FileKind::Folder;
    if (mineFolder && theirFolder) {
        if (!m_options.includeSubfolders)
            return c.sameTime || c.sameSize;
        return walkBelow(walkPath(thisFolder, e.name), walkPath(otherFolder, e.name), c, relative, report);
    }
    if (mineFolder != theirFolder)
        return c.unique;
    if (m_options.contents) {
        const bool any = c.newer || c.sameTime || c.older || c.larger || c.sameSize || c.smaller;
        return any && (e.size != o->size || e.kind != o->kind
                       || (e.kind == FileKind::File
                           && !SameFileContents(walkPath(thisFolder, e.name), walkPath(otherFolder, e.name), e.size)));
    }
    return FileMeetsCriteria(e, *o, c, m_options.time);
}

bool FolderCompare::walkBelow(const QByteArray &thisFolder, const QByteArray &otherFolder, const CompareCriteria &c,
                              const QByteArray &relative, const CompareReport &report)
{
    if (pollCancel())
        return false;
    const FileEnum &mine = read(thisFolder);
    const FileEnum &other = read(otherFolder);
    bool found = false;
    for (const FileEnumEntry &e : mine.entries()) {
        if (m_progress)
            m_progress->setLine(2, QFile::decodeName(e.name));
        const QByteArray rel = relative + '/' + e.name;
        if (meets(e, thisFolder, otherFolder, other, c, rel, report)) {
            found = true;
            if (!m_options.reportAll)
                return true;
            // A folder is named only through what differs inside it, unless it differs itself.
            if (report && (e.kind != FileKind::Folder || !other.Find(e.name)
                           || other.Find(e.name)->kind != FileKind::Folder || !m_options.includeSubfolders))
                report(rel.mid(1), e);
        }
        if (pollCancel())
            return false;
        if (m_progress)
            m_progress->step();
    }
    return found;
}

QList<QByteArray> FolderCompare::Walk(const QByteArray &thisFolder, const QByteArray &otherFolder,
                                      const CompareCriteria &c, const CompareReport &report)
{
    QList<QByteArray> hits;
    if (pollCancel())
        return hits;
    const FileEnum &mine = read(thisFolder);
    const FileEnum &other = read(otherFolder);
    for (const FileEnumEntry &e : mine.entries()) {
        if (m_progress)
            m_progress->setLine(2, QFile::decodeName(e.name));
        if (meets(e, thisFolder, otherFolder, other, c, QByteArray('/' + e.name), report)) {
            hits.append(e.name);
            const FileEnumEntry *o = other.Find(e.name);
            if (report && (e.kind != FileKind::Folder || !o || o->kind != FileKind::Folder || !m_options.includeSubfolders))
                report(e.name, e);
        }
        if (pollCancel())
            break;
        if (m_progress)
            m_progress->step();
    }
    return hits;
}

} // namespace korv
