// The SS messages of resource 6 (supplementary services): their ids and
// lengths, the records behind them and the pack and unpack operations every
// user of the resource calls, with the USSD string packing and decoding.
//
// A message's byte 0 is its transaction id, byte 1 its message id; 16- and
// 32-bit fields are big-endian. A pack writes the whole fixed payload (bytes
// the layout does not name are 0); an unpack reads a payload of `length`
// bytes (kmf_payload_available) and fills the record only when the payload
// holds the whole message and carries the expected id: a short or foreign
// payload is logged, fills nothing and gives false. None of them allocates
// but the build and new operations, and none frees the payload.
#pragma once

#include <cstdint>

#include "ucs2.h"

constexpr std::uint8_t SS_RESOURCE = 6;

// Message ids of resource 6.
constexpr std::uint8_t SS_SERVICE_REQ = 0x01;
constexpr std::uint8_t SS_SERVICE_RESP = 0x02;
constexpr std::uint8_t SS_RAW_RESULT_IND = 0x03;
constexpr std::uint8_t SS_ERROR_RESP = 0x04;
constexpr std::uint8_t SS_USSD_REQ = 0x05;
constexpr std::uint8_t SS_USSD_IND = 0x06;
constexpr std::uint8_t SS_NOTIFY_IND = 0x07;
constexpr std::uint8_t SS_RELEASE_REQ = 0x08;
constexpr std::uint8_t SS_ACCEPTED_RESP = 0x09;
constexpr std::uint8_t SS_NOT_SUPPORTED_RESP = 0x0A;
constexpr std::uint8_t SS_SAT_SERVICE_REQ = 0x0F;
constexpr std::uint8_t SS_SAT_USSD_REQ = 0x10;
constexpr std::uint8_t SS_COMMON_MSG = 0xF0;

// Payload lengths.
constexpr std::uint32_t SS_SERVICE_REQ_LEN = 51;
constexpr std::uint32_t SS_SERVICE_RESP_LEN = 464;
constexpr std::uint32_t SS_RAW_RESULT_IND_LEN = 259;
constexpr std::uint32_t SS_ERROR_RESP_LEN = 8;
constexpr std::uint32_t SS_USSD_REQ_LEN = 165;
constexpr std::uint32_t SS_USSD_IND_LEN = 166;
constexpr std::uint32_t SS_NOTIFY_IND_LEN = 37;
constexpr std::uint32_t SS_RELEASE_REQ_LEN = 2;
constexpr std::uint32_t SS_ACCEPTED_RESP_LEN = 3;
constexpr std::uint32_t SS_NOT_SUPPORTED_RESP_LEN = 2;
constexpr std::uint32_t SS_USSD_DATA_MAX = 160;

// Reserved transaction ids.
constexpr std::uint8_t SS_TID_FDN_EXEMPT = 0xFB;   // exempt from the fixed dialling check
constexpr std::uint8_t SS_TID_ERROR_KIND8 = 0xFC;  // SS_ERROR_RESP of error kind 8
constexpr std::uint8_t SS_TID_UNSOLICITED = 0xFD;  // SS_USSD_IND not answering the pending request
constexpr std::uint8_t SS_TID_NOTIFY = 0xFF;       // every SS_NOTIFY_IND

// Operations.
constexpr std::uint8_t SS_REQ_OP_ACTIVATE = 1;
constexpr std::uint8_t SS_REQ_OP_DEACTIVATE = 2;
constexpr std::uint8_t SS_REQ_OP_REGISTER = 3;
constexpr std::uint8_t SS_REQ_OP_ERASE = 4;
constexpr std::uint8_t SS_REQ_OP_INTERROGATE = 5;
constexpr std::uint8_t SS_REQ_OP_REGISTER_PASSWORD = 6;

// Origins of a request.
constexpr std::uint8_t SS_ORIGIN_CLIENT = 1;
constexpr std::uint8_t SS_ORIGIN_WDP = 4;

// Info kinds of SS_SERVICE_REQ.
constexpr std::uint8_t SS_INFO_NONE = 0;
constexpr std::uint8_t SS_INFO_FORWARDING = 1;
constexpr std::uint8_t SS_INFO_PASSWORD = 2;
constexpr std::uint8_t SS_INFO_PASSWORD_CHANGE = 3;
constexpr std::uint32_t SS_INFO_SIZE = 44;
constexpr std::uint32_t SS_REQ_NUMBER_SIZE = 20;
constexpr std::uint32_t SS_REQ_SUBADDRESS_SIZE = 21;

