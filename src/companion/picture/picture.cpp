/*
 * Loads pictures for display and gives the geometry helpers that show them. The format is taken
 * from the file's leading bytes and accepted only when Qt has a reader for it. JPEGs are also
 * checked for a parsable header and an end marker after the first scan, and their encoder quality
 * is estimated. Decoding is bounded by an allocation limit taken from available memory, and a
 * picture may be scaled down to fit a size while it is read. The orientation tag is recorded
 * instead of applied. Render and Transformed apply a Turn, and the orientation functions convert
 * between tags, Qt transformations and Turns. A failed load leaves only the error and, where
 * useful, the declared size and type.
 */
#include "companion/picture/picture.h"

#include "companion/picture/jpegheader.h"
#include "companion/picture/picturestrids.h"
#include "companion/msgbox.h"
#include "companion/strings.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korv {

namespace {

// Enough for every marker segment a camera writes before the picture data (Exif with its
// thumbnail, colour profiles, maker notes); a header longer than that is not checked for a cut end.
constexpr qint64 kJpegHeadLimit = 1024 * 1024;
// 256 MiB and 2 GiB, the bounds that AllocationLimit clamps to.
constexpr qint64 kMinAllocation = qint64(256) << 20;
constexpr qint64 kMaxAllocation = qint64(2) << 30;

// The Qt reader format name for each type. Any other value gets nullptr, which readerAvailable
// treats as unsupported.
const char *formatOf(int type)
{
    switch (type) {
    case IMAGE_BMP:
        return "bmp";
    case IMAGE_GIF:
        return "gif";
    case IMAGE_JPEG:
        return "jpeg";
    case IMAGE_ICO:
        return "ico";
    case IMAGE_WEBP:
        return "webp";
    case IMAGE_PNG:
        return "png";
    case IMAGE_TIFF:
        return "tiff";
    case IMAGE_PNM:
        return "ppm";
    default:
        return nullptr;
    }
}

bool readerAvailable(int type)
{
    // The list of formats is built once, on the first call.
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    const char *format = formatOf(type);
    return format && formats.contains(QByteArray(format));
}

int headType(QByteArrayView h)
{
    // Returns 0 past the end of the data, so the tests below never read beyond a short head.
    const auto at = [&](qsizetype i) { return i < h.size() ? uchar(h[i]) : 0; };
    const auto starts = [&](const char *magic, qsizetype length, qsizetype offset = 0) {
        return h.size() >= offset + length && std::memcmp(h.data() + offset, magic, size_t(length)) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3))
        return IMAGE_JPEG;
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return IMAGE_PNG;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return IMAGE_GIF;
    // Besides the two-byte signature, at least 18 bytes must be present.
    if (starts("BM", 2) && h.size() >= 18)
        return IMAGE_BMP;
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return IMAGE_TIFF;
    if (starts("RIFF", 4) && starts("WEBP", 4, 8))
        return IMAGE_WEBP;
    // This four-byte prefix is accepted only with a nonzero byte at offset 4 or 5.
    if (starts("\0\0\1\0", 4) && at(4) + at(5) > 0)
        return IMAGE_ICO;
    // A 'P', a digit from 1 to 6, then whitespace.
    if (at(0) == 'P' && at(1) >= '1' && at(1) <= '6' && (at(2) == ' ' || at(2) == '\n' || at(2) == '\r' || at(2) == '\t'))
        return IMAGE_PNM;
    return IMAGE_NONE;
}

// Maps a single Qt transformation to its orientation tag 2-8. None and any other value give 0.
int tagOf(QImageIOHandler::Transformations t)
{
    switch (int(t)) {
    case QImageIOHandler::TransformationMirror:
        return 2;
    case QImageIOHandler::TransformationRotate180:
        return 3;
    case QImageIOHandler::TransformationFlip:
        return 4;
    case QImageIOHandler::TransformationFlipAndRotate90:
        return 5;
    case QImageIOHandler::TransformationRotate90:
        return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90:
        return 7;
    case QImageIOHandler::TransformationRotate270:
        return 8;
    default:
        return 0;
    }
}

