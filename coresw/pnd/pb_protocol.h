// The phonebook request protocol on resource 0x03: message ids with their
// fixed headers, sub-block ids and lengths, status values and memory ids.
// Clients and the phonebook server build and read these messages with the
// KMF message parameters (kmf_params.h): a message is a header node and a
// list of sub-block nodes; kmf_msg_build writes it, kmf_msg_parse reads it.
//
// Payload layout (the 8-byte KMF link header is not part of it):
//   byte 0        transaction id (the answer carries the request's)
//   byte 1        message id
//   2 .. H-1      the message's header fields (H: pb_msg_header_length)
//   H-1           number of sub-blocks, for the ids that have a count
//                 (pb_msg_count_place); the other ids carry no sub-blocks
//   H ..          the sub-blocks
// Sub-block: byte 0 id, byte 1 0, bytes 2-3 its total length (a multiple of
// 4, the four header bytes included), then its body. A record sub-block
// (PB_SB_RECORD) is a 16-byte header whose length field says 16 and whose
// byte 15 counts the elements, each a whole sub-block, that follow it.
// Field sub-blocks have the field type as id (pb_field.h).
//
// Byte order: every 16-bit and 32-bit field and every UCS-2 character is in
// host order, which is little-endian on every platform the phone software
// is built for; nothing in this protocol is byte-swapped.
#pragma once

#include <bit>
#include <cstdint>

#include "kmf_params.h"

static_assert(std::endian::native == std::endian::little,
              "phonebook messages are host-order images and their peers expect little-endian");

constexpr std::uint8_t PB_RESOURCE = 0x03;
// Object number of the phonebook server in its task.
constexpr std::uint16_t PB_SERVER_OBJECT = 0x45;

// ---- Message ids ----
// A request is answered with its id + 1 (pb_answer_id). Indications go with
// transaction id 0 to every subscriber of the resource.

constexpr std::uint8_t PB_LIST_MEMORIES_REQ = 0x01;
constexpr std::uint8_t PB_LIST_MEMORIES_RESP = 0x02;
constexpr std::uint8_t PB_MEMORY_STATUS_REQ = 0x03;
constexpr std::uint8_t PB_MEMORY_STATUS_RESP = 0x04;
constexpr std::uint8_t PB_EMPTY_LOCATION_REQ = 0x05;
constexpr std::uint8_t PB_EMPTY_LOCATION_RESP = 0x06;
constexpr std::uint8_t PB_READ_REQ = 0x07;
constexpr std::uint8_t PB_READ_RESP = 0x08;
constexpr std::uint8_t PB_FIELD_READ_REQ = 0x09;
constexpr std::uint8_t PB_FIELD_READ_RESP = 0x0A;
constexpr std::uint8_t PB_WRITE_REQ = 0x0B;
constexpr std::uint8_t PB_WRITE_RESP = 0x0C;
constexpr std::uint8_t PB_FIELD_WRITE_REQ = 0x0D;
constexpr std::uint8_t PB_FIELD_WRITE_RESP = 0x0E;
constexpr std::uint8_t PB_ERASE_REQ = 0x0F;
constexpr std::uint8_t PB_ERASE_RESP = 0x10;
constexpr std::uint8_t PB_INIT_REQ = 0x11;  // internal; no count, no answer
constexpr std::uint8_t PB_LOCATION_CHECK_REQ = 0x13;
constexpr std::uint8_t PB_LOCATION_CHECK_RESP = 0x14;
constexpr std::uint8_t PB_MEMORY_RESERVE_REQ = 0x15;
constexpr std::uint8_t PB_MEMORY_RESERVE_RESP = 0x16;
constexpr std::uint8_t PB_MEMORY_RELEASE_REQ = 0x17;
constexpr std::uint8_t PB_MEMORY_RELEASE_RESP = 0x18;
constexpr std::uint8_t PB_FACTORY_SET_REQ = 0x19;  // no count
constexpr std::uint8_t PB_FACTORY_SET_RESP = 0x1A;
constexpr std::uint8_t PB_CALL_LOG_CHANGED_IND = 0x1B;
constexpr std::uint8_t PB_FIELD_ERASE_REQ = 0x1C;
constexpr std::uint8_t PB_FIELD_ERASE_RESP = 0x1D;
constexpr std::uint8_t PB_RECORD_CHANGED_IND = 0x1E;
constexpr std::uint8_t PB_PROPERTY_SET_REQ = 0x1F;
constexpr std::uint8_t PB_PROPERTY_SET_RESP = 0x20;
constexpr std::uint8_t PB_PROPERTY_GET_REQ = 0x21;  // no count
constexpr std::uint8_t PB_PROPERTY_GET_RESP = 0x22;
constexpr std::uint8_t PB_RESET_CALL_COUNTERS_REQ = 0x23;
constexpr std::uint8_t PB_RESET_CALL_COUNTERS_RESP = 0x24;
constexpr std::uint8_t PB_FIELD_INFO_REQ = 0x25;  // no count
constexpr std::uint8_t PB_FIELD_INFO_RESP = 0x26;
constexpr std::uint8_t PB_DEFAULT_NUMBER_SET_REQ = 0x27;
constexpr std::uint8_t PB_DEFAULT_NUMBER_SET_RESP = 0x28;
constexpr std::uint8_t PB_RECOVERY_STATE_SET_REQ = 0x2A;
constexpr std::uint8_t PB_RECOVERY_STATE_SET_RESP = 0x2B;
constexpr std::uint8_t PB_RECOVER_MEMORY_REQ = 0x2C;  // the server to itself
constexpr std::uint8_t PB_CONTINUE_REQ = 0x2D;        // a memory operation to the server
constexpr std::uint8_t PB_MEMORY_RELEASED_IND = 0x2E;
constexpr std::uint8_t PB_RESERVE_TIMER_REQ = 0x37;   // the phonebook task to the server
constexpr std::uint8_t PB_READY_IND = 0x38;
constexpr std::uint8_t PB_ORDER_CHANGED_IND = 0x3B;
constexpr std::uint8_t PB_SIM_LOADED_IND = 0x3C;

