/*
 * Builds and writes turned copies of picture files. SaveTurnedPicture takes the file's stat and
 * bytes, TurnedPictureData makes the new bytes, and WritePictureFile puts them in place. For JPEG
 * the new bytes come from a lossless libjpeg-turbo transform, or from decoding and encoding again
 * when that transform refuses the size, and CarryJpegMetadata then adds the source's metadata.
 * BMP, PNG and TIFF are decoded whole, turned with iPicture::Transformed and encoded again without
 * metadata. WritePictureFile writes a temporary file in the same folder and renames it over the
 * target only after the data, mode, owner and times are set and synced.
 */
#include "companion/picture/picturesave.h"

#include "companion/fileop/coreio.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <turbojpeg.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

constexpr int kDefaultJpegQuality = 90;

int transformOf(Turn turn)
{
    // The index is `rotation & 3`, so any rotation maps to 0-3. For example, mirror with rotation
    // 1 gives TJXOP_TRANSVERSE.
    static constexpr int kPlain[4] = {TJXOP_NONE, TJXOP_ROT90, TJXOP_ROT180, TJXOP_ROT270};
    // Mirrored first, then turned: these are the same as one flip or transposition each.
    static constexpr int kMirrored[4] = {TJXOP_HFLIP, TJXOP_TRANSVERSE, TJXOP_VFLIP, TJXOP_TRANSPOSE};
    return turn.mirror ? kMirrored[turn.rotation & 3] : kPlain[turn.rotation & 3];
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

const char *writerFormat(int type)
{
    // Null for every type but BMP, JPEG, PNG and TIFF; callers refuse the picture on null.
    switch (type) {
    case IMAGE_BMP:
        return "bmp";
    case IMAGE_JPEG:
        return "jpeg";
    case IMAGE_PNG:
        return "png";
    case IMAGE_TIFF:
        return "tiff";
    default:
        return nullptr;
    }
}

// The whole picture decoded, as stored (orientation not applied).
std::optional<QImage> decodeWhole(const QByteArray &data, const char *format, QString *error)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Pixels stay as stored, so only the explicit Turn is applied and the orientation tag is not
    // applied a second time.
    reader.setAutoTransform(false);
    // The limit is given in MiB: the byte count shifted right by 20.
    reader.setAllocationLimit(int(iPicture::AllocationLimit() >> 20));
    QImage image;
    if (!reader.read(&image)) {
        *error = reader.errorString();
        return std::nullopt;
    }
    return image;
}

std::optional<QByteArray> encode(const QImage &image, const char *format, int quality, QString *error)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A quality of 0 leaves the writer's default.
    if (quality > 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        *error = writer.errorString();
        return std::nullopt;
    }
    return out;
}

} // namespace

int WritePictureFile(const QString &path, const QByteArray &data, const struct stat &like, bool keepOwner,
                     IoFaultHook *hook, const std::atomic_bool *cancel)
{
    CoreIO io(hook);
    const QByteArray native = QFile::encodeName(path);
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    // Both the temporary name and the rename are resolved against this one folder descriptor, so
    // the temporary file is on the same filesystem as the target.
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return errno;
    const QByteArray name = QFile::encodeName(info.fileName());
    QByteArray tempName;
    int fd = -1;
    // Up to 16 random names are tried. O_EXCL fails with EEXIST on a name clash, which gets a new
    // try; any other error ends the loop.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempName = '.' + name + ".part-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        // 0600 keeps the partial file private until fchmod gives it the mode of `like`.
        fd = io.openAt(dirFd, tempName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600, dir + '/' + tempName);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        ::close(dirFd);
        return error;
    }
    const QByteArray tempPath = dir + '/' + tempName;
    int error = 0;
    // A short write with errno 0 is reported as EIO, so a failure never returns 0.
    if (io.pwriteAll(fd, data.constData(), size_t(data.size()), 0, tempPath) != data.size())
        error = errno ? errno : EIO;
    // Owner first: changing it may clear set-id bits that the mode then puts back.
    if (!error && keepOwner && (like.st_uid != ::geteuid() || like.st_gid != ::getegid()))
        io.fchown(fd, like.st_uid, like.st_gid, tempPath); // best effort: only root may give a file away
    if (!error && io.fchmod(fd, like.st_mode & 07777, tempPath) != 0)
        error = errno;
    const struct timespec times[2] = {like.st_atim, like.st_mtim};
    if (!error && io.futimens(fd, times, tempPath) != 0)
        error = errno;
    // The data must reach the disk before the rename, or a crash could leave the target name on an
    // empty or partial file.
    if (!error && io.fdatasync(fd, tempPath) != 0)
        error = errno;
    if (io.close(fd, tempPath) != 0 && !error)
        error = errno;
    // The last moment a stop can still leave the target as it was.
    if (!error && cancel && cancel->load())
        error = ECANCELED;
    if (!error && io.renameAt(dirFd, tempName, dirFd, name, 0, native) != 0)
        error = errno;
    // On any error the temporary file is removed. On success the folder is synced so that the
    // rename itself lasts.
    if (error)
        ::unlinkat(dirFd, tempName.constData(), 0);
    else
        ::fsync(dirFd);
    ::close(dirFd);
    return error;
}