// Opens a regular file without blocking on anything else (a FIFO, a device); -1 otherwise.
int openRegular(const QString &path, qint64 *size)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO. The type is checked on the open
    // descriptor, and `size` is set only on success.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    *size = st.st_size;
    return fd;
}

// Reads by absolute offset from 0, so the descriptor's file position is left where it was for the
// QFile and the reader that use it next. Stops at end of file or on an error, and the buffer is
// cut to what was read.
QByteArray readHead(int fd, qint64 length)
{
    QByteArray head(length, Qt::Uninitialized);
    qint64 got = 0;
    while (got < length) {
        const ssize_t r = ::pread(fd, head.data() + got, size_t(length - got), got);
        if (r <= 0)
            break;
        got += r;
    }
    head.truncate(got);
    return head;
}

} // namespace

// Returns the quarter-turn count and mirror flag for tags 2-8. Tag 1 and unknown tags give a
// default Turn.
Turn TurnOfOrientation(int tag)
{
    switch (tag) {
    case 2:
        return {0, true};
    case 3:
        return {2, false};
    case 4:
        return {2, true};
    case 5:
        return {3, true};
    case 6:
        return {1, false};
    case 7:
        return {1, true};
    case 8:
        return {3, false};
    default:
        return {};
    }
}

// The inverse of tagOf, found by trying each transformation. Unknown tags give TransformationNone.
QImageIOHandler::Transformations TransformationOfOrientation(int tag)
{
    for (const QImageIOHandler::Transformation t :
         {QImageIOHandler::TransformationMirror, QImageIOHandler::TransformationRotate180, QImageIOHandler::TransformationFlip,
          QImageIOHandler::TransformationFlipAndRotate90, QImageIOHandler::TransformationRotate90,
          QImageIOHandler::TransformationMirrorAndRotate90, QImageIOHandler::TransformationRotate270}) {
        if (tagOf(t) == tag)
            return t;
    }
    return QImageIOHandler::TransformationNone;
}

// Searches for the tag whose Turn matches, with the rotation reduced modulo 4. Example: Turn{5,
// false} is compared as {1, false} and gives tag 6. With no match the result is 1.
int OrientationOfTurn(Turn turn)
{
    for (int tag = 1; tag <= 8; ++tag) {
        if (TurnOfOrientation(tag) == Turn{turn.rotation & 3, turn.mirror})
            return tag;
    }
    return 1;
}

int iPicture::ImageTypeOfHeader(QByteArrayView head)
{
    const int type = headType(head);
    return readerAvailable(type) ? type : IMAGE_NONE;
}

int iPicture::GetImageType(const QString &path)
{
    qint64 size = 0;
    const int fd = openRegular(path, &size);
    if (fd < 0)
        return IMAGE_NONE;
    // 32 bytes cover every signature headType tests; the furthest ends at byte 12.
    const QByteArray head = readHead(fd, 32);
    ::close(fd);
    return ImageTypeOfHeader(head);
}

// Takes a quarter of MemAvailable (given in kB) and clamps it to 256 MiB–2 GiB. Example: 8,000,000
// kB gives 8,192,000,000 bytes, and a quarter of that is 2,048,000,000, under the cap. An
// unreadable or missing entry gives 0, so the result is the 256 MiB floor.
qint64 iPicture::AllocationLimit()
{
    qint64 available = 0;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        const QByteArray text = meminfo.read(8192);
        const qsizetype at = text.indexOf("MemAvailable:");
        if (at >= 0) {
            const QByteArray line = text.mid(at + 13, text.indexOf('\n', at) - at - 13).trimmed();
            // After trimming, the first space-separated field is the number that comes before its
            // unit.
            available = line.split(' ').value(0).toLongLong() * 1024;
        }
    }
    return std::clamp(available / 4, kMinAllocation, kMaxAllocation);
}

