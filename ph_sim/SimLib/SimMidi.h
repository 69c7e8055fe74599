// The simulated MIDI synthesizer: the MIDI server's requests answered at once
// (songs started, stopped, paused and resumed through its player layer), and
// the engine's end of a song carried back into MIDI_TASK.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimTypes.h"

constexpr std::uint8_t SIM_MIDI_RESOURCE = 0xE9;
constexpr std::uint8_t SIM_MIDI_TASK = 22;  // MIDI_TASK
constexpr std::uint16_t SIM_MIDI_SONG_END_WORD = 0x00FF;

// The end-of-song block: an event block (not an inter-server message) for
// MIDI_TASK, whose loop sends {0, 0x14, 0, 8, song high, song low} to the
// object and frees the block. Laid out as the task loops' simple event block.
struct SimMidiSongEnd {
    std::uint8_t kind;   // 1
    std::uint8_t flags;  // 0
    std::uint16_t word;  // SIM_MIDI_SONG_END_WORD: byte 2 is 0xFF
    SimWord unused;
    SimWord object;  // the object the requests came from
    SimWord song;    // the song's 16-bit value
};

// One request of the MIDI server (a message payload: transaction id, message
// id, 16-bit value most significant byte first), handled on the MIDI task.
// The reply goes to `object` with resource 0xE9; the request stays the
// caller's. A request shorter than 4 bytes, or of an unknown id, gets none.
void SimMidiSynthMessage(void* object, const std::uint8_t* request);
// The engine's end-of-song call-back (on the engine's thread).
void SimMidiSongDone(std::uint16_t song);
// The MIDI server's slot questions: a slot matches the song whose id it
// holds (none while no player layer is registered); nothing to prepare.
bool SimMidiSlotMatches(int slot, std::uint16_t song);
void SimMidiSlotPrepare(int slot);

// The MIDI player layer's calls, registered by the layer (phone code) at its
// start; the synthesizer reaches the layer only through them. Every entry is
// set. Results are the layer's result codes.
using SimMidiSongEndCallback = void (*)(std::uint16_t song);
struct SimMidiPlayerCalls {
    std::uint32_t (*song_done)(std::uint16_t song);
    std::uint8_t (*slot_find)(std::uint16_t song);  // 0 or 1, 2 for none
    void (*song_end_callback_set)(std::uint16_t song, SimMidiSongEndCallback callback);
    std::uint32_t (*start)(std::uint16_t song);
    std::uint32_t (*stop)(std::uint16_t song);
    std::uint32_t (*pause)(std::uint16_t song);
    std::uint32_t (*resume)(std::uint16_t song);
    std::uint16_t (*slot_song)(int slot);  // the song id slot 0 or 1 holds, 0 while free
};
// The table stays the caller's (a static one); null takes it away. Without a
// table the requests are still answered and nothing is played.
void SimMidiPlayerCallsSet(const SimMidiPlayerCalls* calls);
const SimMidiPlayerCalls* SimMidiPlayerCallsGet();

// ---- Test view ----
// The current song value and the reply object.
std::uint16_t SimMidiCurrentSong();
void* SimMidiReplyObject();