// Every message id of the protocol, in increasing order.
inline constexpr std::uint8_t PB_MESSAGE_IDS[] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
    0x11, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21,
    0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x37, 0x38, 0x3B, 0x3C,
};

// The answer id of a request.
constexpr std::uint8_t pb_answer_id(std::uint8_t request_id) { return static_cast<std::uint8_t>(request_id + 1); }

// Header length H of a message id: 8 for 0x03, 0x15, 0x17; 12 for 0x04,
// 0x0D, 0x1E; 16 for 0x07, 0x09, 0x1C; 4 for the others. A message shorter
// than its header is malformed.
constexpr std::uint8_t pb_msg_header_length(std::uint8_t msg_id) {
    switch (msg_id) {
    case PB_MEMORY_STATUS_REQ: case PB_MEMORY_RESERVE_REQ: case PB_MEMORY_RELEASE_REQ: return 8;
    case PB_MEMORY_STATUS_RESP: case PB_FIELD_WRITE_REQ: case PB_RECORD_CHANGED_IND: return 12;
    case PB_READ_REQ: case PB_FIELD_READ_REQ: case PB_FIELD_ERASE_REQ: return 16;
    default: return 4;
    }
}

// Place of the sub-block count (H - 1), or 0 for the ids without sub-blocks:
// 0x11, 0x19, 0x21, 0x25 and every id above 0x2B.
constexpr std::uint8_t pb_msg_count_place(std::uint8_t msg_id) {
    if (msg_id == 0 || msg_id > PB_RECOVERY_STATE_SET_RESP) return 0;
    if (msg_id == PB_INIT_REQ || msg_id == PB_FACTORY_SET_REQ || msg_id == PB_PROPERTY_GET_REQ ||
        msg_id == PB_FIELD_INFO_REQ || msg_id == 0x29)
        return 0;
    return static_cast<std::uint8_t>(pb_msg_header_length(msg_id) - 1);
}

// ---- Header fields (payload offsets) ----