void iPicture::Clear()
{
    m_image = QImage();
    m_size = QSize();
    m_type = IMAGE_NONE;
    m_orientation = 0;
    m_jpegQuality = 0;
    m_error = PictureError::None;
}

// The other state is cleared. For TooLarge the type stays, so the caller can still tell what kind
// of picture was refused.
bool iPicture::fail(PictureError error)
{
    const QSize size = m_size;
    const int type = m_type;
    Clear();
    m_error = error;
    // The declared size stays for the reason's text; the type for what the caller asks next.
    m_size = size;
    m_type = error == PictureError::TooLarge ? type : IMAGE_NONE;
    return false;
}

QString iPicture::Reason() const
{
    switch (m_error) {
    case PictureError::None:
        return {};
    case PictureError::NotFile:
        return ResStr(IDS_PIC_NOT_FILE);
    case PictureError::NotImage:
        return ResStr(IDS_PIC_NOT_IMAGE);
    case PictureError::Damaged:
        return ResStr(IDS_PIC_DAMAGED);
    case PictureError::TooLarge:
        // The message is filled with the size the file declared.
        return formatMsg(ResStr(IDS_PIC_TOO_LARGE), {MsgArg(m_size.width()), MsgArg(m_size.height())});
    }
    return {};
}

bool iPicture::Load(const QString &path, QSize fitInto)
{
    Clear();
    qint64 size = 0;
    // The descriptor goes both to the QFile and to `load`, which needs it for positional reads
    // that leave the reader's position alone.
    const int fd = openRegular(path, &size);
    if (fd < 0)
        return fail(PictureError::NotFile);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(PictureError::NotFile);
    }
    return load(file, fd, size, fitInto);
}

bool iPicture::LoadData(const QByteArray &data, QSize fitInto)
{
    Clear();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // An fd of -1 makes `load` run its checks through `peek` on the buffer.
    return load(buffer, -1, data.size(), fitInto);
}

