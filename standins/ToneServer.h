// Stand-in for the tone server (resource 0x1F, object 0x4A): the packers of
// its tone and tune play and stop requests and the unpacker of its answers,
// and a server that
// records every request that reaches it, answers a tune play (0x1A) with
// 0x1C {handle, tone type} and a tune stop (0x1E) with 0x1F, and answers the
// tone requests as a test scripts it (by default it answers none of them).
// Deleted by the issue that builds the tone server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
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

// The tune play request (message 0x1A, 20 bytes): a tune from a data source
// (category 1 a file, 7 a tone id) in host order.
struct SRVTONE_TUNE_PLAY_REQ {
    std::uint8_t tid;
    std::uint16_t source_category;
    std::uint32_t source_number;
    std::uint8_t format;
    std::uint8_t keep_format;
    std::uint8_t tone_type;
    std::uint8_t repeat;
    std::uint16_t flags;
    std::uint8_t volume;
    std::uint8_t priority;
    std::int8_t transposition;
};
// The tune stop request (message 0x1E, 8 bytes).
struct SRVTONE_TUNE_STOP_REQ {
    std::uint8_t tid;
    std::uint16_t handle;
    std::uint8_t tone_type;
};
// An answer of the form {tid, id, 16-bit field, byte} (0x02 and 0x1C:
// handle and tone type): `value` holds bytes 2 and 3, sent big-endian, in
// host order.
struct SRVTONE_RESP {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint16_t value;
    std::uint8_t byte4;
};

std::uint8_t* srvtone_kmf_tune_play_req_pack(const SRVTONE_TUNE_PLAY_REQ* request);
std::uint8_t* srvtone_kmf_tune_stop_req_pack(const SRVTONE_TUNE_STOP_REQ* request);
// Copies an answer of `length` payload bytes into `response`; false (and
// nothing filled) when it is shorter than the 5 bytes of that form.
bool srvtone_kmf_resp_unpack(const std::uint8_t* message, std::uint32_t length, SRVTONE_RESP* response);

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

// The tone list (request 0x07, 8 bytes {transaction, 7, tone id
// big-endian, count 1, 0}; reply 0x08 {count big-endian, then per tone its
// id big-endian, its name's length in units and the name's UCS-2 units in
// host order}): the server answers from the test's tone table, the tones
// from the asked id on, at most the asked count (none: count 0).
void tone_server_standin_tone_table(const std::vector<std::pair<std::uint16_t, std::u16string>>& tones);
std::uint8_t* srvtone_kmf_tone_list_req_pack(std::uint8_t tid, std::uint16_t tone);
// The reply's tones as list nodes, each with an allocated, terminated name
// (free them with srvtone_tone_list_free); false for a reply cut short.
struct SrvToneListNode {
    std::uint16_t id;
    std::uint16_t* name;
    SrvToneListNode* next;
};
bool srvtone_kmf_tone_list_unpack(const std::uint8_t* reply, SrvToneListNode** list);
void srvtone_tone_list_free(SrvToneListNode* list);