// Result kinds of SS_SERVICE_RESP.
constexpr std::uint8_t SS_RESULT_KIND_NONE = 0;
constexpr std::uint8_t SS_RESULT_KIND_STATUS = 1;
constexpr std::uint8_t SS_RESULT_KIND_FORWARDING = 2;
constexpr std::uint8_t SS_RESULT_KIND_BASIC_SERVICES = 3;
constexpr std::uint8_t SS_RESULT_KIND_STATUS_OPTION = 4;
constexpr std::uint8_t SS_RESULT_KIND_PASSWORD = 5;
constexpr std::uint32_t SS_LIST_MAX = 13;

// The SS request (`ss_request`), as the dial string parser makes it and
// SS_SERVICE_REQ carries it field for field; 50 bytes.
struct SsRequest {
    std::uint8_t operation;
    std::uint16_t ss_code;
    std::uint8_t basic_service;
    std::uint8_t info_kind;
    // Kind 1: forwarded-to number (20), its length (1), subaddress (21), its
    // length (1), no-reply time (1). Kind 2: the password (4). Kind 3: old,
    // new and repeated password (4 each).
    std::uint8_t info[SS_INFO_SIZE];
};
static_assert(sizeof(SsRequest) == 50, "the SS request record is 50 bytes");

// One entry of a forwarding list: 35 bytes on the wire.
struct SsForwardingEntry {
    std::uint8_t basic_service;
    std::uint8_t status;
    std::uint8_t number[9];  // type byte and up to eight BCD pairs
    std::uint8_t number_length;
    std::uint8_t subaddress[21];
    std::uint8_t subaddress_length;
    std::uint8_t noreply_time;
};
static_assert(sizeof(SsForwardingEntry) == 35, "a forwarding entry is 35 bytes");

// The result of an SS operation (`ss_result`). Only the fields of its
// result kind carry meaning: 1 status; 4 status and option; 5 password;
// 2 count and forwarding entries; 3 count and basic service codes.
struct SsResult {
    std::uint8_t operation;
    std::uint16_t ss_code;
    std::uint8_t origin;
    std::uint8_t basic_service;
    std::uint8_t result_kind;
    std::uint8_t status;
    std::uint8_t option;
    std::uint8_t password[4];
    std::uint8_t count;  // at most 13
    SsForwardingEntry forwarding[SS_LIST_MAX];
    std::uint8_t basic_services[SS_LIST_MAX];
};

// SS_ERROR_RESP's fields (`ss_error`).
struct SsError {
    std::uint8_t origin;
    std::uint8_t kind;
    std::uint8_t detail1;
    std::uint8_t detail2;
};

// The USSD string of a request (`ussd_string_block`): 163 bytes.
struct UssdStringBlock {
    std::uint8_t dcs;
    std::uint8_t operation;  // 2 a new request, 1 the answer within a dialogue
    std::uint8_t length;     // data bytes, at most 160
    std::uint8_t data[SS_USSD_DATA_MAX];
};
static_assert(sizeof(UssdStringBlock) == 163, "the USSD string record is 163 bytes");

// The USSD text of an indication (`ussd_data`): 164 bytes.
struct UssdData {
    std::uint8_t status;
    std::uint8_t dcs;
    std::uint8_t kind;    // 1 network request, 2 reply ending the phone's request, 3 notification or end
    std::uint8_t length;  // data bytes, at most 160
    std::uint8_t data[SS_USSD_DATA_MAX];
};
static_assert(sizeof(UssdData) == 164, "the USSD data record is 164 bytes");

// SS_NOTIFY_IND's fields (`ss_notification`).
struct SsNotification {
    std::uint32_t presence;  // bit 0 SS code ... bit 9 explicit call transfer part
    std::uint16_t ss_code;
    std::uint8_t status;
    std::uint8_t notification;
    std::uint8_t call_waiting;
    std::uint8_t call_on_hold;
    std::uint8_t multiparty;
    std::uint16_t cug_index;
    std::uint8_t clir_suppression_rejected;
    std::uint8_t ect_presence;
    std::uint8_t ect_call_state;
    std::uint8_t presentation;
    std::uint8_t remote_number[18];
};

// SS_RAW_RESULT_IND's fields (`ss_raw_result`).
struct SsRawResult {
    std::uint8_t operation;
    std::uint8_t length;
    std::uint8_t data[255];
};

// ---- Pack and unpack ----
//
// Each pack writes its message's fixed payload length into `payload`.
// Each unpack gives the transaction id of byte 0 through `transaction`
// (when given).

