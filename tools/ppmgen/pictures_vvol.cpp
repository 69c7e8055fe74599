// The volume bar's icons: one-bit vertical pictures (type 0) eight pixels
// high, one byte per column, bit 0 the top row.
//   0x8000001C the speech volume: a loudspeaker with two waves;
//   0x800000AC, 0x800000AB the handset's modes: a handset beside the
//              loudspeaker, with two waves and with one;
//   0x800000AD an accessory's: a headset;
//   0x80000030 hands-free: the loudspeaker with three waves;
//   0x80000036 the tone level: a note.
#include <initializer_list>

#include "anim_format.h"
#include "ui_resources.h"

namespace ppmgen {

namespace {

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kSpeaker = {0x3C, 0x3C, 0x7E, 0xFF, 0x00};
const Bytes kWave1 = {0x24, 0x18, 0x00};
const Bytes kWave2 = {0x42, 0x3C, 0x00};
const Bytes kWave3 = {0x81, 0x7E};
const Bytes kHandset = {0x83, 0xC3, 0x61, 0x21, 0x21, 0x61, 0xC3, 0x83, 0x00, 0x00};
const Bytes kHeadset = {0xF0, 0xF8, 0x04, 0x02, 0x02, 0x02, 0x02, 0x04, 0xF8, 0xF0};
const Bytes kNote = {0x00, 0x60, 0xF0, 0xF0, 0x7F, 0x02, 0x04, 0x08};

}  // namespace

void add_vvol_pictures(std::vector<Picture>& pictures, std::vector<Animation>& animations) {
    using namespace anim_format;
    const struct {
        std::uint32_t id;
        Bytes columns;
    } icons[] = {
        {0x8000001C, Join({kSpeaker, kWave1, kWave2})},
        {0x800000AC, Join({kHandset, kSpeaker, kWave1, kWave2})},
        {0x800000AB, Join({kHandset, kSpeaker, kWave1})},
        {0x800000AD, kHeadset},
        {0x80000030, Join({kSpeaker, kWave1, kWave2, kWave3})},
        {0x80000036, kNote},
    };
    for (const auto& icon : icons) {
        const auto index = static_cast<std::uint16_t>(pictures.size());
        pictures.push_back(one_bit_columns(icon.columns));
        animations.push_back({icon.id, {{kOpEnd, index, 0xFFFF, 0}}});
    }
}

}  // namespace ppmgen
