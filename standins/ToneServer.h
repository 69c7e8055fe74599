// Stand-in for the tone server (resource 0x1F, object 0x4A; its messages in
// srvtone.h): a server that records every request that reaches it, answers a
// tune play (0x1A) with 0x1C {handle, tone type}, a tune stop (0x1E) with
// 0x1F and a tone list (0x07) from the test's tone table, and answers the
// tone requests as a test scripts it (by default it answers none of them).
// Deleted by the issue that builds the tone server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "srvtone.h"

constexpr std::uint8_t TONE_SERVER_RESOURCE = SRVTONE_RESOURCE;
constexpr std::uint16_t TONE_SERVER_OBJECT = SRVTONE_OBJECT;

// Creates and registers the server in the running task; null when it could
// not be registered.
void* tone_server_standin_create(std::uint16_t object = TONE_SERVER_OBJECT);
// The start-table entry's create function.
void tone_server_standin_start(std::uint16_t object);
void tone_server_standin_delete();

// How the server answers (all off: it answers nothing).
struct ToneStandinScript {
    // A play request (0x01) is answered: 0x02 {handle = the tone id, the
    // type byte}, or 0x03 {fail_status} when that is not 0.
    bool answer_play = false;
    std::uint8_t fail_status = 0;
    // After a 0x02 the tone ends at once: indication 0x06 {0x0D, type,
    // handle, reason 3}.
    bool end_after_play = false;
    // A stop request (0x04) is answered 0x05 {0 when a started tone
    // matched, else 8}; a stopped tone is then announced ended (0x06,
    // reason 1).
    bool answer_stop = false;
};
void tone_server_standin_script(const ToneStandinScript& script);
// Sends the tone event indication 0x06 {event, type, handle, reason} to the
// subscribers; to be called in the server's task.
bool tone_server_standin_indicate(std::uint8_t event, std::uint8_t type, std::uint16_t handle, std::uint8_t reason);

// ---- Test view ----
// The handle the next tune play gets (0x8000 at first and after a reset;
// the handles count up, staying at or above 0x8000).
std::uint16_t tone_server_standin_next_tune_handle();
std::vector<std::vector<std::uint8_t>> tone_server_standin_requests();
// The phone's clock (os_hw_time_ms_get) when each of them came in.
std::vector<std::uint32_t> tone_server_standin_request_ms();
// The indications 0x06 it sent so far.
std::vector<std::vector<std::uint8_t>> tone_server_standin_indications();
// Forgets the requests, the indications, the started tone and the script.
void tone_server_standin_reset();

// The tone list (0x07 answered with 0x08): a non-zero tone id lists that
// tone of the test's tone table alone; tone id 0 the tones the options
// select (ids below 404 are built-in, 404 to 408 stored), with the
// free-space block (no free bytes) when asked. Every tone is of type 0.
void tone_server_standin_tone_table(const std::vector<std::pair<std::uint16_t, std::u16string>>& tones);
