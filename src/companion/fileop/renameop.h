#pragma once

#include "companion/fileop/job.h"

namespace korv {

// Renames each of `paths` within its own folder by `mask` (positional), or by star-for-star
// matching against `fromMask` when that is not empty (objects that do not match it keep their
// names). '#' in the mask takes `*counter` and advances it, unless it is -1. A rename never
// replaces an existing name: when a new name is still held by an object of the same batch that
// is itself about to be renamed, that rename waits for the other one; any other clash is reported.
Flow runRename(FileOpJob &job, const QList<QByteArray> &paths, const QString &mask,
               const QString &fromMask, qint32 *counter, const RenameCallback &onRename, void *context);

} // namespace korv
