// The messages of the call resource (KMF resource 0x01) and their codec.
//
// Every CALL message is a KMF message whose payload starts with the
// transaction id (byte 0) and the message id (byte 1), then the fixed part.
// In messages that may carry sub-blocks the last byte of the fixed part is
// the number of sub-blocks, which follow back to back; a sub-block starts
// with its id and its length in bytes counted from its id byte.
//
// On the wire text is UCS-2, high byte first, without terminator, after a
// one-byte character count. In host records text is a pointer to a
// zero-terminated host-order UCS-2 string (a phone memory block of count + 1
// units) that the receiver frees (call_msg_texts_free / call_sb_texts_free).
// DTMF digits and the three texts of CALL_SB_TEXT3 are 8-bit; the call
// status record CALL_SB_STATUS carries its texts in host byte order inline.
//
// The codec is a set of plain functions without state; any task may call
// them. CALL messages come from other tasks and from tools, so the unpackers
// treat them as outside input: they never read past the received payload
// length they are given, and the packers never write past their 256-byte
// work buffer. What a caller gets on failure is said at each function; a
// server answers a request that fails to unpack with the not-supported
// reply (call_msg_not_supported_pack), a refused set-up with cause 0x99.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ucs2.h"

constexpr std::uint8_t CALL_RESOURCE = 0x01;

// ---- Message ids (byte 1) ----
constexpr std::uint8_t CALL_CREATE_REQ = 0x01;
constexpr std::uint8_t CALL_ALERTING_IND = 0x02;
constexpr std::uint8_t CALL_CONNECTED_IND = 0x03;
constexpr std::uint8_t CALL_TERMINATED_RESP = 0x04;
constexpr std::uint8_t CALL_INCOMING_IND = 0x05;
constexpr std::uint8_t CALL_ANSWER_REQ = 0x06;
constexpr std::uint8_t CALL_ANSWER_RESP = 0x07;
constexpr std::uint8_t CALL_RELEASE_REQ = 0x08;
constexpr std::uint8_t CALL_RELEASE_RESP = 0x09;
constexpr std::uint8_t CALL_RELEASE_IND = 0x0A;
constexpr std::uint8_t CALL_AUDIO_IND = 0x0B;
constexpr std::uint8_t CALL_SERVER_STATUS_IND = 0x0C;
constexpr std::uint8_t CALL_OPERATION_REQ = 0x10;
constexpr std::uint8_t CALL_OPERATION_RESP = 0x11;
constexpr std::uint8_t CALL_OPERATION_FAIL_RESP = 0x12;
constexpr std::uint8_t CALL_OPERATION_IND = 0x13;
constexpr std::uint8_t CALL_REPEAT_LIST_CLEAR_REQ = 0x1E;
constexpr std::uint8_t CALL_REPEAT_LIST_CLEAR_RESP = 0x1F;
constexpr std::uint8_t CALL_STATUS_REQ = 0x20;
constexpr std::uint8_t CALL_STATUS_RESP = 0x21;
constexpr std::uint8_t CALL_HOLD_REQ = 0x22;
constexpr std::uint8_t CALL_HOLD_RESP = 0x23;
constexpr std::uint8_t CALL_RETRIEVE_REQ = 0x24;
constexpr std::uint8_t CALL_RETRIEVE_RESP = 0x25;
constexpr std::uint8_t CALL_SWAP_REQ = 0x26;
constexpr std::uint8_t CALL_SWAP_RESP = 0x27;
constexpr std::uint8_t CALL_CONFERENCE_REQ = 0x28;
constexpr std::uint8_t CALL_CONFERENCE_RESP = 0x29;
constexpr std::uint8_t CALL_SPLIT_REQ = 0x2A;
constexpr std::uint8_t CALL_SPLIT_RESP = 0x2B;
constexpr std::uint8_t CALL_TRANSFER_REQ = 0x2C;
constexpr std::uint8_t CALL_TRANSFER_RESP = 0x2D;
constexpr std::uint8_t CALL_DTMF_SEND_REQ = 0x50;
constexpr std::uint8_t CALL_DTMF_SEND_RESP = 0x51;
constexpr std::uint8_t CALL_CREATE_INITIATED_IND = 0x53;
constexpr std::uint8_t CALL_RELEASING_IND = 0x54;
constexpr std::uint8_t CALL_MSG_55 = 0x55;  // two bytes; no server handles it
constexpr std::uint8_t CALL_DTMF_SENDING_IND = 0x59;
constexpr std::uint8_t CALL_DTMF_STOP_REQ = 0x5A;
constexpr std::uint8_t CALL_DTMF_TONE_START_REQ = 0x5B;
constexpr std::uint8_t CALL_DTMF_TONE_STOP_REQ = 0x5C;
constexpr std::uint8_t CALL_DTMF_TONE_RESP = 0x5D;
constexpr std::uint8_t CALL_DTMF_STATUS_IND = 0x5E;
constexpr std::uint8_t CALL_RELEASE_ALL_REQ = 0x60;
constexpr std::uint8_t CALL_EMERGENCY_CHECK_REQ = 0x61;
constexpr std::uint8_t CALL_EMERGENCY_CHECK_RESP = 0x62;
constexpr std::uint8_t CALL_EMERGENCY_LIST_SET_REQ = 0x63;
constexpr std::uint8_t CALL_EMERGENCY_LIST_SET_RESP = 0x64;
constexpr std::uint8_t CALL_EMERGENCY_LIST_GET_REQ = 0x65;
constexpr std::uint8_t CALL_EMERGENCY_LIST_GET_RESP = 0x66;
constexpr std::uint8_t CALL_CREATE_NO_CC_REQ = 0x67;
constexpr std::uint8_t CALL_SAT_SETUP_DATA = 0x82;  // the SIM toolkit's set-up data
constexpr std::uint8_t CALL_COMMON_MSG = 0xF0;

