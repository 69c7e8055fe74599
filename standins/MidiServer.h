// A scripted MIDI server for the tone server's MIDI object tests (object
// 0x30, class "MIDI Server"): it registers the object under its number
// without a resource and answers the client's requests (resource byte 0xE1)
// as a test scripts them, keeping a view of every request it got. The phone
// runs the MIDI server itself (midi_server.h); the tone object's cases move
// to it and this file goes.
#pragma once

#include <cstdint>
#include <vector>

#include "midi_server.h"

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