std::optional<QByteArray> TurnJpegLossless(const QByteArray &jpeg, Turn turn)
{
    tjhandle handle = tjInitTransform();
    if (!handle)
        return std::nullopt;
    tjtransform transform{};
    transform.op = transformOf(turn);
    // TJXOPT_PERFECT makes tjTransform fail instead of leaving the partial edge blocks unturned;
    // the nullopt then sends the caller to the re-encoding path.
    transform.options = TJXOPT_PERFECT;
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    const int rc = tjTransform(handle, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                               static_cast<unsigned long>(jpeg.size()), 1, &out, &outSize, &transform, 0);
    std::optional<QByteArray> result;
    if (rc == 0 && out)
        result = QByteArray(reinterpret_cast<const char *>(out), qsizetype(outSize));
    tjFree(out);
    tjDestroy(handle);
    return result;
}

std::optional<QByteArray> TurnedPictureData(const QByteArray &original, int type, Turn turn, int jpegQuality, QString *error)
{
    const char *format = writerFormat(type);
    if (!format) {
        *error = QStringLiteral("this kind of picture cannot be saved turned");
        return std::nullopt;
    }
    if (type != IMAGE_JPEG) {
        const std::optional<QImage> image = decodeWhole(original, format, error);
        if (!image)
            return std::nullopt;
        return encode(iPicture::Transformed(*image, turn), format, 0, error);
    }
    std::optional<QByteArray> turned = TurnJpegLossless(original, turn);
    if (!turned) {
        // Sizes that are no whole number of blocks cannot be turned without loss at the edge:
        // written again at the quality the file had.
        const std::optional<QImage> image = decodeWhole(original, format, error);
        if (!image)
            return std::nullopt;
        turned = encode(iPicture::Transformed(*image, turn), format, jpegQuality > 0 ? jpegQuality : kDefaultJpegQuality,
                        error);
        if (!turned)
            return std::nullopt;
    }
    // The size is read from the turned bytes because a quarter turn swaps the sides: 4000 x 3000
    // stored becomes 3000 x 4000.
    QImageReader sizeReader;
    QBuffer sizeBuffer(&*turned);
    sizeBuffer.open(QIODevice::ReadOnly);
    sizeReader.setDevice(&sizeBuffer);
    const QSize size = sizeReader.size();
    return CarryJpegMetadata(original, *turned, size, error);
}

std::optional<QByteArray> EncodePicture(const QImage &image, int type, int jpegQuality, QString *error)
{
    const char *format = writerFormat(type);
    if (!format) {
        *error = QStringLiteral("this kind of picture cannot be written");
        return std::nullopt;
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Only JPEG takes a quality; any other format keeps the writer's default.
    if (type == IMAGE_JPEG)
        writer.setQuality(jpegQuality > 0 ? jpegQuality : kDefaultJpegQuality);
    if (!writer.write(image)) {
        *error = writer.errorString();
        return std::nullopt;
    }
    return out;
}

QString SaveTurnedPicture(const QString &path, int type, Turn turn, int jpegQuality, IoFaultHook *hook)
{
    // Rejected before any reading, so unsupported types cost no I/O.
    if (!writerFormat(type))
        return QStringLiteral("this kind of picture cannot be saved turned");
    // The times as they are before this reads the file.
    struct stat st;
    // stat comes before reading, so the access time recorded is the one from before this read.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errnoText(errno);
    // Anything that is not a regular file is refused with EINVAL.
    if (!S_ISREG(st.st_mode))
        return errnoText(EINVAL);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray original = file.readAll();
    file.close();
    QString error;
    const std::optional<QByteArray> written = TurnedPictureData(original, type, turn, jpegQuality, &error);
    if (!written)
        return error;
    const int writeError = WritePictureFile(path, *written, st, true, hook);
    return writeError ? errnoText(writeError) : QString();
}

} // namespace korv