// Sub-ids (byte 2) of the common message.
constexpr std::uint8_t CALL_COMMON_NOT_SUPPORTED = 1;
constexpr std::uint8_t CALL_COMMON_SERVER_INFO_REQ = 2;
constexpr std::uint8_t CALL_COMMON_SERVER_INFO_RESP = 3;
constexpr std::uint32_t CALL_SERVER_INFO_RESP_SIZE = 36;
constexpr std::uint32_t CALL_NOT_SUPPORTED_SIZE = 8;
// The banner the server information reply carries (26 bytes with its mark
// and terminator).
constexpr char CALL_SERVER_BANNER[] = "(GSM) Call server";
constexpr std::uint32_t CALL_SERVER_BANNER_SIZE = 26;

// ---- Call ids ----
constexpr std::uint8_t CALL_ID_MIN = 1;
constexpr std::uint8_t CALL_ID_MAX = 8;
constexpr std::uint8_t CALL_ID_ACTIVE = 0x7C;  // the active call
constexpr std::uint8_t CALL_ID_MPTY = 0x7E;    // every member of the multiparty call
constexpr std::uint8_t CALL_ID_ALL = 0x7F;     // every call
constexpr std::uint8_t CALL_ID_RELEASING = 0x80;  // with CALL_RELEASE_REQ: a call already being released

// Cause types of CALL_TERMINATED_RESP.
constexpr std::uint8_t CALL_CAUSE_TYPE_PHONE = 0x64;
constexpr std::uint8_t CALL_CAUSE_TYPE_NETWORK = 0x65;

// Result byte of the hold, retrieve, swap, conference, split and transfer
// responses.
constexpr std::uint8_t CALL_OP_RESULT_FAILED = 0;
constexpr std::uint8_t CALL_OP_RESULT_DONE = 1;
constexpr std::uint8_t CALL_OP_RESULT_PENDING = 2;

// CALL_DTMF_SEND_RESP statuses and DTMF events and causes.
constexpr std::uint8_t CALL_DTMF_STATUS_SENT = 1;
constexpr std::uint8_t CALL_DTMF_STATUS_FAILED = 2;
constexpr std::uint8_t CALL_DTMF_STATUS_STOPPED = 3;
constexpr std::uint8_t CALL_DTMF_MAX_DIGITS = 60;
constexpr std::uint8_t CALL_DTMF_EVENT_STARTED = 4;
constexpr std::uint8_t CALL_DTMF_EVENT_STOPPED = 5;
constexpr std::uint8_t CALL_DTMF_EVENT_CANCELLED = 6;
constexpr std::uint8_t CALL_DTMF_EVENT_STOP_REFUSED = 7;
constexpr std::uint8_t CALL_DTMF_EVENT_SUCCESS = 8;
constexpr std::uint8_t CALL_CAUSE_DTMF_OK = 0x8C;
constexpr std::uint8_t CALL_CAUSE_DTMF_FAILED = 0x70;
constexpr std::uint8_t CALL_CAUSE_NO_ACTIVE_CALL = 0x69;
constexpr std::uint8_t CALL_CAUSE_NO_DTMF = 0xAC;

