// The KMF messages of the security resource (resource 8, served by the
// security server, object 0x47 of the UI task): their records, laid out
// byte for byte like the messages, and one pack and one unpack operation per
// message. Every message is big-endian on the wire as it is here (all its
// fields are single bytes or digit strings).
//
// A pack operation takes the message id and a record, allocates a KMF
// payload of the message's full length, writes the record's transaction id
// and significant bytes, the id given into byte 1 and zero into the bytes
// that carry nothing; the caller sends it (null for a null record). An
// unpack operation copies the significant bytes of a received payload, from
// byte 0, into the caller's record and leaves its other bytes as they were;
// it does not free the payload. A payload shorter than its message is
// logged and dropped: the record is left untouched and the unpack answers
// false.
//
// Beside them: the byte-order operations of UCS-2 strings inside KMF
// messages, and the body of the SIM server's phonebook entry messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ucs2.h"

constexpr std::uint8_t ZN_SECURITY = 8;

// ---- Message ids (message key = ZN_SECURITY << 8 | id) ----
constexpr std::uint8_t SEC_CODE_STATE_REQ = 0x01;
constexpr std::uint8_t SEC_CODE_STATE_DONE_RESP = 0x02;
constexpr std::uint8_t SEC_CODE_STATE_ERROR_RESP = 0x03;
constexpr std::uint8_t SEC_CODE_CHANGE_REQ = 0x04;
constexpr std::uint8_t SEC_CODE_CHANGE_DONE_RESP = 0x05;
constexpr std::uint8_t SEC_CODE_CHANGE_ERROR_RESP = 0x06;
constexpr std::uint8_t SEC_CODE_VERIFY_REQ = 0x07;
constexpr std::uint8_t SEC_CODE_VERIFY_DONE_RESP = 0x08;
constexpr std::uint8_t SEC_CODE_VERIFY_ERROR_RESP = 0x09;
constexpr std::uint8_t SEC_CODE_GET_REQ = 0x0A;
constexpr std::uint8_t SEC_CODE_GET_DONE_RESP = 0x0B;
constexpr std::uint8_t SEC_CODE_GET_ERROR_RESP = 0x0C;
constexpr std::uint8_t SEC_CODE_GET_CANCEL_REQ = 0x0D;
constexpr std::uint8_t SEC_CODE_GET_CANCEL_DONE_RESP = 0x0E;
constexpr std::uint8_t SEC_CODE_GET_CANCEL_ERROR_RESP = 0x0F;
constexpr std::uint8_t SEC_EVENT_IND = 0x10;
constexpr std::uint8_t SEC_STATE_REQ = 0x11;
constexpr std::uint8_t SEC_STATE_INFO_RESP = 0x12;
constexpr std::uint8_t SEC_COMMON_MESSAGE = 0xF0;

// Full payload length of a message of resource 8 (COMMON_MESSAGE and
// unknown ids: 0).
std::uint16_t sec_msg_length(std::uint8_t id);

// ---- Code types (byte 2 of the code requests) ----
constexpr std::uint8_t SEC_CODE_SECURITY = 1;
constexpr std::uint8_t SEC_CODE_PIN = 2;
constexpr std::uint8_t SEC_CODE_PUK = 3;
constexpr std::uint8_t SEC_CODE_PIN2 = 4;
constexpr std::uint8_t SEC_CODE_PUK2 = 5;
constexpr std::uint8_t SEC_CODE_POWER_ON = 6;
constexpr std::uint8_t SEC_CODE_UPIN = 7;
constexpr std::uint8_t SEC_CODE_UPUK = 8;
constexpr std::uint8_t SEC_CODE_USE_PIN = 9;    // only in SEC_CODE_STATE_REQ
constexpr std::uint8_t SEC_CODE_USE_UPIN = 10;  // only in SEC_CODE_STATE_REQ

// ---- SEC_EVENT_IND kinds (byte 2) ----
constexpr std::uint8_t SEC_EVENT_CODE_REQUIRED = 1;
constexpr std::uint8_t SEC_EVENT_STATE = 2;
constexpr std::uint8_t SEC_EVENT_CODE_OK = 3;
constexpr std::uint8_t SEC_EVENT_CODE_ERROR = 4;
constexpr std::uint8_t SEC_EVENT_STARTED = 5;
constexpr std::uint8_t SEC_EVENT_SETTING_CHANGED = 6;