bool iPicture::load(QIODevice &device, int fd, qint64 fileSize, QSize fitInto)
{
    // Both paths read the head without consuming it, so the image reader still starts at offset 0.
    const QByteArray head = fd >= 0 ? readHead(fd, std::min(fileSize, kJpegHeadLimit))
                                    : device.peek(kJpegHeadLimit);
    m_type = ImageTypeOfHeader(head);
    if (m_type == IMAGE_NONE)
        return fail(PictureError::NotImage);

    std::optional<JpegHeader> jpeg;
    if (m_type == IMAGE_JPEG) {
        jpeg = ParseJpegHeader(head);
        if (!jpeg)
            return fail(PictureError::Damaged);
        // A cut-off file would decode with its missing part grey and look whole.
        if (jpeg->scanOffset > 0) {
            const bool ended = fd >= 0 ? JpegHasEnd(fd, jpeg->scanOffset, fileSize)
                                       : device.peek(fileSize).mid(jpeg->scanOffset).contains("\xFF\xD9");
            if (!ended)
                return fail(PictureError::Damaged);
        } else if (head.size() < std::min(fileSize, kJpegHeadLimit) || fileSize <= kJpegHeadLimit) {
            return fail(PictureError::Damaged); // no picture data at all
        }
    }

    QImageReader reader(&device, formatOf(m_type));
    // Auto-transform is off: the orientation is only recorded in `m_orientation` and is applied
    // later through a Turn.
    reader.setAutoTransform(false);
    const qint64 limit = AllocationLimit();
    // The limit is passed in MiB. Example: a 2 GiB limit becomes 2048.
    reader.setAllocationLimit(int(limit >> 20));
    const QSize declared = reader.size();
    if (declared.isValid()) {
        m_size = declared;
        // Assumes 4 bytes per pixel. Example: 30000×20000 needs 2.4 billion bytes, which is over
        // even the 2 GiB cap, so it is refused before decoding.
        if (qint64(declared.width()) * declared.height() * 4 > limit)
            return fail(PictureError::TooLarge);
        if (fitInto.isValid() && (declared.width() > fitInto.width() || declared.height() > fitInto.height()))
            reader.setScaledSize(declared.scaled(fitInto, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    // Read from the reader before decoding.
    m_orientation = tagOf(reader.transformation());
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return fail(PictureError::Damaged);
    if (!declared.isValid()) {
        // Formats that only know their size once decoded: the allocation limit held meanwhile.
        m_size = image.size();
        if (fitInto.isValid() && (image.width() > fitInto.width() || image.height() > fitInto.height()))
            image = image.scaled(fitInto, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const int orientation = m_orientation;
    const int type = m_type;
    const QSize stored = m_size;
    // Success: the error goes back to None while the orientation, type and size recorded above are
    // kept.
    m_error = PictureError::None;
    m_image = std::move(image);
    m_orientation = orientation;
    m_type = type;
    m_size = stored;
    // Only JPEGs get a quality; for other formats it stays 0.
    m_jpegQuality = jpeg ? EstimateJpegQuality(*jpeg) : 0;
    return true;
}

int iPicture::CalcJpegQuality(const QString &path)
{
    qint64 size = 0;
    const int fd = openRegular(path, &size);
    if (fd < 0)
        return 0;
    // Returns 0 when the file cannot be opened or its head does not parse as a JPEG.
    const QByteArray head = readHead(fd, std::min(size, kJpegHeadLimit));
    ::close(fd);
    const std::optional<JpegHeader> header = ParseJpegHeader(head);
    return header ? EstimateJpegQuality(*header) : 0;
}

QRect iPicture::GetBestFitRect(QSize picture, const QRect &area, int rotation)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    // An odd rotation shows the picture on its side, so its width and height swap places before
    // fitting.
    if (rotation & 1)
        picture.transpose();
    QSize fitted = picture;
    // Only shrinks; a picture smaller than the area keeps its size. Example: 4000×3000 into
    // 800×800 fits to 800×600, placed with top 100.
    if (picture.width() > area.width() || picture.height() > area.height())
        fitted = picture.scaled(area.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QRect r(QPoint(0, 0), fitted);
    r.moveCenter(area.center());
    // Integer centring can leave the rectangle one pixel off on either side; it must stay inside.
    r.moveLeft(area.left() + (area.width() - fitted.width()) / 2);
    r.moveTop(area.top() + (area.height() - fitted.height()) / 2);
    return r;
}

int iPicture::ZoomPercent(QSize picture, QSize fitted, int rotation)
{
    if (picture.isEmpty() || fitted.isEmpty())
        return 0;
    if (rotation & 1)
        picture.transpose();
    const int W = picture.width();
    const int H = picture.height();
    // 100 when nothing was shrunk. Otherwise the rounded ratio along the longer side is used.
    // Example: 4000×3000 fitted to 800×600 gives (80000 + 2000) / 4000 = 20.
    if (fitted.width() >= W && fitted.height() >= H)
        return 100;
    if (H >= W)
        return int((qint64(fitted.height()) * 100 + H / 2) / H);
    return int((qint64(fitted.width()) * 100 + W / 2) / W);
}

void iPicture::Render(QPainter &painter, const QRect &target, Turn turn) const
{
    if (m_image.isNull() || target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Applied last to first: mirror, turn, then move to the target's centre.
    painter.translate(QRectF(target).center());
    painter.rotate(90.0 * (turn.rotation & 3));
    if (turn.mirror)
        painter.scale(-1, 1);
    QSizeF size = target.size();
    // With an odd rotation the rectangle drawn before rotating has the target's sides swapped, so
    // after the turn it fills the target.
    if (turn.rotation & 1)
        size.transpose();
    painter.drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), m_image);
    painter.restore();
}

QImage iPicture::Transformed(const QImage &image, Turn turn)
{
    // Mirrors first and then rotates, the same order Render applies.
    QImage out = turn.mirror ? image.mirrored(true, false) : image;
    if (turn.rotation & 3)
        out = out.transformed(QTransform().rotate(90.0 * (turn.rotation & 3)));
    return out;
}

} // namespace korv
