// Stand-in for the MIDI server (object 0x30 of the MIDI task, class "MIDI
// Server"): it registers the object under its number without a resource,
// completes its start in the start-up groups at once, and answers the
// client's requests (resource byte 0xE1) as a test scripts them, keeping a
// view of every request it got. Deleted when the MIDI server is built.
#pragma once

#include <cstdint>
#include <vector>

// ---- The MIDI server's client messages (resource byte 0xE1) ----
// Byte 0 the transaction id, byte 1 the id; each reply carries the
// request's id + 1.
constexpr std::uint8_t MIDI_CLIENT_RESOURCE = 0xE1;
constexpr std::uint16_t MIDI_SERVER_OBJECT = 0x30;
constexpr std::uint8_t MIDI_PLAY_REQ = 0x00;
constexpr std::uint8_t MIDI_PLAY_RESP = 0x01;  // [2] song (255 on failure), [3] vibra code, [4] status
constexpr std::uint8_t MIDI_STOP_REQ = 0x02;   // [2] song
constexpr std::uint8_t MIDI_STOP_RESP = 0x03;  // [2] song, [3] status; also the end of a song
constexpr std::uint8_t MIDI_PAUSE_REQ = 0x04;
constexpr std::uint8_t MIDI_PAUSE_RESP = 0x05;
constexpr std::uint8_t MIDI_RESUME_REQ = 0x06;
constexpr std::uint8_t MIDI_RESUME_RESP = 0x07;
constexpr std::uint8_t MIDI_VOLUME_REQ = 0x0A;
constexpr std::uint8_t MIDI_VOLUME_RESP = 0x0B;
constexpr std::uint8_t MIDI_STEP_VOLUME_REQ = 0x0C;  // [3] step, [4] level
constexpr std::uint8_t MIDI_STEP_VOLUME_RESP = 0x0D;
constexpr std::uint8_t MIDI_ABORT_REQ = 0x0E;
constexpr std::uint8_t MIDI_ABORT_RESP = 0x0F;
// MIDI_PLAY_REQ: 20 bytes. [2] format, [3] repeat count (255 for ever),
// [4..5] source category, [8..11] source number (big-endian), [12] volume,
// [13] ramp step, [14] transposition, [15] instrument bank, [16] vibra flag
// (1 with the vibra, 2 without).
constexpr std::uint32_t MIDI_PLAY_REQ_SIZE = 20;
// MIDI_PLAY_RESP's vibra codes.
constexpr std::uint8_t MIDI_VIBRA_BY_SONG = 3;
constexpr std::uint8_t MIDI_VIBRA_WANTED = 4;
constexpr std::uint8_t MIDI_VIBRA_NONE = 5;

// The start-table entry's create function: registers object `object`.
// The object becomes ready when its start-up group starts it.
void midi_server_standin_create(std::uint16_t object);
// The registered object, or null (tests without groups make it ready).
void* midi_server_standin_object();

// ---- Test view (safe from any task) ----
// Every request the stand-in got, payload bytes as they came.
std::vector<std::vector<std::uint8_t>> midi_server_standin_requests();
// Back to the defaults: every request answered at once; play with play id 1,
// vibra code 4 when the vibra flag was 1 else 5, status 1; the others with
// {tid, id + 1, play id, 1}. The log is cleared and held requests dropped;
// the object stays registered.
void midi_server_standin_reset();
// The next play answer's play id, vibra code and status (once).
void midi_server_standin_script_play(std::uint8_t play_id, std::uint8_t vibra_code, std::uint8_t status);
// Requests of this id are kept unanswered until midi_server_standin_answer.
void midi_server_standin_hold(std::uint8_t id, bool hold);
// Answers the held requests of this id now, in the running task (the
// stand-in's own task); the number answered.
unsigned midi_server_standin_answer_held(std::uint8_t id);
// Sends the end of the song (MIDI_STOP_RESP with status 1) to the client
// that last played, from the running task.
bool midi_server_standin_song_end(std::uint8_t play_id);
