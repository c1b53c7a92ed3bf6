#pragma once

namespace korv {

// String-table numbers of the comparison texts that have no number of their own (9900-9999;
// messages with a number of their own are used by that number).
enum CompareStrId : int {
    IDS_CMP_UNREADABLE = 9901,     // the folders that could not be read
    IDS_CMP_UNSELECTABLE = 9902,   // count, names: differences the panel does not show
    IDS_CMP_COMPARING = 9903,      // "Comparing..."
    IDS_CMP_SPECIFY_FILES = 9904,
    IDS_CMP_NO_SUCH_FILE = 9905,   // path
    IDS_CMP_VIRTUAL_SOURCE = 9906, // the active folder has no path
};

// The numbered messages.
constexpr int kMsgFilterApplied = 2013;
constexpr int kMsgSelectTwoFiles = 2014;
constexpr int kMsgNoDifferences = 2018;
constexpr int kMsgSameFolders = 2044;
constexpr int kMsgNothingToDo = 2003;
constexpr int kMsgWriteProtectedElevate = 2090;
constexpr int kMsgWriteProtected = 2091;
constexpr int kMsgVirtualDestination = 2098;

// Help pages; the synchronization's preview shares its dialog's page.
constexpr int kHelpCompareFolders = 914;
constexpr int kHelpSynchronize = 915;
constexpr int kHelpCompareFiles = 936;

} // namespace korv
