#pragma once

#include "companion/fileop/coreio.h"

namespace korv {

// Copies the extended attributes of the open object `in` to the open object `out`: user data
// (user.*), access control lists (system.posix_acl_*; the default list only for folders), and
// trusted.* and security.* where the caller's rights allow it. File capabilities
// (security.capability) are carried only with `keepCapabilities`, for the same reason set-user
// bits are: a copy belonging to someone else must not gain rights. Attributes tied to the
// original inode (security.evm) or to another system's layout are left out.
//
// A destination that refuses an attribute (no support for extended attributes, no right to set
// it, too large for the file system, no room for attributes) loses that attribute only: the
// data is complete and the copy stands, as with `cp -a`. Only an I/O error fails the copy.
// Returns 0 or an errno value.
int copyXattrs(CoreIO &io, int in, int out, bool isFolder, bool keepCapabilities, const QByteArray &dstPath);

} // namespace korv