// ---- Sub-block ids ----
constexpr std::uint8_t CALL_SB_CREATE_INFO = 0x01;
constexpr std::uint8_t CALL_SB_CALL_INFO = 0x03;
constexpr std::uint8_t CALL_SB_NAME = 0x04;
constexpr std::uint8_t CALL_SB_TEXT = 0x06;
constexpr std::uint8_t CALL_SB_EMERGENCY_NUMBER = 0x07;
constexpr std::uint8_t CALL_SB_TEXT3 = 0x08;
constexpr std::uint8_t CALL_SB_CALLER_INFO = 0x09;
constexpr std::uint8_t CALL_SB_DIAGNOSTIC = 0x0B;
constexpr std::uint8_t CALL_SB_STATUS = 0x64;

// Sub-block lengths (the length byte) by their counts.
constexpr std::uint8_t CALL_SB_CREATE_INFO_LEN = 8;
constexpr std::uint8_t CALL_SB_CALLER_INFO_LEN = 8;
constexpr std::uint8_t CALL_SB_DIAGNOSTIC_LEN = 4;
constexpr std::uint8_t CALL_SB_STATUS_LEN = 212;
constexpr std::uint32_t call_sb_call_info_len(std::uint32_t n, std::uint32_t m) { return 10 + 2 * n + m; }
constexpr std::uint32_t call_sb_name_len(std::uint32_t n) { return 4 + 2 * n; }
constexpr std::uint32_t call_sb_text_len(std::uint32_t n) { return 3 + 2 * n; }
constexpr std::uint32_t call_sb_emergency_number_len(std::uint32_t n) { return 6 + 2 * n; }
constexpr std::uint32_t call_sb_text3_len(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return 6 + 2 * (a + b + c);
}

// Identity presentation of CALL_SB_CREATE_INFO.
constexpr std::uint8_t CALL_PRESENTATION_DEFAULT = 0;
constexpr std::uint8_t CALL_PRESENTATION_WITHHELD = 1;
constexpr std::uint8_t CALL_PRESENTATION_SHOWN = 2;
constexpr std::uint8_t CALL_PRESENTATION_WITHHELD_CALL = 3;  // "#31#"
constexpr std::uint8_t CALL_PRESENTATION_SHOWN_CALL = 4;     // "*31#"

// The codec's work buffer: a packed message, fixed part and sub-blocks
// together, holds at most this many bytes.
constexpr std::uint32_t CALL_MSG_BUFFER_SIZE = 256;

// ---- Host records of the messages ----
// Each begins with the transaction id and the message id and follows the
// fixed part in wire order; a text is its count and a pointer (null when the
// count is 0 where said), the sub-block count comes last.

struct CallMsgHead {
    std::uint8_t transaction;
    std::uint8_t id;
};

// CALL_CREATE_REQ, CALL_CREATE_NO_CC_REQ.
struct CallMsgCreate {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t number_length;
    ucs2_char* number;  // empty string when the count is 0
    std::uint8_t call_mode;
    std::uint8_t sb_count;
};

// CALL_CONNECTED_IND.
struct CallMsgConnected {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t call_id;
    std::uint8_t call_mode;
    std::uint8_t number_length;
    ucs2_char* number;  // empty string when the count is 0
    std::uint8_t sb_count;
};

// CALL_TERMINATED_RESP (call id, cause type, cause) and CALL_RELEASING_IND
// (call id, cause, additional byte).
struct CallMsgTerminated {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t bytes[3];
    std::uint8_t diagnostic_length;
    std::uint8_t* diagnostic;  // null when the count is 0
    std::uint8_t sb_count;
};

// CALL_INCOMING_IND (call id, call mode, number, name) and
// CALL_CREATE_INITIATED_IND (call id, call mode, number, extension).
struct CallMsgIncoming {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t call_id;
    std::uint8_t call_mode;
    std::uint8_t first_length;
    ucs2_char* first;  // empty string when 0, but null for CALL_CREATE_INITIATED_IND
    std::uint8_t second_length;
    ucs2_char* second;  // null when 0
    std::uint8_t sb_count;
};

// CALL_RELEASE_RESP.
struct CallMsgReleaseResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t call_id;
    std::uint8_t cause;
    std::uint8_t diagnostic_length;
    std::uint8_t* diagnostic;  // null when the count is 0
    std::uint8_t sb_count;
};

