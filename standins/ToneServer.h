// Stand-in for the tone server (resource 0x1F, object 0x4A): the packers of
// its play and stop requests, the note-sequence walk and the ringing-tone
// decoder, and a server that records every request that reaches it and
// answers as a test scripts it (by default it answers none). Deleted by the
// issue that builds the tone server.
#pragma once

#include <cstddef>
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

// The element after `element` of a note sequence (at the end code 11 the
// same pointer). The caller keeps the walk inside its data.
const std::uint8_t* srvtone_seq_next(const std::uint8_t* element);

// The ringing-tone decoder's result: the title (UCS-2, at most 15 units and
// a 0), the error flag, the note sequence, ended by code 11, from byte 33.
constexpr std::size_t RINGTONE_RESULT_SIZE = 434;
constexpr std::size_t RINGTONE_TITLE_AT = 0;
constexpr std::size_t RINGTONE_ERROR_AT = 32;
constexpr std::size_t RINGTONE_SEQUENCE_AT = 33;
constexpr std::size_t RINGTONE_SEQUENCE_MAX = 400;
// Decodes a ringing-tone bit stream into a new result block of phone memory
// (os_block_alloc; the caller frees it with os_block_dealloc); null only
// when no memory. Whatever the input, the sequence holds the fixed head, what
// fits of the decoded notes and the fixed tail. One decoding at a time.
std::uint8_t* ringtone_bitstream_to_sequence(const std::uint8_t* input, std::uint16_t length);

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
std::vector<std::vector<std::uint8_t>> tone_server_standin_requests();
// The phone's clock (os_hw_time_ms_get) when each of them came in.
std::vector<std::uint32_t> tone_server_standin_request_ms();
// The indications 0x06 it sent so far.
std::vector<std::vector<std::uint8_t>> tone_server_standin_indications();
// Forgets the requests, the indications, the started tone and the script.
void tone_server_standin_reset();
