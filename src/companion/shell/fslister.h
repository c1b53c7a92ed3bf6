#pragma once

#include <QByteArray>

namespace korv {

class ListingChannel;

// Lists the folder at `path` into `channel` and finishes it (0, or the errno of a folder that
// cannot be opened or read). Runs on the calling thread: the names come from getdents64 in large
// reads, then the entries are examined with statx on several threads at once, each building
// complete records (sort keys included) in batches, so nothing is left to do per item on the
// receiving side but to take the batch.
void listDirectory(const QByteArray &path, ListingChannel &channel);

// The same for a folder tree: only folders and links to folders. Only links and entries of
// unknown type are examined; a folder is taken from its directory entry (name and hidden state,
// no times) and anything else is passed over, so a folder costs one read of its names.
void listSubfolders(const QByteArray &path, ListingChannel &channel);

// How many threads a listing uses at most (the calling one included).
int listerThreadCount();

} // namespace korv
