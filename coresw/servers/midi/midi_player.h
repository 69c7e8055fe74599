// The MIDI player layer: plays standard MIDI files (and answers RMF songs) on
// the PC's synthesizer engine where the phone has its MIDI synthesizer
// hardware. Two song slots and one engine mixer for the whole run. The MIDI
// server loads a song (midi_player_open) and releases it
// (midi_player_release_current); the simulated MIDI synthesizer of the
// runtime starts, stops, pauses and resumes it through the table of calls the
// layer registers (midi_player_register, SimMidi.h).
//
// All calls come from the MIDI task. The engine renders on its own thread; the
// end-of-song call-back registered with midi_engine_song_end_callback_set runs
// there when a song plays to its end, and on the caller's task, before
// midi_player_stop returns, when a playing or paused song is stopped.
#pragma once

#include <cstdint>

// ---- Result codes ----
constexpr std::uint32_t MIDI_PLAYER_DONE = 0;
constexpr std::uint32_t MIDI_PLAYER_ENGINE_FAILED = 1;  // mixer set-up, load, delete or a setting call
constexpr std::uint32_t MIDI_PLAYER_NO_FREE_SLOT = 2;
constexpr std::uint32_t MIDI_PLAYER_BAD_DATA = 3;       // no data, or neither MIDI nor RMF
constexpr std::uint32_t MIDI_PLAYER_EMPTY = 4;          // length 0
constexpr std::uint32_t MIDI_PLAYER_NO_SONG = 5;        // no slot has the id, or the slot's state is wrong
constexpr std::uint32_t MIDI_PLAYER_NOT_CLOSABLE = 6;   // close of a slot neither loaded nor ready
constexpr std::uint32_t MIDI_PLAYER_NOT_PLAYING = 7;    // pause
constexpr std::uint32_t MIDI_PLAYER_NOT_PAUSED = 8;     // resume

// ---- Slot states ----
constexpr std::uint32_t MIDI_SLOT_LOADED = 0;
constexpr std::uint32_t MIDI_SLOT_READY = 1;
constexpr std::uint32_t MIDI_SLOT_PLAYING = 2;
constexpr std::uint32_t MIDI_SLOT_PAUSED = 3;
constexpr std::uint32_t MIDI_SLOT_FREE = 4;
constexpr std::uint32_t MIDI_SLOT_NOT_FOUND = 5;  // a snapshot's state when no slot was found

constexpr std::uint8_t MIDI_PLAYER_SLOTS = 2;
constexpr std::uint8_t MIDI_PLAYER_NO_SLOT = 2;        // midi_player_slot_find: none
constexpr std::uint8_t MIDI_PLAYER_NO_CURRENT = 0xFF;  // current slot before the first open

// ---- Song formats ----
constexpr std::uint8_t MIDI_FORMAT_SMF = 0;
constexpr std::uint8_t MIDI_FORMAT_RMF = 1;
constexpr std::uint8_t MIDI_FORMAT_UNKNOWN = 2;  // detect from the data

// The open's fixed values of the two short forms.
constexpr std::uint8_t MIDI_PLAYER_MIX_LEVEL = 24;
constexpr std::uint8_t MIDI_PLAYER_SONG_VOICES = 24;
constexpr std::uint8_t MIDI_PLAYER_RATE_CODE = 3;

constexpr std::uint8_t MIDI_PLAYER_MAX_LEVEL = 10;   // midi_player_set_volume: 10 is full volume
constexpr std::uint32_t MIDI_PLAYER_BANK_BUFFER = 65248;  // each of shared-memory banks 7 and 8
constexpr std::uint32_t MIDI_PLAYER_BANK_OFFSET = 16;     // the bank's bytes start this far into its chunk

// A slot as the slot queries report it; {0, null, MIDI_SLOT_NOT_FOUND} when
// no slot was found.
struct MidiSlotSnapshot {
    std::uint16_t song_id;
    const std::uint8_t* data;  // the layer's copy of the song bytes
    std::uint32_t state;
};

