// The tone server's messages (KMF resource 0x1F, object 0x4A): one record
// per message in host order, the client's pack and unpack routines (source
// srvtone_kmf) and the note sequence `ToneSequence` that play and save
// requests carry.
//
// On the wire every 16-bit and 32-bit field is big-endian; byte 0 of a
// payload is the transaction id, byte 1 the message id. Every pack routine
// allocates a KMF message of exactly its layout (CM_KMFMes_Alloc), fills the
// bytes not named with 0 and returns the payload, null when no memory; the
// caller sends it to resource 0x1F. Every unpack routine reads no byte past
// the received payload (kmf_payload_available): a payload short of its layout,
// or of what its own length fields claim, is refused (false) and the record
// is left cleared.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t SRVTONE_RESOURCE = 0x1F;
constexpr std::uint16_t SRVTONE_OBJECT = 0x4A;

// ---- Message ids ----
constexpr std::uint8_t TONE_PLAY_REQ = 0x01;
constexpr std::uint8_t TONE_PLAY_RESP = 0x02;
constexpr std::uint8_t TONE_PLAY_FAIL_RESP = 0x03;
constexpr std::uint8_t TONE_STOP_REQ = 0x04;
constexpr std::uint8_t TONE_STOP_RESP = 0x05;
constexpr std::uint8_t TONE_EVENT_IND = 0x06;
constexpr std::uint8_t TONE_LIST_REQ = 0x07;
constexpr std::uint8_t TONE_LIST_RESP = 0x08;
constexpr std::uint8_t TONE_SAVE_REQ = 0x0E;
constexpr std::uint8_t TONE_SAVE_RESP = 0x0F;
constexpr std::uint8_t TONE_DELETE_REQ = 0x10;
constexpr std::uint8_t TONE_DELETE_RESP = 0x11;
constexpr std::uint8_t TONE_GET_REQ = 0x12;
constexpr std::uint8_t TONE_GET_RESP = 0x13;
constexpr std::uint8_t TONE_GET_FAIL_RESP = 0x14;
constexpr std::uint8_t TUNE_PLAY_REQ = 0x1A;
constexpr std::uint8_t TUNE_PLAY_RESP = 0x1C;
constexpr std::uint8_t TUNE_PLAY_FAIL_RESP = 0x1D;
constexpr std::uint8_t TUNE_STOP_REQ = 0x1E;
constexpr std::uint8_t TUNE_STOP_RESP = 0x1F;
constexpr std::uint8_t TUNE_FINISHED_IND = 0x20;
constexpr std::uint8_t TONE_VOLUME_REQ = 0x22;
constexpr std::uint8_t TONE_VOLUME_RESP = 0x23;
constexpr std::uint8_t TUNE_EVENT_NTF = 0x24;
constexpr std::uint8_t TONE_SAVE_PART_REQ = 0x25;
constexpr std::uint8_t TONE_SAVE_PART_RESP = 0x26;
constexpr std::uint8_t TONE_READ_PART_REQ = 0x27;
constexpr std::uint8_t TONE_READ_PART_RESP = 0x28;
constexpr std::uint8_t TONE_OVERRIDE_REQ = 0x2A;
constexpr std::uint8_t TONE_OVERRIDE_RESP = 0x2B;
constexpr std::uint8_t TUNE_PAUSE_REQ = 0x36;
constexpr std::uint8_t TUNE_PAUSE_RESP = 0x37;
constexpr std::uint8_t TUNE_RESUME_REQ = 0x38;
constexpr std::uint8_t TUNE_RESUME_RESP = 0x39;
constexpr std::uint8_t TONE_STATUS_REQ = 0x40;
constexpr std::uint8_t TONE_STATUS_RESP = 0x41;
// The framework's common message and its sub-ids the server knows.
constexpr std::uint8_t SRVTONE_COMMON_MSG = 0xF0;
constexpr std::uint8_t SRVTONE_COMMON_NOT_IDENTIFIED = 0x01;
constexpr std::uint8_t SRVTONE_COMMON_VERSION = 0x02;
constexpr std::uint8_t SRVTONE_COMMON_KMF_VERSION = 0x12;