// SS_SERVICE_REQ: the info copied by its kind 1, 2 or 3; other kinds carry
// none and leave the record's info untouched. The unpack takes 0x01 and 0x0F.
void ss_msg_service_req_pack(std::uint8_t transaction, std::uint8_t* payload, const SsRequest* request);
bool ss_msg_service_req_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                               SsRequest* out);

// SS_SERVICE_RESP: the data copied by result kind 1 to 5 (a count above 13
// is written and read as 13).
void ss_msg_service_resp_pack(std::uint8_t transaction, std::uint8_t* payload, const SsResult* result);
bool ss_msg_service_resp_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                                SsResult* out);

// SS_ERROR_RESP: the pack writes detail byte 4 for kinds 1, 2, 5 and bytes
// 4-5 for kinds 3, 4; the unpack reads one detail for kinds 1, 2, 5, 9 and
// two for 3, 4; the details of other kinds are left untouched.
void ss_msg_error_resp_pack(std::uint8_t transaction, std::uint8_t* payload, const SsError* error);
bool ss_msg_error_resp_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                              SsError* out);

// SS_USSD_REQ: always 160 data bytes. The unpack takes 0x05 and 0x10 and
// refuses a length above 160.
void ss_msg_ussd_req_pack(std::uint8_t transaction, std::uint8_t* payload, const UssdStringBlock* block);
bool ss_msg_ussd_req_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                            UssdStringBlock* out);

// SS_USSD_IND: always 160 data bytes; the unpack refuses a length above 160.
void ss_msg_ussd_ind_pack(std::uint8_t transaction, std::uint8_t* payload, const UssdData* data);
bool ss_msg_ussd_ind_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                            UssdData* out);

// SS_NOTIFY_IND: every field, the remote number always 18 bytes.
void ss_msg_notify_ind_pack(std::uint8_t transaction, std::uint8_t* payload, const SsNotification* notification);
bool ss_msg_notify_ind_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                              SsNotification* out);

// SS_RAW_RESULT_IND: exactly the length byte's count of data. The unpack
// needs the four fixed bytes and that count (the rest of the 259 bytes
// carries nothing).
void ss_msg_raw_result_ind_pack(std::uint8_t transaction, std::uint8_t* payload, const SsRawResult* raw);
bool ss_msg_raw_result_ind_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction,
                                  SsRawResult* out);

// ---- Requests as new messages ----
//
// A new message (CM_KMFMes_Alloc) of the full payload length, packed; the
// caller owns it until it is sent. Null without memory or record.

// `*message` is the message, or null; false when none could be made.
bool ss_msg_service_req_build(std::uint8_t transaction, std::uint8_t** message, const SsRequest* request);
bool ss_msg_ussd_req_build(std::uint8_t transaction, std::uint8_t** message, const UssdStringBlock* block);
// Transaction id 0.
std::uint8_t* ss_msg_service_req_new(const SsRequest* request);
std::uint8_t* ss_msg_ussd_req_new(const UssdStringBlock* block);
// Transaction id 0xFB: exempt from the fixed dialling check.
std::uint8_t* ss_msg_service_req_new_exempt(const SsRequest* request);
std::uint8_t* ss_msg_ussd_req_new_exempt(const UssdStringBlock* block);

// ---- USSD strings ----

// Most characters a USSD string of 160 octets holds packed seven bits each.
constexpr std::uint32_t GSM_USSD_CHARS_MAX = 182;

// A new USSD string record (os_block_alloc, 163 bytes; the caller frees it)
// of `text` (8-bit, the phone's character set; at most its first 182
// characters are taken) in the GSM default alphabet, packed eight characters
// into seven octets; when the count is 7 modulo 8 the last octet's upper
// seven bits are a carriage return. Without a text the count and the first
// octet are 0. Null without memory.
UssdStringBlock* gsm_ussd_string_pack(std::uint8_t operation, const char* text, std::uint8_t dcs);

// The USSD text of `data` (its coding scheme, count and octets; at most 160
// octets are read whatever the count says) as zero-terminated UCS-2 in host
// order into `out` of `room` characters (cut to the room): 8-bit schemes
// through the GSM alphabet, UCS-2 schemes by big-endian pairs, the rest as
// packed 7-bit (a carriage return in the upper bits of the last of a
// multiple of 7 octets dropped). False for the reserved schemes 0x60 to 0x7F
// (nothing decoded) and when `room` is 0.
bool gsm_ussd_string_decode(const UssdData* data, ucs2_char* out, std::uint32_t room);