constexpr unsigned PB_HDR_TRANSACTION = 0;
constexpr unsigned PB_HDR_MESSAGE_ID = 1;
// PB_MEMORY_STATUS_REQ/RESP, PB_MEMORY_RESERVE_REQ, PB_MEMORY_RELEASE_REQ,
// PB_FIELD_READ_REQ, PB_FIELD_WRITE_REQ, PB_FIELD_ERASE_REQ,
// PB_RECORD_CHANGED_IND, PB_RECOVER_MEMORY_REQ: the memory id.
constexpr unsigned PB_HDR_MEMORY = 3;
// PB_FIELD_WRITE_REQ, PB_FIELD_ERASE_REQ, PB_RECORD_CHANGED_IND.
constexpr unsigned PB_HDR_CHANGE_TAG = 2;
// PB_FIELD_READ_REQ, PB_FIELD_WRITE_REQ, PB_FIELD_ERASE_REQ and
// PB_RECORD_CHANGED_IND: the 16-bit location.
constexpr unsigned PB_HDR_LOCATION = 8;
// PB_FIELD_READ_REQ, PB_FIELD_ERASE_REQ: field type and field id.
constexpr unsigned PB_HDR_FIELD_TYPE = 10, PB_HDR_FIELD_ID = 11;
// PB_RECORD_CHANGED_IND: bytes 4-7 the record key, byte 10 the request
// that made the change (0x0B, 0x0D, 0x0F or 0x1C).
constexpr unsigned PB_HDR_IND_KEY = 4, PB_HDR_IND_REQUEST = 10;
// PB_READ_REQ.
constexpr unsigned PB_READ_HDR_WALK_MODE = 2;     // 1..7
constexpr unsigned PB_READ_HDR_ORDER_KIND = 3;
constexpr unsigned PB_READ_HDR_OPTIONS = 4;
constexpr unsigned PB_READ_HDR_WANTED = 5;        // records wanted, at most PB_READ_WANTED_MAX
constexpr unsigned PB_READ_HDR_MEMORY = 7;        // memory id, PB_MEM_DEFAULT or PB_MEM_PHONE_AND_SIM
constexpr unsigned PB_READ_HDR_LOCATION = 12;     // 16-bit
constexpr std::uint8_t PB_READ_WANTED_MAX = 6;
// PB_EMPTY_LOCATION_REQ: the search mode (1..5).
constexpr unsigned PB_HDR_SEARCH_MODE = 2;
// PB_INIT_REQ: the sort language (0xFF: keep).
constexpr unsigned PB_HDR_SORT_LANGUAGE = 2;
// PB_FACTORY_SET_REQ: the level (1..3).
constexpr unsigned PB_HDR_FACTORY_LEVEL = 2;
// PB_PROPERTY_GET_REQ: the property (PB_SB_SORT_LANGUAGE, PB_SB_DEFAULT_MEMORY or 0xFF both).
constexpr unsigned PB_HDR_PROPERTY = 2;
// PB_RESET_CALL_COUNTERS_REQ: the counter selector.
constexpr unsigned PB_HDR_COUNTER_SELECTOR = 2;
// PB_FIELD_INFO_REQ/RESP, PB_MEMORY_RELEASED_IND: the memory id.
constexpr unsigned PB_HDR_INFO_MEMORY = 2;
// PB_RECOVERY_STATE_SET_REQ: the recovery operation (0..5).
constexpr unsigned PB_HDR_RECOVERY_OP = 2;

// ---- Memory ids and selectors ----

constexpr std::uint8_t PB_MEM_CALL_LOG_1 = 0x01;
constexpr std::uint8_t PB_MEM_CALL_LOG_2 = 0x02;
constexpr std::uint8_t PB_MEM_CALL_LOG_3 = 0x03;
constexpr std::uint8_t PB_MEM_PHONE = 0x05;
constexpr std::uint8_t PB_MEM_SIM = 0x06;
constexpr std::uint8_t PB_MEM_FDN = 0x07;
constexpr std::uint8_t PB_MEM_VOICE_MAILBOX = 0x09;
constexpr std::uint8_t PB_MEM_SIM_LIST_0C = 0x0C;
constexpr std::uint8_t PB_MEM_SPEED_DIAL = 0x0E;
constexpr std::uint8_t PB_MEM_CALLER_GROUPS = 0x10;
constexpr std::uint8_t PB_MEM_SIM_LIST_13 = 0x13;
constexpr std::uint8_t PB_MEM_SIM_LIST_17 = 0x17;
// Selectors in place of a memory id (which ones a request accepts is the
// request's business).
constexpr std::uint8_t PB_MEM_PHONE_AND_SIM = 0x15;  // the phone's and the SIM's contacts together
constexpr std::uint8_t PB_MEM_DEFAULT = 0xFE;        // the current default memory
constexpr std::uint8_t PB_MEM_ALL = 0xFF;            // every memory

inline constexpr std::uint8_t PB_MEMORY_IDS[] = {0x01, 0x02, 0x03, 0x05, 0x06, 0x07,
                                                 0x09, 0x0C, 0x0E, 0x10, 0x13, 0x17};

// Physical memory ids (PB_SB_MEMORY_SELECT byte 4).
constexpr std::uint8_t PB_PHYS_SIM = 1;
constexpr std::uint8_t PB_PHYS_PMM = 2;

// A location in a write request that asks for the first free one; in a
// record reference, all locations.
constexpr std::uint16_t PB_LOCATION_ANY = 0xFFFF;

