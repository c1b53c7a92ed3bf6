#include "companion/fileop/xattrcopy.h"

#include <cerrno>
#include <cstring>

namespace korv {

namespace {

bool startsWith(const char *name, const char *prefix)
{
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

bool wanted(const char *name, bool isFolder, bool keepCapabilities)
{
    if (startsWith(name, "user.") || startsWith(name, "trusted.")) {
        // Old XFS keeps its own ACLs here; they describe the source's file system only.
        return !startsWith(name, "trusted.SGI_");
    }
    if (startsWith(name, "system."))
        return std::strcmp(name, "system.posix_acl_access") == 0
            || (isFolder && std::strcmp(name, "system.posix_acl_default") == 0);
    if (std::strcmp(name, "security.capability") == 0)
        return keepCapabilities && !isFolder;
    if (std::strcmp(name, "security.evm") == 0)
        return false; // a signature over the original inode: it would fail on the copy
    return startsWith(name, "security.");
}

// Reads with a small buffer first and grows it only for the rare large value.
ssize_t readValue(CoreIO &io, int fd, const char *name, QByteArray *value)
{
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t n = io.getXattr(fd, name, value->data(), size_t(value->size()));
        if (n >= 0)
            return n;
        if (errno != ERANGE)
            return -1;
        const ssize_t need = io.getXattr(fd, name, nullptr, 0);
        if (need < 0)
            return -1;
        value->resize(qMax<qsizetype>(qsizetype(need), value->size() * 2));
    }
    errno = ERANGE;
    return -1;
}

} // namespace

int copyXattrs(CoreIO &io, int in, int out, bool isFolder, bool keepCapabilities, const QByteArray &dstPath)
{
    char small[1024];
    QByteArray large;
    char *names = small;
    ssize_t length = io.listXattrs(in, names, sizeof small);
    while (length < 0 && errno == ERANGE) {
        const ssize_t need = io.listXattrs(in, nullptr, 0);
        if (need < 0)
            break;
        large.resize(qsizetype(need) + 256);
        names = large.data();
        length = io.listXattrs(in, names, size_t(large.size()));
    }
    if (length < 0)
        return errno == EIO ? EIO : 0; // a source without extended attributes has none to copy
    QByteArray value(4096, Qt::Uninitialized);
    for (const char *name = names; name < names + length; name += std::strlen(name) + 1) {
        if (!wanted(name, isFolder, keepCapabilities))
            continue;
        const ssize_t n = readValue(io, in, name, &value);
        if (n < 0) {
            if (errno == EIO)
                return EIO;
            continue; // removed meanwhile, or not ours to read
        }
        if (io.setXattr(out, name, value.constData(), size_t(n), dstPath) != 0 && errno == EIO)
            return EIO;
    }
    return 0;
}

} // namespace korv
