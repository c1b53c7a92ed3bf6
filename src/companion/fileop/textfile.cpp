/*
 * Reads whole files as text and saves text in place through a hidden temporary file in the same
 * folder. ReadText checks the size against a cap and against available memory, reads all the
 * bytes, then detects and decodes them. WriteText resolves links so that the link's target is what
 * gets replaced, encodes the text, and hands the bytes to TextSaver. TextSaver writes a new file,
 * gives it the old file's owner, extended attributes and mode, syncs it, and renames it over the
 * target. On every failure path its destructor closes and removes the temporary.
 */
#include "companion/fileop/coreio.h"
#include "companion/fileop/fileservices.h"
#include "companion/fileop/names.h"
#include "companion/fileop/xattrcopy.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace korv {

namespace {

// What can be had without swapping, in bytes; 0 when unknown.
quint64 memAvailable()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Reads at most the first 8 KiB, where the MemAvailable line has to be found.
    const QByteArray data = f.read(8192);
    for (const QByteArray &line : data.split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        bool ok = false;
        // The value follows the 13-character label and is in kB; for example, "MemAvailable:
        // 123456 kB" gives 123456 * 1024 bytes. A value that does not parse gives 0, the same as
        // unknown.
        const quint64 kb = line.mid(13).trimmed().split(' ').value(0).toULongLong(&ok);
        return ok ? kb * 1024 : 0;
    }
    return 0;
}

// The folder to open for `path`: a bare name lies in the working folder.
QByteArray openableFolderOf(const QByteArray &path)
{
    const QByteArray folder = folderOf(path);
    return folder.isEmpty() ? QByteArrayLiteral(".") : folder;
}

// Errors that mean this folder will not take a new file at all, reported as `refused` when the
// temporary cannot be created.
bool folderRefusal(int e)
{
    return e == EACCES || e == EPERM || e == EROFS || e == EOPNOTSUPP || e == EINVAL || e == EISDIR;
}

// Writes the new file and puts it in place; `tmpName` is unlinked by the caller on failure.
class TextSaver
{
public:
    TextSaver(CoreIO &io, const QByteArray &target) : m_io(io), m_target(target) {}
    ~TextSaver();

    TextWriteResult Save(const QByteArray &bytes);

private:
    // An error code of 0 still counts as failure (EIO), because an empty result means success.
    TextWriteResult fail(int e, bool refused = false)
    {
        return {e ? e : EIO, refused};
    }
    bool createTemp(mode_t mode);
    bool takeOldAttributes(const struct stat &old);

    CoreIO &m_io;
    QByteArray m_target;
    int m_dirFd = -1;
    int m_fd = -1;
    QByteArray m_tmpName;
    QByteArray m_tmpPath;
    bool m_placed = false;
};

// The temporary is closed, then removed through m_dirFd, and the folder descriptor closed only
// after that, since unlinkAt needs it.
TextSaver::~TextSaver()
{
    if (m_fd >= 0)
        m_io.close(m_fd, m_tmpPath);
    if (!m_tmpName.isEmpty() && !m_placed)
        m_io.unlinkAt(m_dirFd, m_tmpName, 0, m_tmpPath);
    if (m_dirFd >= 0)
        ::close(m_dirFd);
}

