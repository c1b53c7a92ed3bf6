#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korv {

class FolderView;
class ListOpts;

// How the List text is made (the List record's fields).
struct ListTextOptions
{
    int nameLimit = 20;     // characters of the first column kept when `limitName`
    bool limitName = false;
    int qualifier = 0;      // 0 '"', 1 '\'', other: none
    int delimiter = 0;      // 0 tab, 1 ';', 2 ',', 3 ' ', other: tab
    bool header = true;
    bool allRows = false;
    quint32 columns = 0xFFFFFFFFu; // bit i: column i is included

    static ListTextOptions FromRecord(const ListOpts &opts);
    void ToRecord(ListOpts &opts) const;
};

// What the view shows: the visible columns' titles in their shown order and, per row, the texts of
// those columns.
struct ListTable
{
    QStringList titles;
    QList<QStringList> rows;
};

// The rows of the details view in view order (all, or only the selected ones), with the visible
// columns as they are shown.
ListTable ReadListTable(const FolderView &view, bool allRows);

// The list text: an optional header row and one row per object, fields separated by the
// delimiter and enclosed in the qualifier (which is not escaped inside a cell), lines ended by
// CR LF but for the last. A cell keeps at most 255 characters (253 with a qualifier); a line keeps
// at most 2047, leaving out the field that would pass that and those after it. Only the first 32
// columns can be included. Empty when there are no rows.
QString BuildListText(const ListTable &table, const ListTextOptions &options);

// The text as a List file: the byte order mark FF FE and UTF-16 little-endian, no terminating NUL.
QByteArray ListFileBytes(const QString &text);

} // namespace korv
