// Stand-in for the tone server (resource 0x1F, object 0x4A): the packers of
// its play and stop requests, and a server that records every request that
// reaches it and answers none. Deleted by the issue that builds the tone
// server.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint8_t TONE_SERVER_RESOURCE = 0x1F;
constexpr std::uint16_t TONE_SERVER_OBJECT = 0x4A;

// The play request's record; `sequence` (with its length) adds a
// tone-sequence sub-block.
struct SRVTONE_PLAY_REQ {
    std::uint8_t tid;
    std::uint16_t tone;
    std::uint8_t byte1;
    std::uint8_t byte2;
    std::uint16_t value;
    std::uint8_t options[4];
    std::uint8_t count;
    const std::uint8_t* sequence;
    std::uint16_t sequence_length;
};
struct SRVTONE_STOP_REQ {
    std::uint8_t tid;
    std::uint16_t tone;
    std::uint8_t byte;
};

// The payloads (message 0x01, 16 bytes and the sub-block; message 0x04, 8
// bytes), allocated as KMF messages for the caller to send.
std::uint8_t* srvtone_kmf_tone_play_req_pack(const SRVTONE_PLAY_REQ* request);
std::uint8_t* srvtone_kmf_tone_stop_req_pack(const SRVTONE_STOP_REQ* request);

// Creates and registers the server in the running task; null when it could
// not be registered.
void* tone_server_standin_create(std::uint16_t object = TONE_SERVER_OBJECT);
void tone_server_standin_delete();

// ---- Test view ----
std::vector<std::vector<std::uint8_t>> tone_server_standin_requests();
void tone_server_standin_reset();
