#pragma once

// Camera-like JPEGs and what their metadata says, for the tests of turning and resizing pictures.

#include "picturefixture.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <QFile>
#include <QSize>
#include <QString>

namespace korv::testpic {

// A camera-like JPEG of the quadrant pattern: a maker, the orientation tag (none for `tag` 0), the
// pixel sizes, a thumbnail and an XMP title.
inline QByteArray cameraJpeg(QSize size, int tag, int quality = 80)
{
    const QByteArray plain = encode(quadrants(size.width(), size.height()), "jpeg", quality);
    // Exiv2 parses the encoded bytes from memory, so no file is involved in building the picture.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(plain.constData()), long(plain.size()));
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Testmaker";
    if (tag > 0)
        exif["Exif.Image.Orientation"] = uint16_t(tag);
    exif["Exif.Photo.PixelXDimension"] = uint32_t(size.width());
    exif["Exif.Photo.PixelYDimension"] = uint32_t(size.height());
    const QByteArray thumb = encode(quadrants(16, 12), "jpeg", 50);
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(thumb.constData()), long(thumb.size()));
    image->setExifData(exif);
    Exiv2::XmpData xmp;
    xmp["Xmp.dc.title"] = "kept";
    image->setXmpData(xmp);
    // writeMetadata rewrites the image inside Exiv2's own I/O object; reading that object back
    // from its start gives the whole new JPEG.
    image->writeMetadata();
    Exiv2::BasicIo &io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    Exiv2::DataBuf buf = io.read(io.size());
    return QByteArray(reinterpret_cast<const char *>(buf.pData_), buf.size_);
}

// A default Meta means no tag: empty make and title, orientation -1, an invalid size and no
// thumbnail.
struct Meta
{
    QString make;
    int orientation = -1;
    bool thumbnail = false;
    QString title;
    QSize pixels;
};

inline Meta metaOf(const QByteArray &nativePath)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(nativePath.toStdString());
    image->readMetadata();
    Exiv2::ExifData &exif = image->exifData();
    Meta m;
    const auto get = [&exif](const char *key) { return exif.findKey(Exiv2::ExifKey(key)); };
    if (get("Exif.Image.Make") != exif.end())
        m.make = QString::fromStdString(get("Exif.Image.Make")->toString());
    if (get("Exif.Image.Orientation") != exif.end())
        m.orientation = int(get("Exif.Image.Orientation")->toLong());
    if (get("Exif.Photo.PixelXDimension") != exif.end())
        m.pixels = QSize(int(get("Exif.Photo.PixelXDimension")->toLong()), int(get("Exif.Photo.PixelYDimension")->toLong()));
    // Copying the thumbnail yields an empty buffer when the Exif data holds none.
    m.thumbnail = Exiv2::ExifThumbC(exif).copy().size_ > 0;
    Exiv2::XmpData::iterator title = image->xmpData().findKey(Exiv2::XmpKey("Xmp.dc.title"));
    if (title != image->xmpData().end())
        m.title = QString::fromStdString(title->toString());
    return m;
}

inline Meta metaOf(const QString &path)
{
    // encodeName turns the path into the local 8-bit file name that Exiv2 opens.
    return metaOf(QFile::encodeName(path));
}

} // namespace korv::testpic

#pragma GCC diagnostic pop
