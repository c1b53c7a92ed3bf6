// The mount table: every entry has an absolute, unique mount point; the table written back the way
// the kernel writes it parses to the same entries; the mount holding a path is its longest
// enclosing mount point.

#include "fuzzsupport.h"

#include "companion/shell/volumes.h"

using namespace korv;

namespace {

// The kernel's escaping of mountinfo fields: space, tab, newline and backslash as octal.
QByteArray escape(const QByteArray &field)
{
    QByteArray out;
    for (char c : field) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\' || c == '\0')
            out += '\\' + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out;
}

QString show(const MountEntry &m)
{
    return QString::fromUtf8(m.mountPoint + " | " + m.source + " | " + m.fsType + " | " + m.options).left(500);
}

bool encloses(const QByteArray &mountPoint, const QByteArray &path)
{
    return mountPoint == "/" || path == mountPoint || path.startsWith(QByteArray(mountPoint + '/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<MountEntry> mounts = parseMountInfo(text);

    QByteArray written;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        const MountEntry &m = mounts.at(i);
        FUZZ_CHECK(m.mountPoint.startsWith('/'), show(m));
        for (qsizetype j = 0; j < i; ++j)
            FUZZ_CHECK(mounts.at(j).mountPoint != m.mountPoint, show(m));
        FUZZ_CHECK(!m.isNetwork || isNetworkFsType(m.fsType), show(m));
        written += QByteArray::number(i + 20) + " 1 0:" + QByteArray::number(i) + " / " + escape(m.mountPoint) + ' '
                   + m.options + " shared:1 - " + escape(m.fsType) + ' ' + escape(m.source) + " rw\n";
    }
    const QList<MountEntry> again = parseMountInfo(written);
    FUZZ_CHECK(again.size() == mounts.size(), QString::fromUtf8(written.left(1000)));
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        const MountEntry &a = mounts.at(i);
        const MountEntry &b = again.at(i);
        FUZZ_CHECK(a.mountPoint == b.mountPoint && a.source == b.source && a.fsType == b.fsType
                       && a.options == b.options && a.isNetwork == b.isNetwork && a.isPseudo == b.isPseudo,
                   show(a) + u" / " + show(b));
    }

    // Every mount point, and a path below each, is held by the longest enclosing mount point.
    for (const MountEntry &m : mounts) {
        for (const QByteArray &path : {m.mountPoint, QByteArray(m.mountPoint + "/x")}) {
            const std::optional<MountEntry> holder = mountOf(path, mounts);
            FUZZ_CHECK(holder && encloses(holder->mountPoint, path), show(m));
            for (const MountEntry &other : mounts)
                FUZZ_CHECK(!encloses(other.mountPoint, path) || other.mountPoint.size() <= holder->mountPoint.size(),
                           show(m) + u" / " + show(other));
        }
    }
    return 0;
}
