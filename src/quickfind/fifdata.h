#pragma once

#include "panel/selecteddata.h"

#include <QString>
#include <QtGlobal>

namespace korv {

// What one Quick Find window searches: the panel's selection when the window opened, the text and
// the masks. The window keeps it; each search works on its own copy, so nothing the window does
// (closing included) can pull it from under a running search.
struct FIF_DATA : SELECTED_DATA
{
    static constexpr quint32 kMinLimit = 1;
    static constexpr quint32 kMaxLimit = 1000000;

    QString findText;
    bool matchCase = false;
    QString inclMask;
    QString exclMask;
    QString inclSubfolders;
    QString exclSubfolders;
    quint32 limit = 1000;
};

} // namespace korv