// ---- Field values ----
constexpr std::uint16_t SRVTONE_TONE_DEFAULT = 0;          // the tone type's default tone
constexpr std::uint16_t SRVTONE_TONE_BUILTIN_LAST = 403;   // 1 to 403 built-in tones
constexpr std::uint16_t SRVTONE_TONE_STORED_FIRST = 404;   // 404 to 408 the stored tunes
constexpr std::uint16_t SRVTONE_TONE_STORED_LAST = 408;
constexpr std::uint16_t SRVTONE_TONE_DATA_A = 0x7FFC;      // sound data in the request
constexpr std::uint16_t SRVTONE_TONE_DATA_B = 0x7FFD;
constexpr std::uint16_t SRVTONE_TONE_ALL_STORED = 0x7FFE;  // delete only
constexpr std::uint16_t SRVTONE_TONE_FIRST_FREE = 0x7FFF;  // save only
constexpr std::uint16_t SRVTONE_TUNE_HANDLE_BIT = 0x8000;  // a tune's handle
constexpr std::uint8_t SRVTONE_TYPE_OWN = 0;      // play: the tone's own type; else any type
constexpr std::uint8_t SRVTONE_TYPE_AS_ONE = 0xFE;
constexpr std::uint8_t SRVTONE_TYPE_NONE = 0xFF;
constexpr std::uint8_t SRVTONE_VOLUME_MAX = 10;
constexpr std::uint8_t SRVTONE_VOLUME_DEFAULT = 0xFF;
constexpr std::uint8_t SRVTONE_REPEAT_ENDLESS = 0xFF;
constexpr std::uint8_t SRVTONE_NOTE_CONTINUE = 0xFF;
// Flags: the low four bits of each byte are values, the high four their mask.
constexpr std::uint16_t SRVTONE_FLAG_SILENT = 0x0001;
constexpr std::uint16_t SRVTONE_FLAG_RISING = 0x0002;
constexpr std::uint16_t SRVTONE_FLAG_PAUSE_DISPLACED = 0x0004;
constexpr std::uint16_t SRVTONE_FLAG_BEEP = 0x0008;
constexpr std::uint16_t SRVTONE_FLAG_VIBRA = 0x0400;
constexpr std::uint16_t srvtone_flag_masked(std::uint16_t value_bits) {
    return static_cast<std::uint16_t>(value_bits | value_bits << 4);
}
// Sound formats.
constexpr std::uint8_t SRVTONE_FORMAT_UNKNOWN = 0;
constexpr std::uint8_t SRVTONE_FORMAT_MIDI0 = 4;
constexpr std::uint8_t SRVTONE_FORMAT_MIDI1 = 5;
constexpr std::uint8_t SRVTONE_FORMAT_SEQUENCE = 6;
constexpr std::uint8_t SRVTONE_FORMAT_RMF = 7;
// Events of ToneEventInd and TuneEventNtf, and the finished event's reasons.
constexpr std::uint8_t SRVTONE_EVENT_STARTED = 0x0F;
constexpr std::uint8_t SRVTONE_EVENT_FINISHED = 0x0D;
constexpr std::uint8_t SRVTONE_EVENT_PAUSED = 0x10;
constexpr std::uint8_t SRVTONE_EVENT_RESUMED = 0x11;
constexpr std::uint8_t SRVTONE_REASON_STOPPED = 1;
constexpr std::uint8_t SRVTONE_REASON_DISPLACED = 2;
constexpr std::uint8_t SRVTONE_REASON_ENDED = 3;
constexpr std::uint8_t SRVTONE_REASON_NOT_STARTED = 24;
// Status values of the responses.
constexpr std::uint8_t SRVTONE_OK = 0;
constexpr std::uint8_t SRVTONE_ERR_MEMORY = 1;
constexpr std::uint8_t SRVTONE_ERR_NO_TONE = 3;
constexpr std::uint8_t SRVTONE_ERR_PARAMETER = 6;
constexpr std::uint8_t SRVTONE_ERR_NO_MATCH = 8;
constexpr std::uint8_t SRVTONE_ERR_FULL = 9;
constexpr std::uint8_t SRVTONE_ERR_DELETE = 10;
constexpr std::uint8_t SRVTONE_ERR_SEQUENCE_TYPE = 13;
constexpr std::uint8_t SRVTONE_ERR_FORMAT = 14;
constexpr std::uint8_t SRVTONE_ERR_REFUSED = 15;
constexpr std::uint8_t SRVTONE_ERR_NOTHING = 16;
constexpr std::uint8_t SRVTONE_ERR_QUEUE_FULL = 18;
constexpr std::uint8_t SRVTONE_ERR_NOT_CONTINUED = 19;
constexpr std::uint8_t SRVTONE_ERR_CALL = 23;
constexpr std::uint8_t SRVTONE_ERR_PAUSE_ID = 35;
// ToneListReq options.
constexpr std::uint8_t SRVTONE_LIST_ALL = 0;
constexpr std::uint8_t SRVTONE_LIST_BUILTIN = 1;
constexpr std::uint8_t SRVTONE_LIST_STORED = 2;
constexpr std::uint8_t SRVTONE_LIST_NONE = 3;
constexpr std::uint8_t SRVTONE_LIST_FREE_SPACE = 0x40;
constexpr std::uint8_t SRVTONE_LIST_RECORD_SIZE = 0x80;
// ToneSavePartReq and ToneReadPartResp part flags.
constexpr std::uint8_t SRVTONE_PART_FIRST = 0x01;
constexpr std::uint8_t SRVTONE_PART_LAST = 0x02;