// CALL_DTMF_SEND_REQ.
struct CallMsgDtmfSend {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t digit_count;
    char* digits;  // zero-terminated 8-bit; null when the count is 0
    std::uint8_t pause_selector;  // 1: pauses of one second, else three
};

// Message 0x55.
struct CallMsg55 {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t bytes[2];
};

// CALL_EMERGENCY_CHECK_REQ.
struct CallMsgEmergencyCheck {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t number_length;
    ucs2_char* number;  // null when the count is 0
    std::uint8_t search_mode;  // 0: the whole number; else at the end
};

// CALL_EMERGENCY_CHECK_RESP.
struct CallMsgEmergencyCheckResp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t result;  // 1 emergency number, 0 not
    std::uint8_t number_length;
    ucs2_char* number;  // null when the count is 0
};

// Any message: the records above, or the wire image of a message the codec
// copies raw.
union CallMsgRecord {
    CallMsgHead head;
    CallMsgCreate create;
    CallMsgConnected connected;
    CallMsgTerminated terminated;
    CallMsgIncoming incoming;
    CallMsgReleaseResp release_resp;
    CallMsgDtmfSend dtmf_send;
    CallMsg55 msg55;
    CallMsgEmergencyCheck emergency_check;
    CallMsgEmergencyCheckResp emergency_check_resp;
    std::uint8_t raw[CALL_MSG_BUFFER_SIZE];
};

// ---- Host records of the sub-blocks ----
// Each begins with the id and the length byte.

struct CallSbHead {
    std::uint8_t id;
    std::uint8_t length;
};

struct CallSbCreateInfo {
    std::uint8_t id;      // CALL_SB_CREATE_INFO
    std::uint8_t length;  // CALL_SB_CREATE_INFO_LEN
    std::uint8_t reserved;
    std::uint8_t presentation;
    std::uint16_t network_value;  // big-endian on the wire
    std::uint8_t network_byte;
    std::uint8_t reserved2;
};

// The m bytes after the attribute: packed from `data`; unpacked they stay in
// the message (only `data_length` is set).
constexpr std::uint32_t CALL_SB_CALL_INFO_DATA_MAX = 245;
struct CallSbCallInfo {
    std::uint8_t id;  // CALL_SB_CALL_INFO
    std::uint8_t length;
    std::uint8_t reserved;          // 0
    std::uint8_t number_attribute;  // from the network's call set-up
    std::uint8_t name_attribute;
    std::uint8_t from_network;      // 1 for a call from the network
    std::uint8_t phonebook_byte;    // from the phonebook's answer (0: not asked)
    std::uint8_t extension_length;
    ucs2_char* extension;  // null when the count is 0
    std::uint8_t call_attribute;
    std::uint8_t data_length;
    std::uint8_t data[CALL_SB_CALL_INFO_DATA_MAX];
};

// CALL_SB_NAME.
struct CallSbName {
    std::uint8_t id;
    std::uint8_t length;
    std::uint8_t name_attribute;
    std::uint8_t name_length;
    ucs2_char* name;  // null when the count is 0
};

// CALL_SB_TEXT.
struct CallSbText {
    std::uint8_t id;
    std::uint8_t length;
    std::uint8_t text_length;
    ucs2_char* text;  // null when the count is 0
};

// CALL_SB_EMERGENCY_NUMBER.
struct CallSbEmergencyNumber {
    std::uint8_t id;
    std::uint8_t length;
    std::uint8_t network[3];  // GSM 04.08 PLMN coding; 0xFF wildcards
    std::uint8_t number_length;
    ucs2_char* number;  // null when the count is 0
};

// CALL_SB_TEXT3: three 8-bit texts.
struct CallSbText3 {
    std::uint8_t id;
    std::uint8_t length;
    std::uint8_t byte;
    std::uint8_t a, b, c;
    char* text_a;  // each zero-terminated, null when its count is 0
    char* text_b;
    char* text_c;
};

// CALL_SB_CALLER_INFO as unpacked (the value in host order). It is packed
// from its wire image; the record has the sub-block's eight bytes, so that
// handing it to the packer reads nothing beyond it.
struct CallSbCallerInfo {
    std::uint8_t id;
    std::uint8_t length;  // CALL_SB_CALLER_INFO_LEN
    std::uint8_t bytes[2];
    std::uint16_t value;  // big-endian on the wire
    std::uint8_t fill[2];
};
static_assert(sizeof(CallSbCallerInfo) == CALL_SB_CALLER_INFO_LEN);

