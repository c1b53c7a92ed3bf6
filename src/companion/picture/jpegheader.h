#pragma once

#include <QByteArrayView>
#include <QSize>

#include <array>
#include <optional>

namespace korv {

// What the marker segments of a JPEG file say before its picture data starts.
struct JpegHeader
{
    // Quantization tables 0-3 in natural (row by row) order, as the file declares them.
    std::array<std::optional<std::array<quint16, 64>>, 4> quant;
    QSize size;
    // Offset of the first scan's data (just past its SOS segment); 0 when none was reached.
    qint64 scanOffset = 0;
    bool progressive = false;
};

// Walks the segments from SOI to the first SOS. Nothing when the data does not start as a JPEG
// or a segment runs past the data; a header without SOS is returned with scanOffset 0.
std::optional<JpegHeader> ParseJpegHeader(QByteArrayView data);

// The quality (1-100) of the standard tables scaled the usual way that comes closest to the
// file's own; 0 when the luminance table is missing.
int EstimateJpegQuality(const JpegHeader &header);

// Whether the bytes after the first scan hold an end-of-image marker: a file cut short does not,
// and its decoder would quietly fill the missing part with grey.
bool JpegHasEnd(int fd, qint64 scanOffset, qint64 fileSize);

} // namespace korv
