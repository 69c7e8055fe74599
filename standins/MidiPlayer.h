// Stand-in for the MIDI server's player layer over the synthesizer engine:
// records every call, finds songs in a slot a test sets, keeps the engine's
// end-of-song call-back per song and lets a test end a song. Deleted once the
// MIDI server is built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void midi_player_song_done(std::uint16_t song);
// The slot (0 or 1) that holds the song, or 2 for none.
int midi_player_slot_find(std::uint16_t song);
void midi_player_start(std::uint16_t song, int flags);
void midi_player_stop(std::uint16_t song);
void midi_player_pause(std::uint16_t song);
void midi_player_resume(std::uint16_t song);
// The engine's end-of-song call-back of a song (null takes it away).
using MidiSongEndCallback = void (*)(std::uint16_t song);
void midi_engine_song_end_callback_set(std::uint16_t song, MidiSongEndCallback callback);

// ---- Test view ----
// The calls, as "start 7 0", "stop 7", "end_callback 7" and so on.
std::vector<std::string> midi_player_calls();
// Slot answers from now on: songs below `first_missing` are in slot 0, the
// others in none.
void midi_player_standin_reset(std::uint16_t first_missing = 0xFFFF);
// Ends the song as the engine would, on the calling thread: its call-back,
// when one is registered.
bool midi_engine_song_end(std::uint16_t song);
