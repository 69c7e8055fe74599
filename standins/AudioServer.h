// Stand-in for the audio server (resource 0x0B, object 0x33 of the audio
// task): it records every request and answers the three the in-call
// application sends: an audio handle (0x00) with 0x01 {handle 1}, mute
// (0x14) with 0x15 and unmute (0x19) with 0x1A, each to the requester.
// Deleted by the issue that builds the audio server.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint8_t AUDIO_STANDIN_RESOURCE = 0x0B;
constexpr std::uint16_t AUDIO_STANDIN_OBJECT = 0x33;

// The start-table entry's create function (the audio task's member 51).
void audio_server_standin_start(std::uint16_t object);
// Creates and registers it in the running task; null when it could not.
void* audio_server_standin_create(std::uint16_t object = AUDIO_STANDIN_OBJECT);
void audio_server_standin_delete();

// ---- Test view (any thread) ----
std::vector<std::vector<std::uint8_t>> audio_server_standin_requests();
void audio_server_standin_reset();
