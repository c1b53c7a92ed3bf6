#pragma once

namespace korv {

// String-table numbers of the Quick Edit texts that have no number of their own (9700-9799;
// messages with a number of their own are used by that number).
enum QuickEditStrId : int {
    IDS_QE_STATUS_SEL = 9701,  // "Sel: %d - %d (%d chars)"
    IDS_QE_STATUS_LINE = 9702, // "Line %d Pos %d Code %s"
    IDS_QE_STATUS_EOF = 9703,
    IDS_QE_STATUS_CODE = 9704, // "%u Hex %X"
    IDS_QE_STATUS_EOL = 9705,
    IDS_QE_FMT_ANSI = 9706,    // the format names of the status bar, 9706 + format - 1
    IDS_QE_FMT_UNKNOWN = 9711,
    IDS_QE_WRITE_PROTECTED = 9712,
    IDS_QE_CHANGED_ON_DISK = 9713,
    IDS_QE_MENU_UNDO = 9714,
    IDS_QE_MENU_REDO = 9715,
    IDS_QE_MENU_CUT = 9716,
    IDS_QE_MENU_COPY = 9717,
    IDS_QE_MENU_PASTE = 9718,
    IDS_QE_MENU_DELETE = 9719,
    IDS_QE_MENU_SELECT_ALL = 9720,
    IDS_QE_EDITOR_START_FAILED = 9721,
    IDS_QE_VIEWER_START_FAILED = 9722,
};

// Texts of their own number.
enum QuickEditMsg : int {
    IDS_QE_FOLDER_NO_SAVE = 1012,
    IDS_QE_CANNOT_OPEN = 1013,
    IDS_QE_MANY_FILES = 2015,
    IDS_QE_LARGE_FILE = 2017,
    IDS_QE_WRITE_PROTECTED_ASK = 2070,
    IDS_QE_TOO_LARGE = 2099,
    IDS_QE_SAVE_CHANGES = 37151,
    IDS_QE_TITLE = 37152,
    IDS_QE_UNTITLED = 37153,
    IDS_QE_SAVE_FILTER = 37154,
    IDS_QE_READ_ONLY = 37156,
    IDS_QE_END_REACHED = 37157,
    IDS_QE_CHARS_LOST = 37159,
};

} // namespace korv
