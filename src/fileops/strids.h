#pragma once

namespace korv {

// String-table numbers of the file operation texts that have no number of their own (9500-9599;
// messages with a number of their own are used by that number).
enum FileOpsStrId : int {
    IDS_FILEOP_OBJECTS = 9501,           // "%d objects"
    IDS_FILEOP_BROWSE_TITLE = 9502,      // "Select the destination folder:"
    IDS_FILEOP_CLIPBOARD_NOTE = 9503,
    IDS_UNDO_RENAME_FAILED = 9504,
    IDS_UNDO_FAILED = 9505,
    IDS_DELETE_FAILED = 9506,
    IDS_FILEOP_NOT_COPIED = 9507,        // how many objects a copy left out
    IDS_FILEOP_NOT_MOVED = 9508,
    IDS_FILEOP_VIRTUAL_REFUSED = 9509,   // verb, folder: the view would not cut or copy
    IDS_JUNCTION_EMPTY = 9510,
    IDS_JUNCTION_BAD_NAME = 9511,        // name
    IDS_JUNCTION_EXISTS = 9512,          // name
    IDS_JUNCTION_NO_TARGET = 9513,
    IDS_OUTSIDE_ROOT = 9514,             // path
    IDS_FILEOP_SYNC_CHANGED = 9520,      // count, names: objects changed since the preview
};

} // namespace korv