// ---- State and cause values (one value space) ----
constexpr std::uint8_t SEC_STATE_STARTUP_COMPLETE = 5;  // byte 2 of SEC_STATE_INFO_RESP
constexpr std::uint8_t SEC_CAUSE_WRONG_CODE = 6;
constexpr std::uint8_t SEC_CAUSE_NOT_ALLOWED = 7;
constexpr std::uint8_t SEC_CAUSE_CODE_BLOCKED = 8;
constexpr std::uint8_t SEC_CAUSE_REQUEST_OFF = 9;
constexpr std::uint8_t SEC_VALUE_OFF = 11;
constexpr std::uint8_t SEC_VALUE_ON = 12;
constexpr std::uint8_t SEC_CARD_SIM_ACCEPTED = 18;
constexpr std::uint8_t SEC_CARD_SIM_UNKNOWN = 19;
constexpr std::uint8_t SEC_STATE_CODE_TO_ENTER = 33;
constexpr std::uint8_t SEC_NO_VALUE = 99;
// Query kind of SEC_STATE_REQ that asks for the SIM state (byte 3 of the
// answer); any other asks for the security state.
constexpr std::uint8_t SEC_QUERY_SIM_STATE = 30;

// A code: NUL-terminated ASCII digits in a fixed field, at most 10 digits.
constexpr std::size_t SEC_CODE_FIELD = 11;

// ---- Records, laid out like the messages ----

// SEC_CODE_STATE_REQ, 15 bytes.
struct sec_code_state_req {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t code_type;
    std::uint8_t operation;
    char code[SEC_CODE_FIELD];  // the code that authorises a change
};

// The 4-byte answers: the done and error answers of every code request.
// `value` is the state (SEC_CODE_STATE_DONE_RESP), the cause (the error
// answers) or 0 (the other done answers).
struct sec_resp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t value;
    std::uint8_t zero;
};

// SEC_CODE_CHANGE_REQ and SEC_CODE_VERIFY_REQ, 25 bytes: the old code and
// the new one, or the code and (for the unblocking codes) the new code.
struct sec_code_pair_req {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t code_type;
    char code[SEC_CODE_FIELD];
    char new_code[SEC_CODE_FIELD];
};

// SEC_CODE_GET_REQ and SEC_CODE_GET_CANCEL_REQ, 4 bytes; `cause` (the
// cancel's only) goes into the cancelled query's SEC_CODE_GET_ERROR_RESP.
struct sec_code_get_req {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t code_type;
    std::uint8_t cause;
};

// SEC_EVENT_IND, 8 bytes (transaction id 0).
struct sec_event_ind {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t kind;
    std::uint8_t code_type;  // SEC_NO_VALUE for none
    std::uint8_t state;
    std::uint8_t value5;
    std::uint8_t value6;
    std::uint8_t zero;
};

// SEC_STATE_REQ, 4 bytes.
struct sec_state_req {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t query_kind;
    std::uint8_t zero;
};

// SEC_STATE_INFO_RESP, 8 bytes.
struct sec_state_info_resp {
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t state;
    std::uint8_t detail;
    std::uint8_t level;
    std::uint8_t zero[3];
};

static_assert(sizeof(sec_code_state_req) == 15 && sizeof(sec_resp) == 4 && sizeof(sec_code_pair_req) == 25 &&
              sizeof(sec_code_get_req) == 4 && sizeof(sec_event_ind) == 8 && sizeof(sec_state_req) == 4 &&
              sizeof(sec_state_info_resp) == 8);

// ---- Pack and unpack, one pair per message ----
// Packs: null for a null record. Unpacks: false, the record untouched, for
// a null payload or record and for a payload shorter than its message.

std::uint8_t* sec_msg_code_pack(std::uint8_t id, const sec_code_state_req* source);  // 0x01
bool sec_code_state_req_unpack(const std::uint8_t* payload, sec_code_state_req* out);

std::uint8_t* sec_code_state_done_resp_pack(std::uint8_t id, const sec_resp* source);  // 0x02
bool sec_code_state_done_resp_unpack(const std::uint8_t* payload, sec_resp* out);
std::uint8_t* sec_code_state_error_resp_pack(std::uint8_t id, const sec_resp* source);  // 0x03
bool sec_code_state_error_resp_unpack(const std::uint8_t* payload, sec_resp* out);

std::uint8_t* sec_code_change_req_pack(std::uint8_t id, const sec_code_pair_req* source);  // 0x04
bool sec_code_change_req_unpack(const std::uint8_t* payload, sec_code_pair_req* out);
std::uint8_t* sec_code_change_done_resp_pack(std::uint8_t id, const sec_resp* source);  // 0x05
bool sec_code_change_done_resp_unpack(const std::uint8_t* payload, sec_resp* out);
std::uint8_t* sec_code_change_error_resp_pack(std::uint8_t id, const sec_resp* source);  // 0x06
bool sec_code_change_error_resp_unpack(const std::uint8_t* payload, sec_resp* out);

