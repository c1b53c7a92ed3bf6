/*
 * Builds a synchronization plan from one walk of the source and destination trees, before anything
 * is written. PlanSync hands the options to a Planner. Its run pairs each selected top-level name
 * with its namesake in the destination, and pair picks an action for it. From there the walk
 * descends through enter when both sides are folders, or through createContents when the
 * destination lacks the folder. Items are appended in walk order, so a folder's CreateFolder
 * always comes before its contents. Listings are kept as a stack of FileEnum that read pushes and
 * release pops, innermost first.
 */
#include "companion/fileop/syncplan.h"

#include "companion/progress.h"
#include "companion/shell/masks.h"

#include <QFile>

#include <sys/stat.h>

#include <deque>

namespace korv {

namespace {

// Joins without doubling a slash: "/a/" with "b" and "/a" with "b" both give "/a/b".
QByteArray planPath(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? QByteArray(folder + name) : QByteArray(folder + '/' + name);
}

class Planner
{
public:
    Planner(const SyncOptions &o, Progress *progress, SyncPlan &plan)
        : m_o(o)
        , m_progress(progress)
        , m_plan(plan)
        , m_inclFiles(o.includeFiles)
        , m_exclFiles(o.excludeFiles)
        , m_inclFolders(o.includeFolders)
        , m_exclFolders(o.excludeFolders)
    {
    }

    void run(const QByteArray &source, const QByteArray &dest)
    {
        // Nothing selected is nothing to do, never everything (nor the orphans of everything).
        if (m_o.selection.isEmpty())
            return;
        // The device and inode of each root let the walk recognise one root when it meets it as a
        // subfolder of the other. Where stat fails, the identity stays {0, 0}.
        struct stat s, d;
        if (::stat(source.constData(), &s) == 0)
            m_sourceId = {s.st_dev, s.st_ino};
        if (::stat(dest.constData(), &d) == 0)
            m_destId = {d.st_dev, d.st_ino};
        const FileEnum *src = read(source);
        const FileEnum *dst = read(dest);
        // An unreadable root is already listed in plan.unreadable by read, and the plan then holds
        // no items.
        if (!src || !dst)
            return;
        // Top-level names are not run through the masks; a selected name that the source listing
        // lacks is skipped.
        for (const QByteArray &name : m_o.selection) {
            const FileEnumEntry *e = src->Find(name);
            if (!e || isOtherRoot(*e, m_destId))
                continue;
            pair(source, dest, name, e, dst->Find(name));
            if (cancelled())
                return;
        }
        // Top-level orphans are looked at only on request, and then across the whole destination
        // folder, not just the selection; orphan still applies the masks.
        if (!m_o.deleteUnselectedOrphans)
            return;
        for (const FileEnumEntry &e : dst->entries()) {
            if (!src->Find(e.name) && !isOtherRoot(e, m_sourceId))
                orphan(e.name, e);
        }
    }

private:
    using Identity = QPair<dev_t, ino_t>;

    bool cancelled()
    {
        // Once seen, cancellation stays set in the plan, so every later check returns true without
        // asking the progress again.
        if (!m_plan.cancelled && m_progress && m_progress->isCancelled())
            m_plan.cancelled = true;
        return m_plan.cancelled;
    }

    const FileEnum *read(const QByteArray &folder)
    {
        // Pushing onto a deque keeps the outer listings' addresses valid, so pointers returned
        // earlier stay usable. On a read error the new entry is popped again and the folder is
        // recorded with its errno.
        m_enums.emplace_back();
        FileEnum &e = m_enums.back();
        if (const int error = e.Read(folder)) {
            m_plan.unreadable.append({folder, error});
            m_enums.pop_back();
            return nullptr;
        }
        return &e;
    }

    void release(const FileEnum *e)
    {
        // Only the innermost listing is popped; a null or outer pointer is ignored. Callers must
        // therefore release in the reverse order of their reads, as enter does with dst before
        // src.
        if (e && !m_enums.empty() && &m_enums.back() == e)
            m_enums.pop_back();
    }

    // The destination folder met in the source walk (or the source in the destination's).
    static bool isOtherRoot(const FileEnumEntry &e, const Identity &root)
    {
        return e.kind == FileKind::Folder && e.dev == root.first && e.ino == root.second;
    }

    bool passes(const FileEnumEntry &e) const
    {
        // Folders and files have separate filters. A name passes when the include filter is empty
        // or matches it, and the exclude filter does not match it.
        const QString name = QFile::decodeName(e.name);
        const bool folder = e.kind == FileKind::Folder;
        const Filter &incl = folder ? m_inclFolders : m_inclFiles;
        const Filter &excl = folder ? m_exclFolders : m_exclFiles;
        return (incl.isEmpty() || incl.Match(name)) && !excl.Match(name);
    }

    void add(SyncAction action, const QByteArray &rel, const FileEnumEntry *src, const FileEnumEntry *dst)
    {
        // A missing side becomes a default FileEnumEntry. Every item starts checked, and the
        // progress advances once per item with its relative path shown.
        SyncItem item{action, rel, src ? *src : FileEnumEntry{}, dst ? *dst : FileEnumEntry{}, true};
        m_plan.items.append(std::move(item));
        if (m_progress) {
            m_progress->setLine(1, QFile::decodeName(rel));
            m_progress->step();
        }
    }

