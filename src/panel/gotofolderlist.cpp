#include "panel/gotofolderlist.h"

#include "companion/shell/specialfolders.h"
#include "companion/strings.h"

#include <QSet>

namespace korv {

namespace {

struct TableRow
{
    int csidl;
    int textId;
};

// The order is the one the user sees. Text 426 belongs to a folder the dialog does not offer.
constexpr TableRow kRows[] = {
    {48, 401}, {47, 402}, {29, 403}, {30, 404}, {26, 405}, {35, 406}, {28, 425}, {16, 407}, {25, 408},
    {5, 409},  {46, 410}, {6, 411},  {31, 412}, {2, 413},  {23, 414}, {11, 415}, {22, 416}, {7, 417},
    {24, 418}, {21, 419}, {45, 420}, {33, 421}, {20, 422}, {34, 423}, {32, 424}, {39, 427}, {19, 428},
    {27, 429}, {40, 430}, {38, 431}, {43, 432}, {8, 433},  {9, 434},  {36, 435}, {37, 436},
};

} // namespace

QList<GoToFolderRow> AllGoToFolderRows()
{
    QList<GoToFolderRow> rows;
    for (const TableRow &r : kRows)
        rows.append({r.csidl, r.textId, ResStr(r.textId), QString()});
    return rows;
}

QList<GoToFolderRow> GoToFolderRows(const QList<quint32> &hidden)
{
    QList<GoToFolderRow> rows;
    QSet<QString> paths;
    for (GoToFolderRow row : AllGoToFolderRows()) {
        // Numbers without a folder here (the system's own folders of another platform, folders the
        // user never created) are simply not offered.
        row.path = GetSpecialFolderPath(row.csidl);
        if (row.path.isEmpty())
            continue;
        // Several numbers can stand for one folder here (the start-up group and its non-localized
        // twin are both the autostart folder): it is offered once, under the first of them, and
        // hiding that row hides the folder.
        if (paths.contains(row.path))
            continue;
        paths.insert(row.path);
        if (!hidden.contains(quint32(row.csidl)))
            rows.append(std::move(row));
    }
    return rows;
}

} // namespace korv
