// Metadata carried across a rewrite, by exiv2. Its 0.27 headers name std::auto_ptr, which C++20
// deprecates; nothing of it is used here beyond what the library hands back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include "companion/picture/picturesave.h"

#include <mutex>

namespace korv {

namespace {

// The XMP toolkit under exiv2 keeps global state: it is set up once, and told how to lock it,
// before pictures are rewritten on several threads at once.
std::mutex g_xmpMutex;

// Lock callback handed to the XMP toolkit: `data` is the mutex passed at initialisation. `lock`
// true takes it and false releases it.
void lockXmp(void *data, bool lock)
{
    auto *m = static_cast<std::mutex *>(data);
    if (lock)
        m->lock();
    else
        m->unlock();
}

void initXmp()
{
    static std::once_flag once;
    // call_once makes initialize run a single time even when several threads rewrite pictures at
    // once.
    std::call_once(once, [] { Exiv2::XmpParser::initialize(lockXmp, &g_xmpMutex); });
}

QByteArray bytesOf(Exiv2::BasicIo &io)
{
    // Seeks to the start so the whole image is read back, whatever position writing left the io
    // at.
    io.seek(0, Exiv2::BasicIo::beg);
    const long size = io.size();
    Exiv2::DataBuf buf = io.read(size);
    return QByteArray(reinterpret_cast<const char *>(buf.pData_), buf.size_);
}

} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::optional<QByteArray> CarryJpegMetadata(const QByteArray &source, const QByteArray &target, QSize size, QString *error,
                                            bool upright)
{
    initXmp();
    try {
        Exiv2::Image::AutoPtr from = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(source.constData()), long(source.size()));
        from->readMetadata();
        Exiv2::Image::AutoPtr to = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(target.constData()), long(target.size()));
        to->readMetadata();

        Exiv2::ExifData exif = from->exifData();
        // The embedded thumbnail would still show the old orientation and size, so it is erased
        // rather than copied.
        Exiv2::ExifThumb(exif).erase();
        // Changes only tags the source already has and adds none. A file without PixelXDimension
        // stays without it.
        const auto setIfPresent = [&exif](const char *key, uint32_t value) {
            Exiv2::ExifData::iterator it = exif.findKey(Exiv2::ExifKey(key));
            if (it != exif.end())
                it->setValue(std::to_string(value));
        };
        // Orientation is set to 1 only where the tag exists, so an untagged file gains no tag.
        if (upright && exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != exif.end())
            exif["Exif.Image.Orientation"] = uint16_t(1);
        setIfPresent("Exif.Photo.PixelXDimension", uint32_t(size.width()));
        setIfPresent("Exif.Photo.PixelYDimension", uint32_t(size.height()));
        setIfPresent("Exif.Image.ImageWidth", uint32_t(size.width()));
        setIfPresent("Exif.Image.ImageLength", uint32_t(size.height()));

        Exiv2::XmpData xmp = from->xmpData();
        Exiv2::XmpData::iterator orientation = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
        // The XMP copy of the orientation follows the same rule as the Exif tag.
        if (upright && orientation != xmp.end())
            orientation->setValue("1");
        Exiv2::XmpData::iterator xmpWidth = xmp.findKey(Exiv2::XmpKey("Xmp.exif.PixelXDimension"));
        if (xmpWidth != xmp.end())
            xmpWidth->setValue(std::to_string(size.width()));
        Exiv2::XmpData::iterator xmpHeight = xmp.findKey(Exiv2::XmpKey("Xmp.exif.PixelYDimension"));
        if (xmpHeight != xmp.end())
            xmpHeight->setValue(std::to_string(size.height()));

        to->setExifData(exif);
        to->setXmpData(xmp);
        to->setIptcData(from->iptcData());
        to->setComment(from->comment());
        // A colour profile is copied only when the source has one.
        if (from->iccProfileDefined()) {
            Exiv2::DataBuf icc(from->iccProfile()->pData_, from->iccProfile()->size_);
            to->setIccProfile(icc, false);
        }
        to->writeMetadata();
        return bytesOf(to->io());
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return std::nullopt;
    }
}
#pragma GCC diagnostic pop

} // namespace korv