    // One source object and its namesake in the destination, if any.
    void pair(const QByteArray &srcFolder, const QByteArray &dstFolder, const QByteArray &rel, const FileEnumEntry *s,
              const FileEnumEntry *d)
    {
        // The source object missing in the destination is created, subject to the options. A
        // folder against a file is a Conflict. Two folders are entered only with updateFolders.
        // When createFolders is off, a missing folder's contents are not planned either.
        const bool srcFolderKind = s->kind == FileKind::Folder;
        if (!d) {
            if (srcFolderKind) {
                if (m_o.createFolders) {
                    add(SyncAction::CreateFolder, rel, s, nullptr);
                    createContents(planPath(srcFolder, s->name), rel);
                }
            } else if (m_o.createFiles) {
                add(SyncAction::CreateFile, rel, s, nullptr);
            }
            return;
        }
        const bool dstFolderKind = d->kind == FileKind::Folder;
        if (srcFolderKind != dstFolderKind) {
            add(SyncAction::Conflict, rel, s, d);
            return;
        }
        if (srcFolderKind) {
            if (m_o.updateFolders)
                enter(planPath(srcFolder, s->name), planPath(dstFolder, d->name), rel);
            return;
        }
        // A positive result means the source is newer. For example, a source written at 10:05
        // against a destination written at 10:00 gives UpdateFile. Equal times with different
        // sizes give UpdateSize only when that option is on. A newer destination is replaced only
        // with restoreOlder.
        const int t = FileEnum::CompareLastWrite(*s, *d, m_o.time);
        if (t > 0) {
            if (m_o.updateFiles)
                add(SyncAction::UpdateFile, rel, s, d);
        } else if (t == 0) {
            if (m_o.updateEqualTimeSizeDiffers && FileEnum::CompareSize(*s, *d) != 0)
                add(SyncAction::UpdateSize, rel, s, d);
        } else if (m_o.restoreOlder) {
            add(SyncAction::RestoreOlder, rel, s, d);
        }
    }

    void orphan(const QByteArray &rel, const FileEnumEntry &d)
    {
        // Orphans below the top level pass the same masks as source objects, so an excluded name
        // in the destination is never deleted.
        if (!passes(d))
            return;
        if (d.kind == FileKind::Folder) {
            if (m_o.deleteOrphanFolders)
                add(SyncAction::DeleteFolder, rel, nullptr, &d);
        } else if (m_o.deleteOrphanFiles) {
            add(SyncAction::DeleteFile, rel, nullptr, &d);
        }
    }

    // Two folders: what passes the masks is paired; what only the destination holds is an orphan.
    void enter(const QByteArray &srcPath, const QByteArray &dstPath, const QByteArray &rel)
    {
        if (cancelled())
            return;
        const FileEnum *src = read(srcPath);
        if (!src)
            return;
        // The source listing is released on this path too, so the stack stays balanced.
        const FileEnum *dst = read(dstPath);
        if (!dst) {
            release(src);
            return;
        }
        for (const FileEnumEntry &e : src->entries()) {
            if (!passes(e) || isOtherRoot(e, m_destId))
                continue;
            pair(srcPath, dstPath, rel + '/' + e.name, &e, dst->Find(e.name));
            if (cancelled())
                break;
        }
        // The cancel check runs per entry, so no orphan is added after a cancel.
        for (const FileEnumEntry &e : dst->entries()) {
            if (!cancelled() && !src->Find(e.name) && !isOtherRoot(e, m_sourceId))
                orphan(rel + '/' + e.name, e);
        }
        // Inner listing first, matching the order in which they were read.
        release(dst);
        release(src);
    }

    // A new folder's contents, all to be created.
    void createContents(const QByteArray &srcPath, const QByteArray &rel)
    {
        // The whole subtree is planned as creations: each folder's CreateFolder is added before
        // its children, and the walk recurses into it at once.
        if (cancelled())
            return;
        const FileEnum *src = read(srcPath);
        if (!src)
            return;
        for (const FileEnumEntry &e : src->entries()) {
            if (!passes(e) || isOtherRoot(e, m_destId))
                continue;
            const QByteArray childRel = rel + '/' + e.name;
            if (e.kind == FileKind::Folder) {
                add(SyncAction::CreateFolder, childRel, &e, nullptr);
                createContents(planPath(srcPath, e.name), childRel);
            } else {
                add(SyncAction::CreateFile, childRel, &e, nullptr);
            }
            if (cancelled())
                break;
        }
        release(src);
    }

    const SyncOptions &m_o;
    Progress *m_progress;
    SyncPlan &m_plan;
    Filter m_inclFiles, m_exclFiles, m_inclFolders, m_exclFolders;
    // {0, 0} stands for a root that could not be stat'ed.
    Identity m_sourceId{0, 0};
    Identity m_destId{0, 0};
    // The folders being walked, deepest last: one listing per level is held at a time, and a
    // deque keeps the outer ones where they are while inner ones come and go.
    std::deque<FileEnum> m_enums;
};

} // namespace

// When progress reports a cancel, the returned plan has cancelled set and holds only the items
// found up to then.
SyncPlan PlanSync(const QByteArray &source, const QByteArray &destination, const SyncOptions &options, Progress *progress)
{
    SyncPlan plan;
    Planner(options, progress, plan).run(source, destination);
    return plan;
}

} // namespace korv
