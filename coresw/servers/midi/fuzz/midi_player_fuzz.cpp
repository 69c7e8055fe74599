// Arbitrary bytes as the language pack's instrument bank chunk and as a song
// for the MIDI player layer: bytes 0 and 1 (little-endian) the length of the
// bank chunk's data that follows (as much as there is), byte 2 the song's
// format (0, 1 or 2, detect), the rest the song. The pack is written and read
// as the phone reads it; the song is opened, made ready, started, paused,
// resumed and released, with no sound output.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimTonePlayer.h"
#include "language_pack.h"
#include "midi_bank.h"
#include "midi_player.h"

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / ("midi_player_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

void UsePack(const std::vector<std::uint8_t>& chunk) {
    ppmgen::PackWriter writer("midi fuzz", "US");
    writer.begin_section(ppmgen::fourcc('T', 'E', 'X', 'T'), "TEXTS");
    writer.begin_section(ppmgen::kMidiSection, "MIDI");
    writer.add_chunk(ppmgen::kMidiBankChunk, chunk);
    const std::vector<std::uint8_t> pack = writer.finish();
    const std::filesystem::path path = Folder() / "fuzz.ppm";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(pack.data(), 1, pack.size(), f);
        std::fclose(f);
    }
    SimConfigSetProperty("rundir", (Folder().string() + "/").c_str());
    SimConfigSetProperty("language_pack", "fuzz.ppm");
    ppm_unload_for_test();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    SimSoundOutputKindSet(host::SoundKind::None);
    std::size_t length = static_cast<std::size_t>(data[0] | data[1] << 8);
    if (length > size - 3) length = size - 3;
    UsePack(std::vector<std::uint8_t>(data + 3, data + 3 + length));
    const std::uint8_t format = data[2] % 3;
    const std::uint8_t* song = data + 3 + length;
    const auto song_size = static_cast<std::uint32_t>(size - 3 - length);

    midi_player_reset_for_test();
    const std::uint32_t result = midi_player_open(1, song_size ? song : nullptr, song_size, format, 0, 0, 4, 4, 3);
    if (result > MIDI_PLAYER_NOT_PAUSED) __builtin_trap();
    if (result == MIDI_PLAYER_DONE) {
        if (midi_player_slot_get(1).state != MIDI_SLOT_LOADED) __builtin_trap();
        midi_player_song_done(1);
        midi_player_start(1);
        midi_player_pause(1);
        midi_player_resume(1);
        midi_player_set_volume(1, data[2]);
        if (midi_player_release_current() != 1) __builtin_trap();
    } else if (midi_player_slot_get_at(0).state != MIDI_SLOT_FREE || midi_player_slot_get_at(1).state != MIDI_SLOT_FREE) {
        __builtin_trap();
    }
    midi_player_reset_for_test();
    return 0;
}
