// Arbitrary bytes as a standard MIDI file: read, then loaded and played on
// an offline mixer for at most a few seconds, with a loop and a
// transposition, stopped at the end if still playing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "midisynth/midisynth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> bank = midisynth_default_bank();
    if (auto song = midisynth::smf_read(data, size)) {
        for (std::size_t i = 1; i < song->events.size(); ++i) {
            if (song->events[i].frame < song->events[i - 1].frame) __builtin_trap();  // out of order
        }
    }
    auto mixer = midisynth::Mixer::create();
    midisynth::MixerOptions options;
    options.offline = true;
    if (mixer->open(options) != midisynth::kDone) __builtin_trap();
    mixer->add_bank_from_memory(bank.data(), bank.size());
    midisynth::Song* song = mixer->song_create();
    if (song->load_smf(data, size, true) == midisynth::kDone) {
        song->set_loops(size > 0 ? data[0] & 1 : 0);
        song->set_transpose(size > 1 ? static_cast<std::int8_t>(data[1]) : 0);
        song->start(0);
        std::vector<std::int16_t> out(midisynth::kBufferFrames);
        for (unsigned i = 0; i < 32 && song->playing(); ++i) mixer->render(out.data(), out.size());
        song->stop_without_fade();
    }
    mixer->song_delete(song);
    return 0;
}
