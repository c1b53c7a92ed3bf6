#pragma once
// Trees of files to search, and the search settings that name them.

#include "../companion/test_fileop_fixture.h"
#include "quickfind/qfsearch.h"

#include <QDir>

namespace fixture {

// Writes `bytes` to `path`, making the folders above it.
inline void put(const QByteArray &path, const QByteArray &bytes)
{
    const int slash = path.lastIndexOf('/');
    QDir().mkpath(QFile::decodeName(path.left(slash)));
    fixture::writeFile(path, bytes);
}

// A search of `folder` (and below) for `text`.
inline korv::FIF_DATA inFolder(const QByteArray &folder, const QString &text = {})
{
    korv::FIF_DATA d;
    d.folderPath = folder;
    d.findText = text;
    return d;
}

} // namespace fixture
