// The tone catalogue's built-in side: tone ids and chunk numbers, the
// built-in tones of the language pack, their tone types and the tone type
// table (source srvtone_tunecontrol_basic).
//
// The built-in tones are chunks of tag "TONE" in the language pack's section
// "TONE" (SRVTONE_PPM_SECTION). A chunk's data: [0..3] its chunk number,
// [4..7] unused, [8..11] a four-character name ("TGRP" marks the tone groups,
// which follow the tones; "_END" the end of the tone chunks), [12..15]
// unused, from [16] the record. Chunks 1 to 156 hold the tones, chunk 157
// the tone type table. Numbers are little-endian, the pack's (and the
// host's) order.
//
// Tone record: [0] tone type, [1] N = name area in UCS-2 units (the name has
// N - 1 units; 0: no tone), [2..3] L = data length, [4..] the name and one
// more unit, from [4 + 2N] L bytes of data (a note sequence, or a MIDI or
// RMF file). A record that does not fit its chunk is refused (logged) as if
// the tone did not exist.
#pragma once

#include <cstddef>
#include <cstdint>

#include "language_pack.h"

constexpr std::uint32_t SRVTONE_PPM_SECTION = ppm_fourcc('T', 'O', 'N', 'E');
constexpr std::uint32_t SRVTONE_PPM_CHUNK = ppm_fourcc('T', 'O', 'N', 'E');
constexpr std::uint16_t SRVTONE_CHUNK_LAST_TONE = 156;
constexpr std::uint16_t SRVTONE_CHUNK_TYPE_TABLE = 157;
constexpr std::size_t SRVTONE_CATALOGUE_MAX = 157;  // built-in chunks of the catalogue
constexpr std::size_t SRVTONE_TYPE_TABLE_ENTRIES = 30;
constexpr std::size_t SRVTONE_TYPE_ENTRY_SIZE = 8;
constexpr std::size_t SRVTONE_CHUNK_RECORD = 16;  // the record's offset in a chunk's data
constexpr std::size_t SRVTONE_RECORD_HEADER = 4;

// A public tone id (1 to 403 built-in, 404 to 408 stored) to its chunk
// number: ids above 403 and ids that are not in the tone id table are
// returned unchanged.
std::uint16_t srvtone_tone_index(std::uint16_t id);
// A chunk number 1 to 156 to its public id; 0 for any other number.
std::uint16_t srvtone_tone_public_id(std::uint16_t chunk);

// The record of built-in chunk `chunk` in the loaded pack, or null when
// `chunk` is 0, there is no such chunk, its N is 0 or its record does not
// fit the chunk.
const std::uint8_t* srvtone_tone_get_builtin(std::uint16_t chunk);

// Fields of a record (srvtone_tone_get_builtin's).
inline std::uint8_t srvtone_record_type(const std::uint8_t* record) { return record[0]; }
inline std::uint8_t srvtone_record_name_area(const std::uint8_t* record) { return record[1]; }
inline std::uint16_t srvtone_record_data_length(const std::uint8_t* record) {
    return static_cast<std::uint16_t>(record[2] | record[3] << 8);
}
// Copies the name (N - 1 units) and a zero terminator into `dest`, at most
// `capacity` units terminator included; returns the units copied without the
// terminator. A record with N = 0 gives an empty name.
std::size_t srvtone_tone_name(std::uint16_t* dest, std::size_t capacity, const std::uint8_t* record);
// The record's L data bytes (at 4 + 2N).
inline const std::uint8_t* srvtone_record_data(const std::uint8_t* record) {
    return record + SRVTONE_RECORD_HEADER + 2 * static_cast<std::size_t>(srvtone_record_name_area(record));
}
// Copies the L data bytes into `dest` when they fit `capacity`; returns L,
// or 0 (nothing copied) when they do not.
std::size_t srvtone_tone_data(std::uint8_t* dest, std::size_t capacity, const std::uint8_t* record);

// The default tone of tone type `type`: the public id of the first built-in
// tone of that type, walking the chunks from chunk 1 to the first "TGRP"
// chunk; 0 when there is none.
std::uint16_t srvtone_default_tone(std::uint8_t type);
// The chunk number of built-in tone `id` (a public id), or 0 when `id` is no
// built-in id. srvtone_tone_index returns an id outside the table unchanged,
// which as a chunk number names another tone (98 is chunk 98, the tone of id
// 156): lookups by public id go through here instead.
std::uint16_t srvtone_builtin_chunk(std::uint16_t id);
// The tone type of built-in tone `id` (a public id): its record's type byte,
// 0 when it has no record or `id` is no built-in id. Stored tunes (ids above
// 403) are read by the server from permanent memory and give 0 here.
std::uint8_t srvtone_builtin_tone_type(std::uint16_t id);

// An entry of the tone type table (chunk 157).
struct SrvToneTypeEntry {
    std::uint8_t type;
    std::uint8_t volume;    // 0 to 10
    std::uint8_t priority;
    std::uint8_t repeat;
    std::uint16_t flags;
    std::uint8_t option;
    std::uint8_t routing;
};
// The 30 entries' bytes of the loaded pack's tone type table, null when the
// pack has none (or it is shorter than 30 entries).
const std::uint8_t* srvtone_tone_type_table();
// Entry `index` (0 to 29) of the table into `entry`; false when there is no
// table or `index` is out of range.
bool srvtone_tone_type_entry_at(std::size_t index, SrvToneTypeEntry* entry);
// The first entry of tone type `type`; false when there is none.
bool srvtone_tone_type_entry(std::uint8_t type, SrvToneTypeEntry* entry);

// The built-in side of the catalogue: the chunk numbers of the "TONE" chunks
// from chunk 1 up to (not including) the chunk named "_END", at most
// SRVTONE_CATALOGUE_MAX and at most `capacity` of them, into `out`; returns
// their count.
std::size_t srvtone_catalogue_chunks(std::uint16_t* out, std::size_t capacity);
