#pragma once

#include "companion/picture/picture.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

struct stat;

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

// The bytes SaveTurnedPicture writes for the picture file `original` of `type`; nothing, with
// `*error` set, when it cannot be turned.
std::optional<QByteArray> TurnedPictureData(const QByteArray &original, int type, Turn turn, int jpegQuality, QString *error);

// `image` encoded as a file of `type` (BMP, JPEG at `jpegQuality` or a good default, PNG, TIFF).
std::optional<QByteArray> EncodePicture(const QImage &image, int type, int jpegQuality, QString *error);

// Writes `data` as the file `path`: beside it under a hidden name, synced, with the mode and the
// access and modification times of `like` (and its owner with `keepOwner`, where allowed), and
// renamed over `path` only when complete. A failure, or `*cancel` set before the rename, leaves
// whatever `path` was untouched and nothing beside it. Returns 0 or an errno value (ECANCELED).
int WritePictureFile(const QString &path, const QByteArray &data, const struct stat &like, bool keepOwner,
                         IoFaultHook *hook = nullptr, const std::atomic_bool *cancel = nullptr);

// The JPEG `jpeg` turned without loss; nothing when the turn is not perfect for its size (or the
// data is no JPEG). Markers are kept as they are.
std::optional<QByteArray> TurnJpegLossless(const QByteArray &jpeg, Turn turn);

// `target` (a JPEG written anew or turned) with the metadata of `source`: Orientation 1 (or kept
// as it was when `upright` is false: the pixels are still as stored), pixel dimensions those of
// `target`, no Exif thumbnail. Nothing when the metadata cannot be written.
std::optional<QByteArray> CarryJpegMetadata(const QByteArray &source, const QByteArray &target, QSize size, QString *error,
                                            bool upright = true);

} // namespace korv
