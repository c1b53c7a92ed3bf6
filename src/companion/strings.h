#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QByteArray;

namespace korv {

// Texts that have no number of their own live in the table from 9000 up, so every text the user
// sees is in one place; these names are how code reaches them.
enum StrId : int {
    IDS_PRELOAD_FAILED = 9001,
    IDS_ADMIN_REQUIRED = 9002,
    IDS_UNHIDE_QUESTION = 9003,
    IDS_REESTABLISHING_CONNECTIONS = 9004,
    IDS_CLOSING_CONNECTIONS = 9005,
    IDS_DONT_SHOW_AGAIN = 9006,
    IDS_CRASH_QUESTION = 9007,
    IDS_CRASH_START_NORMALLY = 9008,
    IDS_CRASH_START_DEFAULTS = 9009,
    IDS_CRASH_EXIT = 9010,
};

// The text of string `id` from the program's own table; empty (and logged) for an unknown id.
QString ResStr(int id);

// The table format: one `number<TAB>text` per line, `#` comment lines and empty lines allowed,
// the escapes \n \t \\ \" in texts. A malformed or repeated line is left out and described in
// `errors` (with its line number), so a broken line can never shadow or corrupt another text.
QHash<int, QString> parseStringTable(const QByteArray &data, QStringList *errors = nullptr);

} // namespace korv
