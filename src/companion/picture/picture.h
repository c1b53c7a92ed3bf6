#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QString>

class QPainter;

namespace korv {

// Image types by what the file's first bytes say. Only 1, 3, 6 and 7 can be saved turned.
enum ImageType : int {
    IMAGE_NONE = 0,
    IMAGE_BMP = 1,
    IMAGE_GIF = 2,
    IMAGE_JPEG = 3,
    IMAGE_ICO = 4,
    IMAGE_WEBP = 5,
    IMAGE_PNG = 6,
    IMAGE_TIFF = 7,
    IMAGE_PNM = 8,
};

// What an orientation tag asks of the stored pixels to show them upright: an optional mirror
// (left to right, done first) and then quarter turns clockwise.
struct Turn
{
    int rotation = 0; // 0-3 quarter turns clockwise
    bool mirror = false;
    bool operator==(const Turn &) const = default;
};
// Tags 1-8; anything else is upright.
Turn TurnOfOrientation(int tag);
// What a writer is told to record for tag 2-8; none for anything else.
QImageIOHandler::Transformations TransformationOfOrientation(int tag);
// The tag that says `turn` (1-8).
int OrientationOfTurn(Turn turn);

// Why a picture did not load.
enum class PictureError { None, NotFile, NotImage, Damaged, TooLarge };

// A decoded picture: what the window shows and what resizing reduces. Reading never follows a
// file that is not a regular file (a FIFO would block for good), checks the size a header
// declares before any pixel is decoded, and decodes under an allocation limit, so a hostile file
// can neither hang nor exhaust memory.
class iPicture
{
public:
    // From the header alone; 0 for anything that is not a regular file or not an image this
    // program can read.
    static int GetImageType(const QString &path);
    static int ImageTypeOfHeader(QByteArrayView head);

    // The largest decoded picture allowed, in bytes: a quarter of the memory available now
    // (/proc/meminfo), at least 256 MiB and at most 2 GiB.
    static qint64 AllocationLimit();

    // Decodes `path`. With a valid `fitInto` a larger picture is decoded reduced to fit into it
    // (JPEG by scaling inside the decoder, which is what makes large photos quick); the stored
    // orientation is not applied. False with Error() and Reason() set.
    bool Load(const QString &path, QSize fitInto = {});
    // The same picture decoded from memory (the type from its bytes).
    bool LoadData(const QByteArray &data, QSize fitInto = {});
    void Clear();

    bool IsLoaded() const { return !m_image.isNull(); }
    int Type() const { return m_type; }
    PictureError Error() const { return m_error; }
    // "damaged", "too large: 40000 x 30000", ...; empty after a successful load.
    QString Reason() const;
    // The tag's value 2-8; 0 when the picture has none (or says 1, which turns nothing).
    int GetOrientation() const { return m_orientation; }
    void SetOrientation(int tag) { m_orientation = tag; }
    // The picture's size as stored, whatever size it was decoded at.
    QSize GetImageSize() const { return m_size; }
    // The decoded pixels as stored (perhaps reduced).
    const QImage &Image() const { return m_image; }
    // The quality a JPEG file was written at, from its quantization tables; 0 for others.
    int GetJpegQuality() const { return m_jpegQuality; }
    static int CalcJpegQuality(const QString &path);

    // The largest rectangle of `picture`'s proportions (turned by `rotation` quarter turns) that
    // fits into `area`, centred; a picture smaller than the area keeps its own size.
    static QRect GetBestFitRect(QSize picture, const QRect &area, int rotation);
    // The zoom percentage of `picture` shown turned in `fitted`.
    static int ZoomPercent(QSize picture, QSize fitted, int rotation);
    // Draws the picture into `target` (the fitted rectangle), mirrored first when asked, then
    // turned `rotation` quarter turns clockwise.
    void Render(QPainter &painter, const QRect &target, Turn turn) const;
    // The whole picture turned and mirrored into new pixels.
    static QImage Transformed(const QImage &image, Turn turn);

private:
    bool load(class QIODevice &device, int fd, qint64 fileSize, QSize fitInto);
    bool fail(PictureError error);

    QImage m_image;
    QSize m_size;
    int m_type = IMAGE_NONE;
    int m_orientation = 0;
    int m_jpegQuality = 0;
    PictureError m_error = PictureError::None;
};

} // namespace korv