// ---- The note sequence ----
// A byte string: byte 0 the header (0 plain, 12 waiting for note values),
// then elements, each starting with its code byte; code 11 ends it and is
// its last byte. The code-18 frequency values are big-endian in messages and
// in host order in memory and storage.
struct ToneSequence {
    const std::uint8_t* data;
    std::uint32_t length;
};
constexpr std::uint8_t SRVTONE_SEQ_HEADER = 0;
constexpr std::uint8_t SRVTONE_SEQ_HEADER_WAIT = 12;
constexpr std::uint8_t SRVTONE_SEQ_DTMF = 4;
constexpr std::uint8_t SRVTONE_SEQ_LOOP_START = 5;
constexpr std::uint8_t SRVTONE_SEQ_LOOP_END = 6;
constexpr std::uint8_t SRVTONE_SEQ_STOP = 7;
constexpr std::uint8_t SRVTONE_SEQ_CONTROL = 10;
constexpr std::uint8_t SRVTONE_SEQ_END = 11;
constexpr std::uint8_t SRVTONE_SEQ_WAIT_NOTE = 13;
constexpr std::uint8_t SRVTONE_SEQ_TAKE_NOTE = 14;
constexpr std::uint8_t SRVTONE_SEQ_TEMPO = 17;
constexpr std::uint8_t SRVTONE_SEQ_FREQUENCIES = 18;
constexpr std::uint8_t SRVTONE_SEQ_NOTE = 64;  // 64 + frequency index
constexpr unsigned SRVTONE_SEQ_FREQUENCIES_MAX = 16;
// srvtone_seq_normalize's directions and results.
constexpr int SRVTONE_SEQ_TO_HOST = 0;
constexpr int SRVTONE_SEQ_TO_WIRE = 1;
constexpr std::uint8_t SRVTONE_SEQ_VALID = 0;
constexpr std::uint8_t SRVTONE_SEQ_INVALID = SRVTONE_ERR_FORMAT;

// The element after `element` (at code 11 the same pointer). The caller keeps
// the walk inside its data; srvtone_seq_next_in checks it.
const std::uint8_t* srvtone_seq_next(const std::uint8_t* element);
// The offset of the element after the one at `at`, or -1 when that element
// reaches past the end of the sequence (or `at` is not inside it). At code 11
// the offset stays.
long srvtone_seq_next_in(ToneSequence sequence, std::uint32_t at);
// Converts the code-18 values of `length` bytes between wire and host order
// (direction SRVTONE_SEQ_TO_WIRE or SRVTONE_SEQ_TO_HOST). A MIDI file (at
// least 4 bytes, "MThd") is left alone: 0. Data whose last byte is not 11 is
// not touched: 14. Otherwise 0 when the walk met a code-18 element and
// stayed inside the data, else 14 (values converted before the walk left the
// data stay converted).
std::uint8_t srvtone_seq_normalize(std::uint8_t* data, std::uint32_t length, int direction);

// ---- Requests (client to server) ----