bool TextSaver::createTemp(mode_t mode)
{
    const QByteArray folder = openableFolderOf(m_target);
    // Hidden name: a dot, at most 200 bytes of the target's name, a dot, then a random base-36
    // number, which keeps it short of the 255-byte name limit.
    const QByteArray base = '.' + lastComponent(m_target).left(200) + '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = base + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const QByteArray path = folder + '/' + name;
        // O_EXCL with O_NOFOLLOW never opens an existing name or a link; only a name clash leads
        // to another attempt, up to 100 in all.
        const int fd = m_io.openAt(m_dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode, path);
        if (fd >= 0) {
            m_fd = fd;
            m_tmpName = name;
            m_tmpPath = path;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

bool TextSaver::takeOldAttributes(const struct stat &old)
{
    mode_t mode = old.st_mode & 07777;
    // Only EPERM, which an unprivileged user gets when handing a file to someone else, is
    // tolerated; any other chown failure fails the save.
    if (m_io.fchown(m_fd, old.st_uid, old.st_gid, m_tmpPath) != 0) {
        if (errno != EPERM)
            return false;
        // The file now belongs to whoever saves it: it must not carry rights in another's name.
        struct stat now;
        if (::fstat(m_fd, &now) == 0) {
            if (now.st_uid != old.st_uid)
                mode &= ~mode_t(S_ISUID | S_ISGID);
            else if (now.st_gid != old.st_gid)
                mode &= ~mode_t(S_ISGID);
        }
    }
    // The old file is opened by name only to read its extended attributes; if it cannot be opened,
    // the attributes are left out and the save goes on.
    const int oldFd = ::openat(m_dirFd, lastComponent(m_target).constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (oldFd >= 0) {
        const int e = copyXattrs(m_io, oldFd, m_fd, false, old.st_uid == ::geteuid(), m_tmpPath);
        ::close(oldFd);
        if (e != 0) {
            errno = e;
            return false;
        }
    }
    // The mode is set after the chown because a chown can clear the set-user-ID and set-group-ID
    // bits.
    return m_io.fchmod(m_fd, mode, m_tmpPath) == 0;
}

TextWriteResult TextSaver::Save(const QByteArray &bytes)
{
    const QByteArray folder = openableFolderOf(m_target);
    // Every later step works relative to this descriptor, so the temporary and the rename stay in
    // the target's folder.
    m_dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0)
        return fail(errno);
    const QByteArray name = lastComponent(m_target);
    struct stat old;
    // The lstat-style call sees a link as a link, and a link is refused with ENODEV like any other
    // non-regular file.
    const bool hadOld = ::fstatat(m_dirFd, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (hadOld && !S_ISREG(old.st_mode))
        return fail(S_ISDIR(old.st_mode) ? EISDIR : ENODEV);

    // Until it has the old file's mode nobody else may read the new one; a new file takes the
    // user's umask as any other program's would.
    if (!createTemp(hadOld ? 0600 : 0666)) {
        const int e = errno;
        return fail(e, folderRefusal(e));
    }
    // A short write counts as failure.
    if (m_io.pwriteAll(m_fd, bytes.constData(), size_t(bytes.size()), 0, m_tmpPath) != bytes.size())
        return fail(errno);
    if (hadOld && !takeOldAttributes(old))
        return fail(errno);
    // The data reaches the disk before the name points at it, so a crash cannot leave an empty
    // file under the real name.
    if (m_io.fdatasync(m_fd, m_tmpPath) != 0)
        return fail(errno);
    // Cleared before closing, so the destructor never closes the descriptor a second time, even
    // when this close fails.
    const int fd = std::exchange(m_fd, -1);
    if (m_io.close(fd, m_tmpPath) != 0)
        return fail(errno);
    // Flags 0 replace any existing file in one step, so the name always shows either the old file
    // or the new one.
    if (m_io.renameAt(m_dirFd, m_tmpName, m_dirFd, name, 0, m_target) != 0)
        return fail(errno);
    m_placed = true;
    // The new name itself must survive a crash too.
    ::fsync(m_dirFd);
    return {};
}

} // namespace

bool CSFile::TextSizeFits(quint64 size)
{
    // Beyond the fixed cap, a file needs four times its size in available memory; for example, 1
    // GiB needs 4 GiB. When available memory cannot be read, only the cap applies.
    if (size > kMaxTextFileSize)
        return false;
    const quint64 available = memAvailable();
    return available == 0 || size * 4 <= available;
}

qint64 CSFile::GetFileSizeForText(const QByteArray &path, int *error)
{
    struct stat st;
    // stat follows links, so the size is that of the file a link leads to.
    if (::stat(path.constData(), &st) != 0) {
        *error = errno;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return -1;
    }
    if (!TextSizeFits(quint64(st.st_size))) {
        *error = EFBIG;
        return -1;
    }
    *error = 0;
    return qint64(st.st_size);
}

bool CSFile::ReadText(const QByteArray &path, QString *text, TextFormat *format, QChar replacement, int *error)
{
    text->clear();
    CoreFile file;
    if (!file.Open(path, CoreFile::ModeRead)) {
        *error = file.LastError();
        return false;
    }
    const qint64 size = file.Size();
    if (size < 0) {
        *error = file.LastError() ? file.LastError() : EIO;
        return false;
    }
    if (!TextSizeFits(quint64(size))) {
        *error = EFBIG;
        return false;
    }
    // Buffer sized from the earlier Size(); a file that grew after that is read only up to that
    // size.
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.Read(bytes.data() + done, size - done);
        if (n < 0) {
            *error = file.LastError();
            return false;
        }
        if (n == 0)
            break; // the file shrank meanwhile: what is there is the text
        done += n;
    }
    bytes.truncate(done);
    // Only empty bytes give a negative count, hence kErrorEmpty.
    if (GetTextSize(bytes, format) < 0) {
        *error = kErrorEmpty;
        return false;
    }
    if (!GetText(bytes, *format, replacement, text)) {
        *error = EILSEQ;
        return false;
    }
    *error = 0;
    return true;
}

qsizetype CSFile::GetTextSize(QByteArrayView bytes, TextFormat *format)
{
    *format = DetectTextFormat(bytes);
    switch (format->fmt) {
    case CSFTF_None:
        return -1;
    case CSFTF_Unicode:
    case CSFTF_UnicodeBE:
        // Detection gives UTF-16 only with a mark, so the two mark bytes are always subtracted.
        return (bytes.size() - 2) / 2;
    case CSFTF_Utf8: {
        // Every byte but a continuation byte starts one character; those above U+FFFF take two
        // units.
        qsizetype units = 0;
        for (qsizetype i = format->bom ? 3 : 0; i < bytes.size(); ++i) {
            const auto b = quint8(bytes[i]);
            // For example, C3 A9 counts one unit, and a four-byte sequence starting F0 counts two,
            // its lead byte adding once for itself and once more.
            units += (b & 0xC0) != 0x80;
            units += b >= 0xF0;
        }
        return units;
    }
    default:
        return bytes.size();
    }
}

bool CSFile::GetText(QByteArrayView bytes, TextFormat format, QChar replacement, QString *text)
{
    return DecodeText(bytes, format, replacement, text);
}

TextWriteResult CSFile::WriteText(const QByteArray &path, QStringView text, TextFormat format, CoreIO *io)
{
    // Binary and unknown formats cannot be written back.
    if (path.isEmpty() || format.fmt == CSFTF_None || format.fmt == CSFTF_Binary)
        return {EINVAL, false};
    CoreIO own;
    // A local CoreIO is used when the caller gives none; it lives until Save returns.
    TextSaver saver(io ? *io : own, ResolveLinks(path));
    return saver.Save(EncodeText(text, format));
}

TextWriteResult CSFile::WriteText(const QString &path, QStringView text, TextFormat format, CoreIO *io)
{
    return WriteText(QFile::encodeName(path), text, format, io);
}

QByteArray CSFile::ResolveLinks(const QByteArray &path)
{
    if (char *real = ::realpath(path.constData(), nullptr)) {
        QByteArray out(real);
        std::free(real);
        return out;
    }
    // A link to a name that does not exist yet: the save creates its target.
    QByteArray current = path;
    // When realpath fails, links are followed by hand for at most 40 hops. A hop stops as soon as
    // readlink fails, that is, at a name that is not a link or does not exist.
    for (int hops = 0; hops < 40; ++hops) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(current.constData(), buffer, sizeof buffer);
        if (n <= 0)
            return current;
        // readlink adds no terminator, so n gives the length; a relative target is joined to the
        // folder of the link that holds it.
        const QByteArray target(buffer, n);
        current = target.startsWith('/') ? target : joinPath(openableFolderOf(current), target);
    }
    return current;
}

bool CSFile::IsSameFile(const QByteArray &a, const QByteArray &b)
{
    struct stat sa, sb;
    // Same device and inode after following links; false when either path cannot be stat'ed.
    return ::stat(a.constData(), &sa) == 0 && ::stat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

bool CSFile::FolderRefusesNewFile(const QByteArray &path, bool *readOnlyMount)
{
    const QByteArray folder = openableFolderOf(ResolveLinks(path));
    struct statvfs vfs;
    // A statvfs failure counts as not read-only, leaving the decision to the access check.
    const bool ro = ::statvfs(folder.constData(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
    if (readOnlyMount)
        *readOnlyMount = ro;
    // AT_EACCESS tests with the effective IDs, which are the ones the save runs with; the folder
    // needs write and search rights.
    return ro || ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0;
}

} // namespace korv
