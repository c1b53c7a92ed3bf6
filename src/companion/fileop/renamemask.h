#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korv {

// Rename masks. A mask is text the user typed; a name is never read as a mask, so a '*', '?' or
// '#' inside a file name is just a character. Names that are not UTF-8 are handled through
// textFromName/nameFromText, which keep every byte.
//
// Positional masks (the default): the mask is applied to the name and the extension separately
// when it has a dot, to the whole name otherwise. In each part, '?' copies the character at the
// same place of the source, '*' copies the rest of the source, and any other character stands in
// place of the source character at that place. So "*.bak" turns "notes.txt" into "notes.bak",
// "IMG_000?" keeps "IMG_0001", and "*." drops the extension.
//
// Star-for-star (with a From mask): the From mask is matched against the name (ignoring case) and
// each '*' of the To mask receives what the corresponding '*' of the From mask matched, each '?'
// what the corresponding '?' matched. "IMG_*.jpg" to "Holiday *.jpg" turns "IMG_0042.JPG" into
// "Holiday 0042.jpg".

// Splits `path` into its folder (no trailing slash, "/" for the root), its name and its
// extension (without the dot). A leading dot belongs to the name: ".profile" has no extension.
void ParsePath(const QString &path, QString *folder, QString *name, QString *ext);
void ParsePath(const QByteArray &path, QByteArray *folder, QByteArray *name, QByteArray *ext);

// Joins what ParsePath split; an empty folder gives a bare name, an empty extension no dot.
[[nodiscard]] QString MakePath(const QString &folder, const QString &name, const QString &ext = {});
[[nodiscard]] QByteArray MakePath(const QByteArray &folder, const QByteArray &name,
                                  const QByteArray &ext = {});

// Folds `part` into `mask` so that the mask still reproduces every part folded in so far under
// positional matching: differing characters become '?', a difference in length ends the mask in
// '*'. Start with the first part as the mask.
void UpdateMask(QString &mask, const QString &part);

// Whether `name` matches `mask`: '*' and '?' wildcards, case-insensitive, "*.*" matching every
// name (with or without a dot), several masks separated by ';'.
[[nodiscard]] bool MatchMask(const QString &mask, const QString &name);

// Replaces each run of '#' by `counter`, padded with zeros to the length of the run; unchanged
// when `counter` is negative.
[[nodiscard]] QString ExpandCounter(const QString &mask, qint32 counter);

[[nodiscard]] QString ApplyRenameMask(const QString &mask, const QString &name);
// Nothing when `name` does not match `fromMask`.
[[nodiscard]] std::optional<QString> ApplyStarForStar(const QString &fromMask, const QString &toMask,
                                                      const QString &name);

} // namespace korv
