// The palette section (colour schemes with their pixmap palettes) and the
// animation section (animations and pictures of our own) of the language
// pack.
#pragma once

#include <cstdint>
#include <vector>

#include "ppm_writer.h"

namespace ppmgen {

// A chunk of the palette section: the scheme's name, its colours and its
// palettes (type 3: the colour ids of the scheme; types 0 and 5: the
// scheme's background and highlight).
Bytes palette_chunk_data(unsigned scheme);
// Writes the PALE section: the common chunk (scheme 1), then schemes 2 to 8.
void add_palettes(PackWriter& pack);

// A picture: an 8-byte resource header and data, and its optional mask.
struct Picture {
    Bytes resource;
    Bytes mask;
};
// An animation script: 8-byte records {op, a, b, c}; a and b of end, frame
// and strip records are indices into `pictures` (0xFFFF: none) that become
// offsets in the chunk.
struct Record {
    std::uint16_t op, a, b, c;
};
struct Animation {
    std::uint32_t id;
    std::vector<Record> records;
};

// The data of an animation table chunk.
Bytes animation_table(std::vector<Animation> animations, const std::vector<Picture>& pictures);
// The built-in pictures offered to Java (ImageDatabase): eleven animations
// of one end record each, their pictures appended to `pictures`.
void add_java_pictures(std::vector<Picture>& pictures, std::vector<Animation>& animations);
// The call state graphics of the call screens (0x80000046 to 0x8000004F:
// active, waiting, changing and held calls, for voice, data and fax) and
// the callers' number types and groups (0x80000050 to 0x8000005A), one end
// record each, their pictures appended to `pictures`.
void add_call_pictures(std::vector<Picture>& pictures, std::vector<Animation>& animations);
// The pictures of the SMS store's built-in picture templates 1 to 10
// (animations 0x800000D8 to 0x800000E1, one end record each): 72 x 28
// one-bit horizontal pictures (type 5, uncompressed) of a smiley, a heart,
// a star, a flower, the sun, a crescent moon, a house, a fir tree, two
// musical notes and a letter.
constexpr int kTemplatePictures = 10;
constexpr int kTemplatePictureWidth = 72;
constexpr int kTemplatePictureHeight = 28;
constexpr std::uint32_t kTemplatePictureFirst = 0x800000D8;
// Template picture n (1 to 10): its resource, without a mask.
// A one-bit vertical picture (type 0) eight pixels high: one byte per
// column, bit 0 the top row.
Picture one_bit_columns(const Bytes& columns);
Picture template_picture(int n);
void add_template_pictures(std::vector<Picture>& pictures, std::vector<Animation>& animations);
// The pictures of the voice message indicators (0x8000001F to 0x80000022,
// 0x80000010, 0x80000011, 0x80000018), one end record each, their pictures
// appended to `pictures`.
void add_vmbx_pictures(std::vector<Picture>& pictures, std::vector<Animation>& animations);
// The new multimedia message indicator's picture (pictures_mms_app.cpp).
void add_mms_app_pictures(std::vector<Picture>& pictures, std::vector<Animation>& animations);
// The volume bar's icons (pictures_vvol.cpp): 0x8000001C, 0x80000030,
// 0x80000036 and 0x800000AB to 0x800000AD.
void add_vvol_pictures(std::vector<Picture>& pictures, std::vector<Animation>& animations);
// The data of the common animation table: every animation and picture of
// our own.
Bytes common_animation_table();
// Writes the ANIM section: the common table.
void add_animations(PackWriter& pack);

// The ids of the pictures of the common table.
constexpr std::uint32_t kPictureInfo = 0x8000001A;     // type 3, colour ids, with a mask
constexpr std::uint32_t kPictureScrollUp = 0x8000006C;  // type 0
constexpr std::uint32_t kPictureScrollDown = 0x8000006D;
constexpr std::uint32_t kPictureHorizontalTrack = 0x8000006E;  // type 0, the horizontal scroll bar
constexpr std::uint32_t kPictureHorizontalKnob = 0x8000006F;
constexpr std::uint32_t kAnimationBusy = 0x80000062;    // two type-8 frames in an endless loop

}  // namespace ppmgen
