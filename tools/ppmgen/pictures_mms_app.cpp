// The picture of the new multimedia message indicator in the idle
// display's indicator bar: a one-bit vertical picture (type 0) eight
// pixels high, one byte per column, bit 0 the top row.
//   0x8000003D a multimedia message waiting: an envelope with a picture
//              frame beside it.
#include <string>

#include "anim_format.h"
#include "ui_resources.h"

namespace ppmgen {

namespace {

// An envelope of 9 x 7 from row 1 with its flap, a gap, then a frame of
// 4 x 5 from row 2 with a dot inside.
Picture Multimedia() {
    return one_bit_columns({0x7E, 0x46, 0x4A, 0x52, 0x62, 0x52, 0x4A, 0x46, 0x7E, 0x00, 0x7C, 0x44, 0x54, 0x7C});
}

}  // namespace

void add_mms_app_pictures(std::vector<Picture>& pictures, std::vector<Animation>& animations) {
    using namespace anim_format;
    const auto index = static_cast<std::uint16_t>(pictures.size());
    pictures.push_back(Multimedia());
    animations.push_back({0x8000003D, {{kOpEnd, index, 0xFFFF, 0}}});
}

}  // namespace ppmgen
