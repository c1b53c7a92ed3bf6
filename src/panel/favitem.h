#pragma once

#include "companion/pidl.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace korv {

// A favorite: an optional caption, the folder for the active panel and an optional folder for
// the passive one.
class FavItem
{
public:
    std::optional<QString> label;
    std::optional<PIDL> first;
    std::optional<PIDL> second;

    // Sets all three; none leaves a field empty.
    void SetData(const std::optional<QString> &newLabel, const std::optional<PIDL> &newFirst,
                 const std::optional<PIDL> &newSecond)
    {
        label = newLabel;
        first = newFirst;
        second = newSecond;
    }
    // Clears the first folder (1) or the second (0).
    void ClearPidl(int which)
    {
        if (which == 1)
            first.reset();
        else
            second.reset();
    }
    bool operator==(const FavItem &other) const;

    // The whole list as one stored block: a version, then per favorite which fields it has and
    // each field behind its 32-bit little-endian length. Reading trusts only what parses: a
    // damaged or hostile block yields the favorites before the damage, never more than `maxEntries`.
    [[nodiscard]] static QByteArray PutList(const QList<FavItem> &list);
    [[nodiscard]] static QList<FavItem> GetList(const QByteArray &block, int maxEntries);
};

} // namespace korv