// ---- Sub-blocks ----
// Lengths include the 4-byte sub-block header.

constexpr std::uint8_t PB_SB_RECORD = 0x01;           // 16, the elements follow
constexpr std::uint8_t PB_SB_CALL_LOG_INFO = 0x02;    // 12
constexpr std::uint8_t PB_SB_LOCATION_CHECK = 0x03;   // 8
constexpr std::uint8_t PB_SB_RECORD_REF = 0x04;       // 16
constexpr std::uint8_t PB_SB_MEMORY_SELECT = 0x05;    // 8
constexpr std::uint8_t PB_SB_MEMORY_INFO = 0x06;      // 8
constexpr std::uint8_t PB_SB_STATUS = 0x0F;           // 8
constexpr std::uint8_t PB_SB_MEMORY_STATUS = 0x10;    // 12
constexpr std::uint8_t PB_SB_SORT_LANGUAGE = 0x14;    // 8
constexpr std::uint8_t PB_SB_DEFAULT_MEMORY = 0x15;   // 8
constexpr std::uint8_t PB_SB_FIELD_REF = 0x1A;        // 16
constexpr std::uint8_t PB_SB_FIELD_CAPABILITY = 0x1D; // 12
constexpr std::uint8_t PB_SB_POSITION = 0x1F;         // 8
constexpr std::uint8_t PB_SB_FIELD_LIST = 0x26;       // 8 + 4 per field
constexpr std::uint8_t PB_SB_RESERVATION_KEY = 0x30;  // 8
constexpr std::uint8_t PB_SB_CODE_LIST = 0x32;        // 12

inline constexpr std::uint8_t PB_SUB_BLOCK_IDS[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0F, 0x10,
                                                    0x14, 0x15, 0x1A, 0x1D, 0x1F, 0x26, 0x30, 0x32};

// Length of a protocol sub-block of fixed length; for PB_SB_FIELD_LIST the
// length without fields, for PB_SB_RECORD the header's. 0: not a protocol
// sub-block (field sub-blocks are laid out in pb_field.h).
constexpr std::uint16_t pb_sb_length(std::uint8_t sb_id) {
    switch (sb_id) {
    case PB_SB_RECORD: case PB_SB_RECORD_REF: case PB_SB_FIELD_REF: return 16;
    case PB_SB_CALL_LOG_INFO: case PB_SB_MEMORY_STATUS: case PB_SB_FIELD_CAPABILITY: case PB_SB_CODE_LIST: return 12;
    case PB_SB_LOCATION_CHECK: case PB_SB_MEMORY_SELECT: case PB_SB_MEMORY_INFO: case PB_SB_STATUS:
    case PB_SB_SORT_LANGUAGE: case PB_SB_DEFAULT_MEMORY: case PB_SB_POSITION: case PB_SB_FIELD_LIST:
    case PB_SB_RESERVATION_KEY: return 8;
    default: return 0;
    }
}

// Body offsets (from the sub-block's first byte).
// PB_SB_RECORD header.
constexpr unsigned PB_REC_MEMORY = 5;     // logical memory id
constexpr unsigned PB_REC_LOCATION = 6;   // 16-bit, 1-based; PB_LOCATION_ANY in a write: first free
constexpr unsigned PB_REC_KEY = 8;        // 32-bit record key: 0 in requests
constexpr unsigned PB_REC_COUNT = 15;     // number of elements
// PB_SB_RECORD_REF and PB_SB_FIELD_REF.
constexpr unsigned PB_REF_FIELD_ID = 4;   // record ref: id of the first number field (answers)
constexpr unsigned PB_REF_CHANGE_TAG = 5;
constexpr unsigned PB_REF_LOCATION = 6;   // 16-bit
constexpr unsigned PB_REF_KEY = 8;        // 32-bit
constexpr unsigned PB_REF_MEMORY = 12;
constexpr unsigned PB_FREF_FIELD_TYPE = 13, PB_FREF_FIELD_ID = 14;  // field ref only
// PB_SB_CALL_LOG_INFO.
constexpr unsigned PB_CLI_MEMORY = 4, PB_CLI_NEW_ENTRIES = 5, PB_CLI_NEW_CALLS = 6, PB_CLI_USED = 7,
                   PB_CLI_CAPACITY = 8;
