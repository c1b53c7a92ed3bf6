/*
 * Reads the marker segments at the start of a JPEG and uses what they declare. ParseJpegHeader
 * walks from the start marker to the first scan. On the way it collects quantization tables, frame
 * size, the progressive flag and the offset where scan data begins. EstimateJpegQuality compares
 * the collected tables with the standard tables scaled for each quality from 1 to 100. JpegHasEnd
 * uses the scan offset to search the rest of an open file backwards for an end marker.
 */
#include "companion/picture/jpegheader.h"

#include <unistd.h>

#include <cstring>
#include <limits>
#include <vector>

namespace korv {

namespace {

// Used as `table[kZigzag[i]]`: it maps the i-th value as stored in the file to its natural-order
// index.
constexpr quint8 kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// The tables the reference encoder scales by quality (natural order).
constexpr quint16 kStdLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
// Compared against table 1, when the file has one.
constexpr quint16 kStdChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Reads a big-endian 16-bit value. `p` must have two readable bytes.
quint16 be16(const uchar *p)
{
    return quint16((p[0] << 8) | p[1]);
}

// A segment may hold several tables one after another. The high nibble of each table's first byte
// selects 8-bit (65 bytes) or 16-bit (129 bytes) entries, and the low nibble selects the slot 0-3.
// A later table for the same slot replaces the earlier one. An empty body succeeds without storing
// anything.
bool parseDqt(const uchar *p, qsizetype length, JpegHeader &header)
{
    while (length > 0) {
        const int precision = p[0] >> 4;
        const int id = p[0] & 0x0F;
        const qsizetype need = 1 + 64 * (precision ? 2 : 1);
        if (precision > 1 || id > 3 || length < need)
            return false;
        std::array<quint16, 64> table{};
        for (int i = 0; i < 64; ++i)
            table[kZigzag[i]] = precision ? be16(p + 1 + 2 * i) : p[1 + i];
        header.quant[id] = table;
        p += need;
        length -= need;
    }
    return true;
}

// The table the reference encoder makes at `quality` (8-bit tables, as baseline files have).
quint16 scaled(quint16 base, int quality)
{
    // Quality must be at least 1, or the division fails. Example: quality 75 gives scale 50, so
    // base 16 becomes (800 + 50) / 100 = 8. Quality 25 gives scale 200, so 16 becomes 32. Quality
    // 100 gives 0, which is clamped up to 1.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    const int v = (base * scale + 50) / 100;
    return quint16(std::clamp(v, 1, 255));
}

} // namespace

std::optional<JpegHeader> ParseJpegHeader(QByteArrayView data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.data());
    const qsizetype n = data.size();
    // Needs the two-byte start marker and at least two more bytes.
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return std::nullopt;
    JpegHeader header;
    qsizetype pos = 2;
    while (pos < n) {
        // Fill bytes (any number of 0xFF) may stand before a marker.
        if (p[pos] != 0xFF)
            return std::nullopt;
        // Fill bytes running to the end of the data end the walk, and the header read so far is
        // returned.
        while (pos < n && p[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            break;
        const uchar marker = p[pos++];
        if (marker == 0xD9)
            break;
        // These markers carry no length field, so the walk continues right after them.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // standalone markers
        if (pos + 2 > n)
            return std::nullopt;
        // The length counts its own two bytes, so anything below 2 is malformed. It must also fit
        // inside the data.
        const qsizetype length = be16(p + pos);
        if (length < 2 || pos + length > n)
            return std::nullopt;
        const uchar *body = p + pos + 2;
        const qsizetype bodyLength = length - 2;
        if (marker == 0xDB) {
            if (!parseDqt(body, bodyLength, header))
                return std::nullopt;
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (bodyLength < 5)
                return std::nullopt;
            // The body holds a precision byte, then height at offset 1 and width at offset 3.
            header.size = QSize(be16(body + 3), be16(body + 1));
            header.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        } else if (marker == 0xDA) {
            // The scan's data starts right after its header segment, and the walk stops there.
            header.scanOffset = pos + length;
            return header;
        }
        pos += length;
    }
    return header;
}

int EstimateJpegQuality(const JpegHeader &header)
{
    if (!header.quant[0])
        return 0;
    const std::array<quint16, 64> &luma = *header.quant[0];
    const std::optional<std::array<quint16, 64>> &chroma = header.quant[1];
    int best = 0;
    qint64 bestError = std::numeric_limits<qint64>::max();
    // Each quality's error is the sum of absolute differences over all 64 luminance entries, plus
    // the chrominance entries when table 1 exists.
    for (int q = 1; q <= 100; ++q) {
        qint64 error = 0;
        for (int i = 0; i < 64; ++i) {
            error += std::abs(int(luma[i]) - int(scaled(kStdLuminance[i], q)));
            if (chroma)
                error += std::abs(int((*chroma)[i]) - int(scaled(kStdChrominance[i], q)));
        }
        // Ties go to the higher quality: the rewrite then loses no more than the original did.
        if (error <= bestError) {
            bestError = error;
            best = q;
        }
    }
    return best;
}

bool JpegHasEnd(int fd, qint64 scanOffset, qint64 fileSize)
{
    // The end marker must follow the scan's start, so an offset outside the file cannot be
    // checked.
    if (scanOffset <= 0 || scanOffset >= fileSize)
        return false;
    // Backwards from the end in blocks: the marker is nearly always in the last bytes, and data
    // some cameras append after it costs one pass at most.
    constexpr qint64 kBlock = 64 * 1024;
    // One spare byte holds the carried byte after a full block.
    std::vector<char> storage(kBlock + 1);
    char *buffer = storage.data();
    qint64 end = fileSize;
    char carry = 0; // the first byte of the block read before, which follows this block
    bool haveCarry = false;
    while (end > scanOffset) {
        const qint64 start = std::max(scanOffset, end - kBlock);
        const qint64 length = end - start;
        qint64 got = 0;
        while (got < length) {
            // Loops over short reads. An error or an early end of file counts as no end marker.
            const ssize_t r = ::pread(fd, buffer + got, size_t(length - got), start + got);
            if (r <= 0)
                return false;
            got += r;
        }
        if (haveCarry)
            buffer[length] = carry;
        // Without a carry the last byte has nothing after it, so it cannot start a pair. With a
        // carry, a pair split across two blocks is still found: a block ending in 0xFF is matched
        // against the first byte of the block read just before.
        const qint64 limit = haveCarry ? length : length - 1;
        for (qint64 i = limit - 1; i >= 0; --i) {
            if (uchar(buffer[i]) == 0xFF && uchar(buffer[i + 1]) == 0xD9)
                return true;
        }
        carry = buffer[0];
        haveCarry = true;
        end = start;
    }
    return false;
}

} // namespace korv