// Sub-block of a TonePlayReq: the note sequence (code-18 values in host
// order, converted in the message), or a MIDI or RMF file, untouched.
constexpr std::uint8_t TONE_SB_TONE_SEQUENCE = 2;
struct ToneSubBlock {
    std::uint8_t SubBlockId;  // TONE_SB_TONE_SEQUENCE
    std::uint16_t length;
    const std::uint8_t* data;
};
// 0x01: 16 bytes, or 22 + length with the sub-block.
struct TonePlayReq {
    std::uint8_t tid;
    std::uint16_t tone_id;
    std::uint8_t tone_type;
    std::uint8_t repeat;
    std::uint16_t flags;
    std::uint8_t volume;
    std::uint8_t priority;
    std::int8_t transposition;
    std::uint8_t note_value;
    std::uint8_t sub_block_count;  // 0 or 1
    const ToneSubBlock* SubBlock;
};
// 0x04 (8 bytes), 0x1E (8 bytes).
struct ToneStopReq {
    std::uint8_t tid;
    std::uint16_t handle;  // 0 any
    std::uint8_t tone_type;
};
struct TuneStopReq {
    std::uint8_t tid;
    std::uint16_t handle;  // bit 15 set
    std::uint8_t tone_type;
};
// 0x07: 8 bytes.
struct ToneListReq {
    std::uint8_t tid;
    std::uint16_t tone_id;  // 0 the tones the options select
    std::uint8_t tone_type;
    std::uint8_t options;
};
// 0x0E: 8 + 2n + L bytes. The data, a note sequence, goes in wire order.
struct ToneSaveReq {
    std::uint8_t tid;
    std::uint16_t tone_id;  // 404 to 408, or 0x7FFF
    std::uint8_t tone_type;
    std::uint8_t name_length;  // n, UCS-2 units
    const std::uint16_t* name;
    std::uint16_t data_length;  // L
    const std::uint8_t* data;
    // Unpack only: srvtone_seq_normalize's result on the data.
    std::uint8_t sequence_check;
};
// 0x10, 0x12: 4 bytes.
struct ToneDeleteReq {
    std::uint8_t tid;
    std::uint16_t tone_id;  // 404 to 408, or 0x7FFE
};
struct ToneGetReq {
    std::uint8_t tid;
    std::uint16_t tone_id;
};
// 0x1A: 20 bytes.
struct TunePlayReq {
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
// 0x22: 8 bytes.
struct ToneVolumeReq {
    std::uint8_t tid;
    std::uint16_t handle;  // 0 any
    std::uint8_t tone_type;
    std::uint8_t volume;
};
// 0x25: 12 + 2n + P bytes; the part's bytes go as they are.
struct ToneSavePartReq {
    std::uint8_t tid;
    std::uint16_t tone_id;
    std::uint8_t tone_type;
    std::uint8_t part_flags;
    std::uint8_t name_length;  // first part only
    std::uint16_t offset;
    std::uint16_t part_length;  // P
    const std::uint16_t* name;
    const std::uint8_t* data;
};
// 0x27: 8 bytes.
struct ToneReadPartReq {
    std::uint8_t tid;
    std::uint16_t tone_id;
    std::uint16_t offset;
    std::uint16_t length;
};
// 0x2A: 4 bytes.
struct ToneOverrideReq {
    std::uint8_t tid;
    std::uint8_t volume;  // for type 12, 0xFF none
    std::uint8_t vibra;   // for type 12, 1 allowed
};
// 0x36: 5 bytes; 0x38: 3 bytes; 0x40: 2 bytes.
struct TunePauseReq {
    std::uint8_t tid;
    std::uint16_t handle;
    std::uint8_t tone_type;
};
struct TuneResumeReq {
    std::uint8_t tid;
    std::uint8_t pause_id;
};
struct ToneStatusReq {
    std::uint8_t tid;
};

std::uint8_t* srvtone_kmf_tone_play_req_pack(const TonePlayReq* request);
std::uint8_t* srvtone_kmf_tone_stop_req_pack(std::uint8_t tid, std::uint16_t handle, std::uint8_t tone_type);
std::uint8_t* srvtone_kmf_tone_list_req_pack(const ToneListReq* request);
std::uint8_t* srvtone_kmf_tone_save_req_pack(const ToneSaveReq* request);
std::uint8_t* srvtone_kmf_tone_delete_req_pack(std::uint8_t tid, std::uint16_t tone_id);
std::uint8_t* srvtone_kmf_tone_get_req_pack(std::uint8_t tid, std::uint16_t tone_id);
std::uint8_t* srvtone_kmf_tune_play_req_pack(const TunePlayReq* request);
std::uint8_t* srvtone_kmf_tune_stop_req_pack(std::uint8_t tid, std::uint16_t handle, std::uint8_t tone_type);
std::uint8_t* srvtone_kmf_tone_volume_req_pack(const ToneVolumeReq* request);
std::uint8_t* srvtone_kmf_tone_save_part_req_pack(const ToneSavePartReq* request);
std::uint8_t* srvtone_kmf_tone_read_part_req_pack(const ToneReadPartReq* request);
std::uint8_t* srvtone_kmf_tone_override_req_pack(const ToneOverrideReq* request);
std::uint8_t* srvtone_kmf_tune_pause_req_pack(const TunePauseReq* request);
std::uint8_t* srvtone_kmf_tune_resume_req_pack(std::uint8_t tid, std::uint8_t pause_id);
std::uint8_t* srvtone_kmf_tone_status_req_pack(std::uint8_t tid);

// The server's reading of the play and save requests. The play request's
// sub-block (when byte 15 is 1) points into the message, its sequence
// converted to host order there; sub_block_count holds byte 15 whatever it
// is. The save request's name is copied to `name_buffer` (host order, at
// least 256 units, zero-terminated) and its data, converted in the message,
// pointed to.
bool srvtone_kmf_tone_play_req_unpack(std::uint8_t* message, TonePlayReq* request, ToneSubBlock* sub_block);
bool srvtone_kmf_tone_save_req_unpack(std::uint8_t* message, ToneSaveReq* request, std::uint16_t* name_buffer);

// ---- Responses, notifications and indications (server to client) ----

// The answers of the form {tid, id, 16-bit field, byte}: 0x02 TonePlayResp
// and 0x1C TunePlayResp {handle, tone type as resolved}.
struct ToneResp {
    std::uint8_t tid;
    std::uint8_t msg_id;
    std::uint16_t value;
    std::uint8_t byte4;
};
using TonePlayResp = ToneResp;
using TunePlayResp = ToneResp;
// The answers that carry a status at byte 2: 0x03, 0x05, 0x0F, 0x11, 0x14,
// 0x1D, 0x1F, 0x23, 0x2B, 0x39.
struct ToneStatusOnlyResp {
    std::uint8_t tid;
    std::uint8_t msg_id;
    std::uint8_t status;
};
using TonePlayFailResp = ToneStatusOnlyResp;
using ToneStopResp = ToneStatusOnlyResp;
using ToneSaveResp = ToneStatusOnlyResp;
using ToneDeleteResp = ToneStatusOnlyResp;
using ToneGetFailResp = ToneStatusOnlyResp;
using TunePlayFailResp = ToneStatusOnlyResp;
using TuneStopResp = ToneStatusOnlyResp;
using ToneVolumeResp = ToneStatusOnlyResp;
using ToneOverrideResp = ToneStatusOnlyResp;
using TuneResumeResp = ToneStatusOnlyResp;
// 0x06: 8 bytes.
struct ToneEventInd {
    std::uint8_t tid;
    std::uint8_t msg_id;
    std::uint8_t event;
    std::uint8_t tone_type;
    std::uint16_t handle;
    std::uint8_t reason;
};
// 0x20: 5 bytes.
struct TuneFinishedInd {
    std::uint8_t tid;
    std::uint8_t msg_id;
    std::uint16_t handle;
    std::uint8_t tone_type;
};
// 0x24: 8 bytes, or 7 for paused and resumed (no reason).
struct TuneEventNtf {
    std::uint8_t tid;  // the TunePlayReq's
    std::uint8_t msg_id;
    std::uint8_t event;
    std::uint8_t tone_type;
    std::uint16_t handle;
    std::uint8_t reason;
};
// 0x08: one node per entry, then the free-space value.
struct ToneListNode {
    std::uint8_t entry_kind;  // entry byte 0
    std::uint8_t entry_length;
    std::uint16_t tone_id;
    std::uint8_t tone_type;
    std::uint8_t kind;  // 1 built-in, 2 stored
    std::uint8_t name_length;  // entry byte 7 as sent
    std::uint16_t record_size;  // with the record-size option, else 0
    std::uint16_t* name;  // zero-terminated, host order
    ToneListNode* next;
};
struct ToneListResp {
    // In: the request's options (SRVTONE_LIST_RECORD_SIZE moves the name).
    std::uint8_t options;
    std::uint8_t tid;
    std::uint8_t msg_id;
    std::uint16_t count;
    ToneListNode* entries;  // a chain, or an array of `count` nodes
    std::int32_t free_space;  // 0 without the free-space block
};
// 0x13: 10 + 2n + L bytes. The name (n + 1 units, zero-terminated) and the
// data (converted to host order) are new blocks: srvtone_tone_get_resp_free.
struct ToneGetResp {
    std::uint8_t tid;
    std::uint8_t msg_id;
    std::uint16_t tone_id;
    std::uint8_t tone_type;
    std::uint8_t name_length;
    std::uint16_t* name;
    std::uint16_t data_length;
    std::uint8_t* data;
};
// 0x26: 8 bytes.
struct ToneSavePartResp {
    std::uint8_t tid;
    std::uint8_t msg_id;
    std::uint8_t status;
    std::uint8_t detail;
    std::uint16_t tone_id;
    std::uint16_t end_offset;  // offset + P
};
// 0x28: 10 + P bytes; the data points into the message.
struct ToneReadPartResp {
    std::uint8_t tid;
    std::uint8_t msg_id;
    std::uint8_t status;
    std::uint8_t part_flags;
    std::uint16_t tone_id;
    std::uint16_t offset;
    std::uint16_t part_length;
    const std::uint8_t* data;
    // srvtone_seq_normalize's result on a part that holds the whole data
    // (both part flags), converted in the message; 14 for other parts.
    std::uint8_t sequence_check;
};
// 0x37: 4 bytes.
struct TunePauseResp {
    std::uint8_t tid;
    std::uint8_t msg_id;
    std::uint8_t pause_id;
    std::uint8_t status;
};
// 0x41: 36 bytes; one entry per queue position (all zero when empty).
struct ToneStatusEntry {
    std::uint16_t flags;
    std::uint8_t player_kind;  // 1 note sequence, 2 MIDI, 3 vibra
    std::uint8_t tone_type;
    std::uint8_t state;
    std::uint8_t requester_device;
    std::uint8_t requester_object;
};
struct ToneStatusResp {
    std::uint8_t tid;
    std::uint8_t msg_id;
    ToneStatusEntry entries[4];
};

// {tid, id, 16-bit field at byte 2, byte 4}: 5 bytes at least.
bool srvtone_kmf_resp_unpack(const std::uint8_t* message, ToneResp* response);
// {tid, id, status}: 3 bytes at least.
bool srvtone_kmf_status_resp_unpack(const std::uint8_t* message, ToneStatusOnlyResp* response);
bool srvtone_kmf_tone_event_ind_unpack(const std::uint8_t* message, ToneEventInd* indication);
bool srvtone_kmf_tune_finished_ind_unpack(const std::uint8_t* message, TuneFinishedInd* indication);
bool srvtone_kmf_tune_event_ntf_unpack(const std::uint8_t* message, TuneEventNtf* notification);
// The entries as a chain (srvtone_tone_list_free) or as one array
// (srvtone_tone_list_array_free).
bool srvtone_kmf_tone_list_unpack(const std::uint8_t* message, ToneListResp* list);
bool srvtone_kmf_tone_list_unpack_array(const std::uint8_t* message, ToneListResp* list);
void srvtone_tone_list_free(ToneListNode* chain);
void srvtone_tone_list_array_free(ToneListNode* array, std::uint16_t count);
bool srvtone_kmf_tone_get_resp_unpack(std::uint8_t* message, ToneGetResp* response);
void srvtone_tone_get_resp_free(ToneGetResp* response);
bool srvtone_kmf_tone_save_part_resp_unpack(const std::uint8_t* message, ToneSavePartResp* response);
bool srvtone_kmf_tone_read_part_resp_unpack(std::uint8_t* message, ToneReadPartResp* response);
bool srvtone_kmf_tune_pause_resp_unpack(const std::uint8_t* message, TunePauseResp* response);
bool srvtone_kmf_tone_status_resp_unpack(const std::uint8_t* message, ToneStatusResp* response);
