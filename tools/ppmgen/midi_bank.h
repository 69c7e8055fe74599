// Writing the language pack's "MIDI" section: the synthesizer engine's
// instrument bank for the MIDI player layer.
#pragma once

#include <cstdint>

#include "ppm_writer.h"

namespace ppmgen {

// The section, and the tag of the bank's chunk: the bank number plus 1 (the
// MIDI server asks for bank 0). A chunk's data: [0..3] the chunk's tag, [4..7]
// "MSBK", from [8] (16 bytes into the chunk) the bank's table.
constexpr std::uint32_t kMidiSection = fourcc('M', 'I', 'D', 'I');
constexpr std::uint32_t kMidiBankChunk = 1;

// The chunk data of a bank's table.
Bytes midi_bank_chunk_data(const Bytes& bank);

// Adds the "MIDI" section with the engine's own bank as chunk 1.
void add_midi_bank(PackWriter& pack);

}  // namespace ppmgen