std::uint8_t* sec_code_verify_req_pack(std::uint8_t id, const sec_code_pair_req* source);  // 0x07
bool sec_code_verify_req_unpack(const std::uint8_t* payload, sec_code_pair_req* out);
std::uint8_t* sec_code_verify_done_resp_pack(std::uint8_t id, const sec_resp* source);  // 0x08
bool sec_code_verify_done_resp_unpack(const std::uint8_t* payload, sec_resp* out);
std::uint8_t* sec_code_verify_error_resp_pack(std::uint8_t id, const sec_resp* source);  // 0x09
bool sec_code_verify_error_resp_unpack(const std::uint8_t* payload, sec_resp* out);

std::uint8_t* sec_code_get_req_pack(std::uint8_t id, const sec_code_get_req* source);  // 0x0A
bool sec_code_get_req_unpack(const std::uint8_t* payload, sec_code_get_req* out);
std::uint8_t* sec_code_get_done_resp_pack(std::uint8_t id, const sec_resp* source);  // 0x0B
bool sec_code_get_done_resp_unpack(const std::uint8_t* payload, sec_resp* out);
std::uint8_t* sec_code_get_error_resp_pack(std::uint8_t id, const sec_resp* source);  // 0x0C
bool sec_code_get_error_resp_unpack(const std::uint8_t* payload, sec_resp* out);

std::uint8_t* sec_code_get_cancel_req_pack(std::uint8_t id, const sec_code_get_req* source);  // 0x0D
bool sec_code_get_cancel_req_unpack(const std::uint8_t* payload, sec_code_get_req* out);
std::uint8_t* sec_code_get_cancel_done_resp_pack(std::uint8_t id, const sec_resp* source);  // 0x0E
bool sec_code_get_cancel_done_resp_unpack(const std::uint8_t* payload, sec_resp* out);
std::uint8_t* sec_code_get_cancel_error_resp_pack(std::uint8_t id, const sec_resp* source);  // 0x0F
bool sec_code_get_cancel_error_resp_unpack(const std::uint8_t* payload, sec_resp* out);

// SEC_EVENT_IND: the unpack delivers bytes 0 to 6, byte 7 of the record
// stays as it was.
std::uint8_t* sec_event_ind_pack(std::uint8_t id, const sec_event_ind* source);  // 0x10
bool sec_msg_unpack7(const std::uint8_t* payload, sec_event_ind* out);

std::uint8_t* sec_msg_short_pack(std::uint8_t id, const sec_state_req* source);  // 0x11
bool sec_state_req_unpack(const std::uint8_t* payload, sec_state_req* out);

// SEC_STATE_INFO_RESP: the unpack delivers bytes 0 to 4.
std::uint8_t* sec_state_info_resp_pack(std::uint8_t id, const sec_state_info_resp* source);  // 0x12
bool sec_msg_unpack5(const std::uint8_t* payload, sec_state_info_resp* out);

// ---- UCS-2 strings inside KMF messages (big-endian there, host order here) ----

// Converts a NUL-terminated host-order string in place to big-endian, unit
// by unit, testing each unit for the terminator before converting it. The
// position of the terminator; null for a null string.
ucs2_char* kmf_ustr_to_be(ucs2_char* text);
// Converts a NUL-terminated big-endian string in place to host order up to
// its zero unit. The position of the terminator; null for a null string.
ucs2_char* kmf_ustr_from_be(ucs2_char* text);
// Converts exactly `count` units in place to big-endian; no terminator is
// needed. A null buffer does nothing.
void kmf_ustr_to_be_n(ucs2_char* buffer, std::uint16_t count);

// ---- The body of the SIM server's phonebook entry messages ----
// Bytes 4-5 the location (big-endian); byte 8 the name's length + 1, byte 9
// the number's (in characters, the terminator counted); from byte 10 the
// name with its terminator and directly after it the number with its
// terminator, both big-endian.
constexpr std::size_t SIM_PB_NAME_MAX = 50;    // characters
constexpr std::size_t SIM_PB_NUMBER_MAX = 48;  // characters
constexpr std::size_t SIM_PB_BODY_TEXT = 10;   // byte of the name

// Writes the body into the message (a KMF payload) from host-order strings
// (null: empty). Nothing is written, and false answered, when the name has
// more than SIM_PB_NAME_MAX characters, the number more than
// SIM_PB_NUMBER_MAX, or the message cannot hold the body.
bool sim_pb_entry_body_pack(std::uint8_t* message, std::uint16_t location, const ucs2_char* name,
                            const ucs2_char* number);
// Reads the body of a received entry message: the location, the name
// (converted in place to host order and copied to `name`, which holds
// SIM_PB_NAME_MAX + 1 units) and, when `number` is given (SIM_PB_NUMBER_MAX
// + 1 units), the number after the name's terminator. A body whose name or
// number runs past the payload or its maximum is logged and dropped: false,
// nothing filled, the message unchanged.
bool sim_pb_entry_body_unpack(std::uint8_t* message, std::uint16_t* location, ucs2_char* name, ucs2_char* number);
