// Text detection and decoding of outside bytes: every format but binary decodes the bytes it was
// detected in and encodes back to exactly them, and the size told before decoding is the size
// decoded.

#include "fuzzsupport.h"

#include "companion/fileop/fileservices.h"

using namespace korv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TextFormat format;
    const qsizetype units = CSFile::GetTextSize(bytes, &format);
    const QString detail = QString::fromLatin1(bytes.left(200).toHex());
    if (bytes.isEmpty()) {
        FUZZ_CHECK(units == -1 && format.fmt == CSFTF_None, detail);
        return 0;
    }
    QString text;
    FUZZ_CHECK(CSFile::GetText(bytes, format, u'.', &text), detail);
    FUZZ_CHECK(text.size() == units, detail);
    if (format.fmt == CSFTF_Binary) {
        FUZZ_CHECK(text.size() == bytes.size() && !text.contains(QChar(0)), detail);
        return 0;
    }
    FUZZ_CHECK(TextFitsFormat(text, format.fmt), detail);
    FUZZ_CHECK(EncodeText(text, format) == bytes, detail);
    return 0;
}