// The engine's end of a song, with the song id it was registered for.
using MidiSongEndCallback = void (*)(std::uint16_t song);

// Empties both slots, drops the mixer handle, sets up the engine's output
// (the runtime's configured sound kind), registers the layer with the runtime
// and sleeps 100 ms. The MIDI server calls it once when it is constructed.
void midi_player_init();
// Registers the layer's entry points with the runtime's simulated MIDI
// synthesizer (SimMidiPlayerCallsSet); midi_player_init and every open with
// data do it too.
void midi_player_register();

// Loads a copy of `length` bytes of `data` into a free slot; sets up the
// engine on first use (the instrument bank from the language pack's "MIDI"
// section, chunk `bank + 1`, see midi_player_bank_set). Result code.
std::uint32_t midi_player_open(std::uint16_t song_id, const void* data, std::uint32_t length, std::uint8_t format,
                               std::uint8_t rmf_song, std::uint8_t start, std::uint8_t mix_level,
                               std::uint8_t song_voices, std::uint8_t rate_code);
std::uint32_t midi_player_open_midi(std::uint16_t song_id, const void* data, std::uint32_t length,
                                    std::uint8_t start);
std::uint32_t midi_player_open_rmf(std::uint16_t song_id, const void* data, std::uint32_t length,
                                   std::uint8_t rmf_song, std::uint8_t start);
// The bank number the next mixer set-up looks for (the play request's; 0
// until set, so chunk 1).
void midi_player_bank_set(std::uint8_t bank);

std::uint32_t midi_player_close(std::uint16_t song_id);
std::uint32_t midi_player_start(std::uint16_t song_id);
std::uint32_t midi_player_stop(std::uint16_t song_id);
std::uint32_t midi_player_pause(std::uint16_t song_id);
std::uint32_t midi_player_resume(std::uint16_t song_id);
std::uint32_t midi_player_set_transpose(std::uint16_t song_id, std::int8_t semitones);
std::uint32_t midi_player_set_loops(std::uint16_t song_id, std::uint8_t loops);
// Level 0..10 (above 10 counts as 10) as level * 65536 / 10 of full volume.
std::uint32_t midi_player_set_volume(std::uint16_t song_id, std::uint8_t level);

MidiSlotSnapshot midi_player_slot_get(std::uint16_t song_id);
MidiSlotSnapshot midi_player_slot_get_at(std::uint8_t slot);
// 0 or 1, or MIDI_PLAYER_NO_SLOT.
std::uint8_t midi_player_slot_find(std::uint16_t song_id);
// MIDI_FORMAT_SMF for "MThd", MIDI_FORMAT_RMF for "IREZ", else
// MIDI_FORMAT_UNKNOWN (also for fewer than four bytes).
std::uint8_t midi_player_detect_format(const void* data, std::uint32_t length);

// The runtime's calls: a loaded song made ready; a song's end.
std::uint32_t midi_player_song_done(std::uint16_t song_id);
std::uint32_t midi_player_song_ended(std::uint16_t song_id);
bool midi_player_is_idle();
// Stops, closes and frees the current slot's song; gives the memory banks
// back. 1 when a slot was released, else 0.
std::uint32_t midi_player_release_current();
void midi_player_banks_take();
void midi_player_banks_give();
void midi_swap_pairs(std::uint16_t* values, std::uint32_t count);

// The end-of-song call-back for the song in its slot (null takes it away);
// nothing when no slot holds the song.
void midi_engine_song_end_callback_set(std::uint16_t song_id, MidiSongEndCallback callback);

// ---- Test view ----
namespace midisynth {
class Mixer;
class Song;
}  // namespace midisynth
// The engine's mixer (null before a set-up succeeded) and the engine song of
// slot 0 or 1 (null while the slot holds none).
midisynth::Mixer* midi_player_mixer_for_test();
midisynth::Song* midi_player_engine_song_for_test(std::uint8_t slot);
std::uint8_t midi_player_current_slot_for_test();
// Forgets everything, the mixer included (deleted), as before the first open.
void midi_player_reset_for_test();
