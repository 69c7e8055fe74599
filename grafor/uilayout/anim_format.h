// The chunks of the language pack's ANIM section: animation tables, as the
// generator writes them and the layout data read them. All numbers are
// little-endian.
//
// Chunk tags: 1 the common table, 0x10 + n the table of colour scheme n,
// 3 the language's table; a scheme uses up to three: common, its own,
// language.
//
// Chunk data:
//   0   u32 count
//   4   count entries {u32 animation id, u32 offset of its first record
//       from the data's start}, sorted by id
//   ... the animations: 8-byte records {u16 op, u16 a, u16 b, u16 c}:
//       op 1 command (a, b, c its values), 2 end (a pixmap, b mask),
//       3 frame (a pixmap, b mask, c delay in ms), 4 strip (a pixmap,
//       b mask, c step); the pixmap and mask values are byte offsets from
//       the record's start, 3 for none; an animation ends with its end
//       record.
//   ... the pictures: resources of 8-byte headers and data (see
//       pixmap_data.h), masks one-bit horizontal rows of the picture's
//       size; each starts on a 4-byte boundary.
#pragma once

#include <cstdint>

namespace anim_format {

constexpr std::uint32_t kSectionId = 0x414E494Du;  // "ANIM"
constexpr std::uint32_t kCommonTag = 1;
constexpr std::uint32_t kLanguageTag = 3;
constexpr std::uint32_t kSchemeTagBase = 0x10;

constexpr unsigned kEntrySize = 8;
constexpr unsigned kRecordSize = 8;
constexpr std::uint16_t kNone = 3;
constexpr unsigned kMaxRecords = 256;

constexpr std::uint16_t kOpCommand = 1;
constexpr std::uint16_t kOpEnd = 2;
constexpr std::uint16_t kOpFrame = 3;
constexpr std::uint16_t kOpStrip = 4;

}  // namespace anim_format
