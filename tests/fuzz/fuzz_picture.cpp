// Picture headers: the JPEG segment walk stays inside the data and gives a quality in range, and a
// picture that decodes never exceeds the box it was asked to fit nor comes without its size.

#include "fuzzsupport.h"

#include "companion/picture/jpegheader.h"
#include "companion/picture/picture.h"

using namespace korv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString detail = QString::fromLatin1(bytes.left(64).toHex());
    if (const std::optional<JpegHeader> header = ParseJpegHeader(bytes)) {
        FUZZ_CHECK(header->scanOffset >= 0 && header->scanOffset <= bytes.size(), detail);
        const int quality = EstimateJpegQuality(*header);
        FUZZ_CHECK(quality >= 0 && quality <= 100, detail);
        FUZZ_CHECK(quality > 0 || !header->quant[0], detail);
    }
    iPicture picture;
    const QSize box(64, 64);
    if (picture.LoadData(bytes, box)) {
        FUZZ_CHECK(picture.Type() != IMAGE_NONE && picture.GetImageSize().isValid(), detail);
        FUZZ_CHECK(picture.Image().width() <= box.width() && picture.Image().height() <= box.height(), detail);
        FUZZ_CHECK(picture.GetOrientation() >= 0 && picture.GetOrientation() <= 8, detail);
    } else {
        FUZZ_CHECK(!picture.Reason().isEmpty() || picture.Error() != PictureError::None, detail);
    }
    return 0;
}
