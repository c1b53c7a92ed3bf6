#pragma once

#include <QMimeType>
#include <QString>

namespace korv {

// The MIME type of a file by its name alone; the file is never opened or examined. Lists of
// 100,000 items ask this for every row they sort by type, so it is quick: names with an
// extension are looked up once per extension, names without one are matched against the few
// patterns that can match them (README*, Makefile, core, *~, ...). Thread-safe.
QMimeType mimeTypeOfFileName(const QString &fileName);

// Glob matching as the MIME database means it: "*", "?" and "[...]" classes, case ignored.
bool mimeGlobMatches(QStringView pattern, QStringView name);

} // namespace korv