// CALL_SB_STATUS: the wire image itself (212 bytes, texts in host order),
// packed and unpacked raw. Byte 4 is the call state, byte 7 the call mode.
constexpr std::uint32_t CALL_SB_STATUS_NAME_UNITS = 50;
constexpr std::uint32_t CALL_SB_STATUS_NUMBER_UNITS = 48;
constexpr std::uint8_t CALL_SB_STATUS_NAME_MAX = 49;
constexpr std::uint8_t CALL_SB_STATUS_NUMBER_MAX = 47;
struct CallSbStatus {
    std::uint8_t id;      // CALL_SB_STATUS
    std::uint8_t length;  // CALL_SB_STATUS_LEN
    std::uint8_t call_id;
    std::uint8_t sequence;
    std::uint8_t state;
    std::uint8_t previous_state;
    std::uint8_t release_code;
    std::uint8_t call_mode;
    std::uint8_t multiparty;
    std::uint8_t number_attribute;
    std::uint8_t name_length;    // at most 49
    std::uint8_t number_length;  // at most 47
    ucs2_char name[CALL_SB_STATUS_NAME_UNITS];      // host order, zero-terminated
    ucs2_char number[CALL_SB_STATUS_NUMBER_UNITS];  // host order, zero-terminated
    std::uint8_t reserved;      // 0
    std::uint8_t from_network;
    std::uint8_t record_flag;   // set when made, cleared by a network release while another call is active
    std::uint8_t fill;
};
static_assert(sizeof(CallSbStatus) == CALL_SB_STATUS_LEN, "the call status sub-block is 212 bytes");
static_assert(offsetof(CallSbStatus, state) == 4 && offsetof(CallSbStatus, call_mode) == 7);

// Fills a status sub-block: the counts capped at 49 and 47 characters, the
// texts copied up to them and zero-terminated (null texts give 0). The other
// fields are the caller's.
void call_sb_status_texts_set(CallSbStatus* sb, const ucs2_char* name, std::uint32_t name_length,
                              const ucs2_char* number, std::uint32_t number_length);

// Any sub-block: the records above or the raw image of one the codec copies.
union CallSbRecord {
    CallSbHead head;
    CallSbCreateInfo create_info;
    CallSbCallInfo call_info;
    CallSbName name;
    CallSbText text;
    CallSbEmergencyNumber emergency_number;
    CallSbText3 text3;
    CallSbCallerInfo caller_info;
    CallSbStatus status;
    std::uint8_t raw[CALL_MSG_BUFFER_SIZE];
};

// ---- Packing ----
// The fixed parts packed from the records above: 0x01, 0x67, 0x03, 0x05,
// 0x53 (for call modes 12 and 13 with no number: one more 0 byte after the
// count), 0x50, 0x55, 0x61, 0x62; the sub-blocks packed from records: 0x01,
// 0x03, 0x04, 0x06, 0x07, 0x08. Every other id, 0x04, 0x54 and 0x09 among
// them, is the caller's wire image. A record whose text count is not 0
// but whose text pointer is null is not packed.
// `fixed_length` is the payload length of the fixed part the codec uses for
// a message id it does not handle: it then copies that many bytes of the
// host record (the wire image the caller supplies). A sub-block of an id the
// codec does not handle is copied raw over its length byte. The payload
// length of the message is the fixed part plus the given sub-blocks' length
// bytes. Each returns a new KMF message (CM_KMFMes_Alloc) the caller owns
// until it sends it, or null when the message would not fit the 256-byte
// work buffer, a record is absent or no memory could be had (nothing is
// allocated then).

// The fixed part only.
std::uint8_t* call_msg_pack1(std::uint32_t fixed_length, const void* msg);
// The fixed part and one or two sub-blocks (sb2 may be null).
std::uint8_t* call_msg_pack2(std::uint32_t fixed_length, const void* msg, const void* sb1, const void* sb2);
// The fixed part and exactly one sub-block.
std::uint8_t* call_msg_pack_one(std::uint32_t fixed_length, const void* msg, const void* sb);
// The fixed part and one to three sub-blocks (sb2, sb3 may be null).
std::uint8_t* call_msg_pack3(std::uint32_t fixed_length, const void* msg, const void* sb1, const void* sb2,
                             const void* sb3);
