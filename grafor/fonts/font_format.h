// The chunks of the language pack's FONT section, as the generator writes
// them and the font table reads them. All numbers are little-endian.
//
// A font is a header chunk, a glyph chunk and a code range chunk, in this
// order; the code range chunk closes the font.
//
// Header chunk (tag FHDR), data:
//   0  u8  format (1)          1  u8  family number     2  u8  style number
//   3  u8  cell height         4  u8  ascent            5  u8  spacing above
//   6  u8  spacing below       7  u8  chain family      8  u8  chain style
//   9  u8  0                   10 u16 default char      12 u16 type word
//   14 u16 substitute char     16 family name, 24 bytes, zero-terminated
//   40 style name, 16 bytes, zero-terminated
// Glyph chunk (tag GLYF), data: u32 glyph count n, then n entries
//   {u32 bitmap offset from the data's start, u8 width, i8 A, i8 C, u8 0},
//   then the bitmaps: cell-height rows of (width + 7) / 8 bytes each.
// Code range chunk (tag CRNG), data: u32 range count, then the ranges
//   {u16 first code, u16 last code, u32 glyph index of the first code},
//   sorted and not overlapping.
#pragma once

#include <cstdint>

namespace font_format {

constexpr std::uint32_t tag(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(d));
}

constexpr std::uint32_t kHeaderTag = tag('F', 'H', 'D', 'R');
constexpr std::uint32_t kGlyphTag = tag('G', 'L', 'Y', 'F');
constexpr std::uint32_t kRangeTag = tag('C', 'R', 'N', 'G');

constexpr std::uint8_t kFormat = 1;
constexpr unsigned kHeaderSize = 56;
constexpr unsigned kFamilyNameOffset = 16;
constexpr unsigned kFamilyNameSize = 24;
constexpr unsigned kStyleNameOffset = 40;
constexpr unsigned kStyleNameSize = 16;
constexpr unsigned kGlyphEntrySize = 8;
constexpr unsigned kRangeEntrySize = 8;
constexpr unsigned kMaxCellHeight = 64;

// Type word bits.
constexpr std::uint16_t kTypeBold = 1;
constexpr std::uint16_t kTypeItalic = 2;

}  // namespace font_format
