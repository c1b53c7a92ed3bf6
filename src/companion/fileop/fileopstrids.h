#pragma once

namespace korv {

// String-table numbers of the file operations' texts (9100-9199).
enum FileOpStrId : int {
    IDS_FOP_TITLE_COPY = 9101,
    IDS_FOP_TITLE_MOVE = 9102,
    IDS_FOP_TITLE_RENAME = 9103,
    IDS_FOP_TITLE_TRASH = 9104,
    IDS_FOP_TITLE_DELETE = 9105,
    IDS_FOP_TITLE_WIPE = 9106,
    IDS_FOP_FROM = 9107,
    IDS_FOP_TO = 9108,
    IDS_FOP_CANNOT_LINE = 9109,     // verb, object, reason on one line
    IDS_FOP_CANNOT_QUESTION = 9110, // the same as a question with buttons
    IDS_FOP_RETRY = 9111,
    IDS_FOP_SKIP = 9112,
    IDS_FOP_CANCEL = 9113,
    IDS_FOP_CONFIRM_TRASH_ONE = 9114,
    IDS_FOP_CONFIRM_TRASH_MANY = 9115,
    IDS_FOP_CONFIRM_DELETE_ONE = 9116,
    IDS_FOP_CONFIRM_DELETE_MANY = 9117,
    IDS_FOP_CONFIRM_WIPE_ONE = 9118,
    IDS_FOP_CONFIRM_WIPE_MANY = 9119,
    IDS_FOP_NO_TRASH = 9120,
    IDS_FOP_TRASH_FAILED_QUESTION = 9121,
    IDS_FOP_SPECIAL_FILE = 9122,
    IDS_FOP_TYPE_CLASH = 9123,
    IDS_FOP_BAD_NAME = 9124,
    IDS_FOP_COPY_MISMATCH = 9125,
    IDS_FOP_OBJECTS_DONE = 9126, // the progress window's amounts line
    IDS_FOP_BYTES_DONE = 9127,
    IDS_FOP_SPEED = 9128,
    IDS_FOP_TIME_LEFT = 9129,
    // The verbs of "Cannot %s": 9130 plus the operation's code (1 copy to 10 search), then one for
    // any other code.
    IDS_FOP_VERB_BASE = 9130,
    IDS_FOP_VERB_OTHER = 9141,
    IDS_FOP_VERB_CREATE = 9142,
    IDS_FOP_VERB_OPEN = 9143,
    IDS_FOP_SYNC_TITLE = 9144,
};

} // namespace korv
