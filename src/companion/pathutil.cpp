#include "companion/pathutil.h"

#include <QFile>

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

// The kernel gives up with ELOOP after 40 links; so do we, which also ends link cycles.
constexpr int kMaxLinks = 40;

// Pushes the components of `path` so that the first one is taken first (the stack is read from
// its back).
void pushComponents(std::vector<QByteArray> &pending, const QByteArray &path)
{
    const QList<QByteArray> parts = path.split('/');
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if (!it->isEmpty() && *it != ".")
            pending.push_back(*it);
    }
}

QByteArray joined(const std::vector<QByteArray> &parts, qsizetype count)
{
    if (count == 0)
        return QByteArrayLiteral("/");
    QByteArray out;
    for (qsizetype i = 0; i < count; ++i)
        out += '/' + parts[size_t(i)];
    return out;
}

// Empty when the link cannot be read; a link's target is never empty on Linux.
QByteArray readLink(const QByteArray &path, qint64 sizeHint)
{
    qsizetype size = std::max<qsizetype>(qsizetype(sizeHint) + 1, 256);
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray buffer(size, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return {};
        if (n < buffer.size()) {
            buffer.truncate(qsizetype(n));
            return buffer;
        }
        // The link was replaced by a longer one since lstat: try again with more room.
        size *= 2;
    }
    return {};
}

} // namespace

QByteArray resolvePhysicalNative(const QByteArray &path)
{
    if (!path.startsWith('/') || path.contains('\0'))
        return {};

    std::vector<QByteArray> pending;
    pushComponents(pending, path);

    std::vector<QByteArray> out;
    // out[0 .. physical) exist on disk as resolved; anything after was appended as written.
    qsizetype physical = 0;
    int links = 0;

    while (!pending.empty()) {
        const QByteArray part = std::move(pending.back());
        pending.pop_back();
        if (part == "..") {
            if (!out.empty())
                out.pop_back();
            physical = std::min(physical, qsizetype(out.size()));
            continue;
        }
        if (physical < qsizetype(out.size())) {
            out.push_back(part);
            continue;
        }
        out.push_back(part);
        const QByteArray candidate = joined(out, qsizetype(out.size()));
        struct stat st;
        if (::lstat(candidate.constData(), &st) != 0)
            continue; // not there (yet): from here on the path is taken as written
        if (!S_ISLNK(st.st_mode)) {
            ++physical;
            continue;
        }
        out.pop_back();
        if (++links > kMaxLinks)
            return {};
        const QByteArray target = readLink(candidate, st.st_size);
        if (target.isEmpty())
            return {};
        if (target.startsWith('/')) {
            out.clear();
            physical = 0;
        }
        pushComponents(pending, target);
    }
    return joined(out, qsizetype(out.size()));
}

QString resolvePhysical(const QString &path)
{
    const QByteArray resolved = resolvePhysicalNative(QFile::encodeName(path));
    return resolved.isEmpty() ? QString() : QFile::decodeName(resolved);
}

bool isNativePathUnder(const QByteArray &path, const QByteArray &root)
{
    const QByteArray p = resolvePhysicalNative(path);
    const QByteArray r = resolvePhysicalNative(root);
    if (p.isEmpty() || r.isEmpty())
        return false;
    if (r == "/")
        return true;
    // Both are normalised, so a prefix ending on a component boundary is the component test.
    return p == r || (p.startsWith(r) && p.at(r.size()) == '/');
}

bool isPathUnder(const QString &path, const QString &root)
{
    return isNativePathUnder(QFile::encodeName(path), QFile::encodeName(root));
}

bool isSearchableDirectory(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.contains('\0'))
        return false;
    struct stat st;
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && ::access(native.constData(), X_OK) == 0;
}

} // namespace korv
