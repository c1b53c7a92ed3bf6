#pragma once

namespace korv {

// String-table numbers of the image preview's texts.
enum ImgViewStrId : int {
    IDS_IV_ONLY_ONE = 2073,
    IDS_IV_NOTHING_TO_VIEW = 2085,
    IDS_IV_FORGET_ROTATIONS = 2094,
    IDS_IV_NO_FILE = 37250,
    IDS_IV_MULTIPLE = 37251,
    IDS_IV_NO_PREVIEW = 37252,
    IDS_IV_CAPTION = 37253,
    IDS_IV_THE_END = 37254,
    IDS_IV_PANE_SAVING = 37290,
    IDS_IV_PANE_SIZE = 37291,
};

} // namespace korv
