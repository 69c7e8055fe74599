// The engine's instrument bank in the language pack.
#include "midi_bank.h"

#include "midisynth/midisynth.h"

namespace ppmgen {

Bytes midi_bank_chunk_data(const Bytes& bank) {
    Bytes data;
    put_u32(data, kMidiBankChunk);
    for (const char c : {'M', 'S', 'B', 'K'}) data.push_back(static_cast<std::uint8_t>(c));
    data.insert(data.end(), bank.begin(), bank.end());
    return data;
}

// The section must be begun before its chunk is added. The tag goes in twice: as add_chunk's
// argument and as the first four bytes of the data.
void add_midi_bank(PackWriter& pack) {
    pack.begin_section(kMidiSection, "MIDI");
    pack.add_chunk(kMidiBankChunk, midi_bank_chunk_data(midisynth_default_bank()));
}

}  // namespace ppmgen
