// The chunks of the language pack's PALE section: the common chunk `COMM`
// (colour scheme 1) and one chunk for each further scheme, each with the
// scheme's name, its scheme colours and the pixmap palettes. All numbers are
// little-endian.
//
// Chunk data:
//   0   name: 16 UCS-2 characters, zero-padded (an empty name: a chunk that
//       names no scheme)
//   32  u16 count of scheme colours (colour ids from 226 on)
//   34  u16 offset of the palette directory from the data's start
//   36  the scheme colours, display colours of type 8
//   ... the palette directory: one entry {u16 count, u16 offset} for each
//       pixmap type 0 to 13 (count 0: no palette), offsets from the data's
//       start, each palette `count` display colours
#pragma once

#include <cstdint>

namespace pale_format {

constexpr std::uint32_t kSectionId = 0x50414C45u;  // "PALE"
constexpr std::uint32_t kCommonTag = 0x434F4D4Du;  // "COMM"

constexpr unsigned kNameUnits = 16;
constexpr unsigned kColourCountOffset = 32;
constexpr unsigned kDirectoryOffsetOffset = 34;
constexpr unsigned kColoursOffset = 36;
constexpr unsigned kPaletteSlots = 14;
constexpr unsigned kDirectoryEntrySize = 4;
constexpr unsigned kMaxPaletteColours = 256;

constexpr unsigned kFirstSchemeColour = 226;
constexpr unsigned kSchemeColours = 23;  // ids 226 to 248
constexpr unsigned kSchemes = 8;

}  // namespace pale_format
