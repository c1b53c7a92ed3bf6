#pragma once

#include <QList>
#include <QString>

namespace korv {

// One row of the Go to Folder dialog's list of special folders.
struct GoToFolderRow
{
    int csidl = 0;
    int textId = 0;
    QString text;
    QString path;
};

// The special folders the dialog offers, in display order: every number and text of the dialog's
// table whose folder exists on this system, each folder once, without the numbers in `hidden`.
QList<GoToFolderRow> GoToFolderRows(const QList<quint32> &hidden);
// Every row of the table with its text, whether or not its folder exists (for the Unhide menu).
QList<GoToFolderRow> AllGoToFolderRows();

} // namespace korv
