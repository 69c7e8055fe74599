// Writing the language pack's built-in tones: the "TONE" section with one
// chunk per tone (chunk numbers 1 to 156), the tone type table (chunk 157),
// the tone groups and the end marker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ppm_writer.h"

namespace ppmgen {

// The section the tone server's lookups read, and the tag of each of its
// chunks. A chunk's data: [0..3] its chunk number, [4..7] 0, [8..11] a
// four-character name ("TONE" a tone, "TTYP" the tone type table, "TGRP" a
// tone group, "_END" the end of the tone chunks), [12..15] 0, from [16] the
// record. Numbers little-endian like every number of the pack.
constexpr std::uint32_t kToneSection = fourcc('T', 'O', 'N', 'E');
constexpr std::uint32_t kToneChunk = fourcc('T', 'O', 'N', 'E');
constexpr std::uint16_t kToneCount = 156;
constexpr std::uint16_t kToneTypeTableChunk = 157;
constexpr std::size_t kToneTypeCount = 30;

struct BuiltinTone {
    std::uint16_t chunk;   // 1 to 156
    std::uint8_t type;     // 0: none (the chunk holds no tone)
    std::string name;      // ASCII
    Bytes data;            // a note sequence or a standard MIDI file
};

// The default ringing tone (the first tone of type 1): a MIDI song of our
// own, format 0, program 72 (a sine), its notes one after the other, each
// an eighth note with an eighth's rest after it: A4, C#5, E5, A5, E5, C#5,
// A4 and A5 (440, 554, 659, 880, 659, 554, 440 and 880 Hz), about 4 s.
constexpr std::uint16_t kRingingSongChunk = 1;
constexpr std::uint8_t kRingingSongProgram = 72;
constexpr std::uint8_t kRingingSongNotes[] = {69, 73, 76, 81, 76, 73, 69, 81};
Bytes ringing_song_smf();

// Our built-in tones, by chunk number 1 to 156.
std::vector<BuiltinTone> builtin_tones();

// A tone's chunk data (number, name, record {type, N, L, name, data}).
Bytes tone_chunk_data(const BuiltinTone& tone);

// Adds the "TONE" section: the tones 1 to 156, the tone type table (chunk
// 157), the tone groups and the end marker, in that order.
void add_tones(PackWriter& pack);

}  // namespace ppmgen
