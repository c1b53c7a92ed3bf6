#pragma once

namespace korv {

// String-table numbers of the picture codec's texts (9350-9369).
enum PictureStrId : int {
    IDS_PIC_NOT_FILE = 9350,
    IDS_PIC_NOT_IMAGE = 9351,
    IDS_PIC_DAMAGED = 9352,
    IDS_PIC_TOO_LARGE = 9353, // width, height
    IDS_PIC_LEFT_DAMAGED = 9360,   // why a resize left a picture alone
    IDS_PIC_LEFT_TOO_LARGE = 9361,
};

} // namespace korv
