#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace korv {

// A panel's selection as the tools that search or compare it take it: the folder, and the selected
// objects that exist as files and as folders by name. Names are bytes, so a name that is not UTF-8
// still reaches the file.
struct SELECTED_DATA
{
    QByteArray folderPath; // empty for a folder without a file-system path
    QString folderName;    // the folder's display name, filled only when the path is empty
    QList<QByteArray> fileNames;
    QList<QByteArray> folderNames;

    int fileCount() const { return int(fileNames.size()); }
    int folderCount() const { return int(folderNames.size()); }
};

} // namespace korv
