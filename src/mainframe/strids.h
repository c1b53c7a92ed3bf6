#pragma once

namespace korv {

// String-table numbers of the main window's texts that have no number of their own (9400-9499;
// messages with a number of their own are used by that number).
enum MainframeStrId : int {
    IDS_HIST_CLEAR_ENTRY = 9401,     // "<Clear list...>"
    IDS_HIST_CLEAR_QUESTION = 9402,
    IDS_NET_NO_GIO = 9403,
    IDS_NET_MAP_FAILED = 9404,
    IDS_NET_BAD_LOCATION = 9405,
    IDS_NET_NO_MOUNTS = 9406,
    IDS_NET_UNMOUNT_FAILED = 9407,
    IDS_TOOL_START_FAILED = 9408,
    IDS_NET_MAP_TITLE = 9409,
    IDS_NET_MAP_LABEL = 9410,
    IDS_NET_DISCONNECT_TITLE = 9411,
    IDS_NET_DISCONNECT_LABEL = 9412,
    IDS_TRAY_RESTORE = 9413,
    IDS_TRAY_EXIT = 9414,
    IDS_PROMPT_RUN_FAILED = 9415,
    IDS_PROMPT_NOT_INSERTED = 9416,
    IDS_PROMPT_CD_FAILED = 9417,
};

} // namespace korv