// The fixed part of the record's message id into `buffer` of `capacity`
// bytes; the bytes used, 0 when they would not fit.
std::uint32_t call_msg_pack_fixed(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t fixed_length,
                                  const void* msg);
// One sub-block by its id at `at` of `buffer` (of `capacity` bytes); returns
// its length byte (how far the end advances), 0 when what it writes would
// not fit.
std::uint32_t call_sb_pack(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t at, const void* sb);

// ---- Unpacking ----
// The fixed parts read into the records above: 0x01, 0x67, 0x03, 0x04,
// 0x05, 0x09, 0x50, 0x53, 0x54, 0x55, 0x61, 0x62; the sub-blocks: 0x01,
// 0x03, 0x04, 0x06, 0x07, 0x08, 0x09 (a sub-block is read only within its
// length byte). Every other id is copied raw. The sub-block count is the
// last byte of the fixed part.
// Each reads `payload` of `length` bytes (the received payload length, e.g.
// kmf_payload_available) into caller-owned records and allocates the texts.
// `raw_length` is the fixed part's length for a message id the codec does
// not handle (copied raw into the record). On failure (the message is
// shorter than its counts say, a raw copy does not fit the record, a
// sub-block runs past the payload, no memory) they return false or 0, and
// every record they were given holds no text: all they allocated is freed
// and its pointers are null, so the caller frees nothing.

// The fixed part of message id `id`; the bytes consumed (at least 2), 0 on
// failure (also when the payload's own id has another record layout than
// `id`: 0x67 reads as 0x01, 0x54 as 0x04, 0x53 as 0x05, unhandled ids as
// one another).
std::uint32_t call_msg_unpack_fixed(std::uint8_t id, const std::uint8_t* payload, std::uint32_t length,
                                    CallMsgRecord* msg, std::uint32_t raw_length);
// The fixed part of any message, by the message id in byte 1.
bool call_msg_handle_forward(const std::uint8_t* payload, std::uint32_t length, CallMsgRecord* msg,
                             std::uint32_t raw_length);
// A CALL_CREATE_REQ (or CALL_CREATE_NO_CC_REQ): the fixed part, then the
// first sub-block as CALL_SB_CREATE_INFO when the count is at least 1, then
// the second as CALL_SB_NAME when it is at least 2; a record whose
// sub-block is not there is left untouched. `info` and `name` may be null
// when the caller does not want them.
bool call_msg_unpack_create(const std::uint8_t* payload, std::uint32_t length, CallMsgCreate* msg,
                            CallSbCreateInfo* info, CallSbName* name);
// The fixed part and the first sub-block; with count 0 the sub-block record's
// id is 0.
bool call_msg_unpack1(const std::uint8_t* payload, std::uint32_t length, CallMsgRecord* msg,
                      std::uint32_t raw_length, CallSbRecord* sb);
// The fixed part and the first two sub-blocks; a missing one gets id 0.
bool call_msg_unpack2(const std::uint8_t* payload, std::uint32_t length, CallMsgRecord* msg,
                      std::uint32_t raw_length, CallSbRecord* sb1, CallSbRecord* sb2);
// One sub-block at `at` of the payload by its id; the bytes consumed (its
// length byte), 0 on failure (a length byte of 0 or 1, or a sub-block that
// runs past the payload or is shorter than its counts say).
std::uint32_t call_sb_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint32_t at,
                             CallSbRecord* sb);

// Frees the texts an unpacker allocated in the record and nulls them (by
// the record's message or sub-block id).
void call_msg_texts_free(CallMsgRecord* msg);
void call_msg_create_texts_free(CallMsgCreate* msg);
void call_sb_texts_free(CallSbRecord* sb);
void call_sb_name_texts_free(CallSbName* sb);

// ---- Common replies ----
// The server information reply (36 bytes): transaction, 0xF0, 3, 0, 2, 0, 0,
// 0x0B, 9, 26, the 26 bytes of the banner. Null without memory.
std::uint8_t* call_msg_server_info_pack(std::uint8_t transaction);
// The not-supported reply (8 bytes) to a received message of `length`
// bytes: transaction, 0xF0, 1, the message id, 0, the received sub-id when
// the message was itself 0xF0 and else 0, 0, 0. Null without memory or when
// the message is too short to have an id.
std::uint8_t* call_msg_not_supported_pack(const std::uint8_t* payload, std::uint32_t length);