// PB_SB_LOCATION_CHECK, PB_SB_STATUS, PB_SB_SORT_LANGUAGE, PB_SB_DEFAULT_MEMORY: one byte.
constexpr unsigned PB_SB_VALUE = 4;
// PB_SB_MEMORY_SELECT and PB_SB_MEMORY_INFO.
constexpr unsigned PB_MSEL_PHYSICAL = 4, PB_MSEL_MEMORY = 5, PB_MINFO_AVAILABLE = 6;
constexpr std::uint8_t PB_MEMORY_AVAILABLE = 1, PB_MEMORY_NOT_AVAILABLE = 2;
// PB_SB_MEMORY_STATUS.
constexpr unsigned PB_MST_CAPACITY = 4, PB_MST_USED = 6, PB_MST_PERCENT = 8, PB_MST_KIND = 9;
// PB_SB_FIELD_CAPABILITY.
constexpr unsigned PB_FCAP_TYPE = 4, PB_FCAP_KIND = 5, PB_FCAP_MAX_SIZE = 6, PB_FCAP_SUMMARY = 8,
                   PB_FCAP_MOST = 9, PB_FCAP_TEXT = 10;
// PB_SB_POSITION.
constexpr unsigned PB_POS_FIELD_TYPE = 4, PB_POS_FIELD_ID = 5, PB_POS_INDEX = 6;
// PB_SB_FIELD_LIST: byte 7 the field count, from byte 8 {type, id, 0, 0} per field.
constexpr unsigned PB_FLIST_COUNT = 7, PB_FLIST_FIRST = 8;
// PB_SB_RESERVATION_KEY.
constexpr unsigned PB_RKEY_KEY = 4, PB_RKEY_QUIET = 6;
// PB_SB_CODE_LIST: byte 4 the number of codes, from byte 5 the codes.
constexpr unsigned PB_CODES_COUNT = 4, PB_CODES_FIRST = 5;

// ---- Status values ----
// A failed request is answered with one PB_SB_STATUS and nothing else; a
// successful answer carries none.

constexpr std::uint8_t PB_STATUS_OK = 0x01;           // never sent in a status sub-block
constexpr std::uint8_t PB_STATUS_RESERVED = 0x21;     // reserved by another object
constexpr std::uint8_t PB_STATUS_REFUSED = 0x22;      // reservation refused, default memory not reset
constexpr std::uint8_t PB_STATUS_BAD_REQUEST = 0x23;  // the request could not be parsed
constexpr std::uint8_t PB_STATUS_NOT_PRESENT = 0x26;  // memory not present
constexpr std::uint8_t PB_STATUS_NO_PROPERTY = 0x29;  // no or unknown property, level outside 1..3
constexpr std::uint8_t PB_STATUS_NO_SPACE = 0x2F;     // the memory has no room for the record
constexpr std::uint8_t PB_STATUS_EMPTY = 0x30;        // the memory is empty
constexpr std::uint8_t PB_STATUS_END = 0x31;          // no such memory, or nothing to process
constexpr std::uint8_t PB_STATUS_LOCATION_FREE = 0x33;
constexpr std::uint8_t PB_STATUS_LOCATION_INVALID = 0x34;
constexpr std::uint8_t PB_STATUS_NO_MORE = 0x3B;      // no further record in the walk
constexpr std::uint8_t PB_STATUS_NO_FIELD = 0x3C;     // field write without field sub-blocks
constexpr std::uint8_t PB_STATUS_UNSUPPORTED = 0x3D;  // non-zero record key, or an order the memory lacks
constexpr std::uint8_t PB_STATUS_BAD_NUMBER = 0x43;   // a number character the memory does not accept

// ---- Helpers ----

// A new answer node for the request id with the transaction id and one
// PB_SB_STATUS holding the status; null when memory is short or the request
// has no answer with sub-blocks.
kmf_msg_node* pb_status_answer_new(std::uint8_t transaction, std::uint8_t request_id, std::uint8_t status);
// The status of a parsed answer: the value of its PB_SB_STATUS, or
// PB_STATUS_OK when it has none.
std::uint8_t pb_answer_status_get(kmf_msg_node* answer);
// The answer's status when it holds exactly one sub-block and that is a
// PB_SB_STATUS (the form of a failure answer); 0 otherwise.
std::uint8_t pb_failure_status_get(kmf_msg_node* answer);
// The 16-bit and 32-bit fields of header and sub-block bytes (host order).
std::uint16_t pb_get16(const std::uint8_t* p);
std::uint32_t pb_get32(const std::uint8_t* p);
void pb_put16(std::uint8_t* p, std::uint16_t v);
void pb_put32(std::uint8_t* p, std::uint32_t v);
