// The pictures of the voice message indicators in the idle display's
// indicator bar: one-bit vertical pictures (type 0) eight pixels high, one
// byte per column, bit 0 the top row.
//   0x8000001F voice messages waiting (one line): the voice mail sign, two
//              rings joined by a bar;
//   0x80000020, 0x80000021 the sign with a 1 or a 2 (line 1 or 2);
//   0x80000022 the sign with 1 and 2 (both lines);
//   0x80000011 a fax waiting: a page with its lines;
//   0x80000010 an e-mail or other message waiting: an envelope;
//   0x80000018 a stored announcing message to read: a page with a corner
//              folded down.
#include <string>

#include "anim_format.h"
#include "ui_resources.h"

namespace ppmgen {

namespace {

// The voice mail sign, 11 x 6 from row 1: two rings of 5 joined at the
// bottom.
void Sign(Bytes& c) {
    const Bytes ring = {0x1C, 0x22, 0x22, 0x22, 0x1C};  // rows 1 to 5
    for (std::uint8_t b : ring) c.push_back(b);
    c.push_back(0x20);  // the bar between them, row 5
    for (std::uint8_t b : ring) c.push_back(b);
}

// A digit of 3 x 5 from row 1.
void Digit(Bytes& c, int d) {
    c.push_back(0);  // a gap before it
    if (d == 1) {
        c.push_back(0x04);
        c.push_back(0x3E);
        c.push_back(0x00);
    } else {
        c.push_back(0x32);
        c.push_back(0x2A);
        c.push_back(0x24);
    }
}

Picture Voice(int line) {
    Bytes c;
    Sign(c);
    if (line & 1) Digit(c, 1);
    if (line & 2) Digit(c, 2);
    return one_bit_columns(c);
}

// A page of 7 x 8 with three text lines.
Picture Fax() { return one_bit_columns({0xFF, 0x81, 0xA5, 0xA5, 0xA5, 0x81, 0xFF}); }

// An envelope of 9 x 7 from row 1 with its flap.
Picture Envelope() { return one_bit_columns({0x7E, 0x46, 0x4A, 0x52, 0x62, 0x52, 0x4A, 0x46, 0x7E}); }

// A page of 7 x 8 with its top right corner folded.
Picture Note() { return one_bit_columns({0xFF, 0x81, 0x81, 0x81, 0x83, 0x85, 0xF9}); }

}  // namespace

void add_vmbx_pictures(std::vector<Picture>& pictures, std::vector<Animation>& animations) {
    using namespace anim_format;
    const std::vector<std::pair<std::uint32_t, Picture>> all = {
        {0x8000001F, Voice(0)}, {0x80000020, Voice(1)}, {0x80000021, Voice(2)}, {0x80000022, Voice(3)},
        {0x80000011, Fax()},    {0x80000010, Envelope()}, {0x80000018, Note()},
    };
    for (const auto& [id, picture] : all) {
        const auto index = static_cast<std::uint16_t>(pictures.size());
        pictures.push_back(picture);
        animations.push_back({id, {{kOpEnd, index, 0xFFFF, 0}}});
    }
}

}  // namespace ppmgen
