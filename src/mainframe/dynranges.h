#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QMenu;

namespace korv::dyn {

// A block of command numbers handed out at run time, one per generated item. The cap is the block's
// size: an item beyond it is not generated rather than given a number that belongs to something else.
struct Range
{
    int first;
    int last;

    constexpr int Count() const { return last - first + 1; }
    constexpr bool Contains(int id) const { return id >= first && id <= last; }
    // The number of the `index`-th item, or nothing when the block is exhausted.
    constexpr std::optional<int> Id(int index) const
    {
        if (index < 0 || index >= Count())
            return std::nullopt;
        return first + index;
    }
    // The position of `id` in the block, or nothing when it lies outside.
    constexpr std::optional<int> IndexOf(int id) const
    {
        if (!Contains(id))
            return std::nullopt;
        return id - first;
    }
};

inline constexpr Range kShellView{0, 32767};          // the hosted view's own commands
inline constexpr Range kNetworkItems{38900, 38999};   // network menu objects
inline constexpr Range kDriveButtons{39000, 39030};   // main drive bar
inline constexpr Range kPromptInserts{39051, 39054};
inline constexpr Range kToolbarSize{39070, 39072};
inline constexpr Range kPanelToolbarSize{39073, 39075};
inline constexpr Range kHistoryItems{39100, 39199};   // a panel's history menu
inline constexpr Range kFavoriteItems{39200, 39299};  // favorites menu
inline constexpr Range kColumnItems{39300, 39399};    // copy one column of the selection
inline constexpr Range kFileOps{39400, 39499};        // commands opening the file-operation dialog
inline constexpr Range kClipNames{38210, 38213};
inline constexpr Range kClipTimes{38251, 38259};
inline constexpr Range kTray{59394, 59396};

// The ranges whose items are generated from names that come from outside the program (folders,
// network objects, columns): each of them is filled only through FillMenu.
inline constexpr Range kGeneratedRanges[] = {kNetworkItems, kDriveButtons, kHistoryItems, kFavoriteItems, kColumnItems};

// A name as a menu item shows it: '&' doubled so it is not read as a mnemonic, and control
// characters shown visibly (VisibleName), so that a tab cannot make part of it a key hint.
QString MenuItemText(const QString &name);

// Appends one item per name to `menu`, numbered from the range's first number, and stops at the
// range's cap. Returns how many items were added.
int FillMenu(QMenu *menu, const Range &range, const QStringList &names);

} // namespace korv::dyn
