#pragma once

#include "companion/fileop/job.h"

namespace korv {

// Deletes objects for good, to the Trash, or wiped, for one job. Nothing here ever follows a
// symbolic link: deleting a link removes the link, never what it points to, and a walk never
// leaves the tree it was given.
class Deleter
{
public:
    explicit Deleter(FileOpJob &job) : m_job(job) {}

    Flow removeForGood(const Loc &obj, unsigned char typeHint = 0);
    // To the Trash; what the Trash cannot take is deleted for good only if the user agrees.
    Flow toTrash(const Loc &obj);
    // Overwrites the content of every file `passes` times (each pass reaching the disk), empties
    // it, renames it to a random name and removes it; folders are emptied that way and removed.
    Flow wipe(const Loc &obj, int passes, unsigned char typeHint = 0);

private:
    Flow wipeFile(const Loc &obj);
    // Renames the object to a random name of its folder (so the old name is gone from the folder
    // too) and removes it.
    Flow scrubName(const Loc &obj, bool isFolder);

    FileOpJob &m_job;
    int m_passes = 1;
};

} // namespace korv
