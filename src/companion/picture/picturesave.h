#pragma once

#include "companion/picture/picture.h"

#include <QByteArray>
#include <QString>

namespace korv {

class IoFaultHook;

// Writes the picture at `path` turned by `turn` (mirror first, then quarter turns clockwise) into
// its own file, with Orientation 1 where the file has the tag. A JPEG is turned without loss when
// its size allows it, else decoded and written again at `jpegQuality`; its metadata (Exif, XMP,
// IPTC, colour profile) is carried over, the pixel size in it corrected and the stale thumbnail
// dropped. BMP, PNG and TIFF are written again whole. The new file is written beside the old,
// synced, given the old one's mode, owner, access and modification times, and only then takes its
// name: a failure at any point leaves the original as it was. Returns an empty text, or why not.
QString SaveTurnedPicture(const QString &path, int type, Turn turn, int jpegQuality, IoFaultHook *hook = nullptr);

// The JPEG `jpeg` turned without loss; nothing when the turn is not perfect for its size (or the
// data is no JPEG). Markers are kept as they are.
std::optional<QByteArray> TurnJpegLossless(const QByteArray &jpeg, Turn turn);

// `target` (a JPEG written anew or turned) with the metadata of `source`: Orientation 1, pixel
// dimensions those of `target`, no Exif thumbnail. Nothing when the metadata cannot be written.
std::optional<QByteArray> CarryJpegMetadata(const QByteArray &source, const QByteArray &target, QSize size, QString *error);

} // namespace korv
