// Stand-in for the SS server's network-answer functions: each records what
// it got (a copy of the record and its data) and frees the record as the SS
// server does. Deleted by the issue that builds the SS server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavo_cs_ss.h"

void ss_srv_net_result(std::uint8_t operation, std::uint16_t ss_code, SsResultRecord* record);
void ss_srv_net_error(std::uint8_t error, void* record);
void ss_srv_net_ussd(UssdRecord* record);
void ss_srv_net_info(std::uint8_t* record);
void ss_srv_net_notify(SsNotifyRecord* record);

// One call that reached the stand-in, in order.
enum class SsServerCall { Result, Error, Ussd, Info, Notify };
struct SsServerEntry {
    SsServerCall call = SsServerCall::Result;
    std::uint8_t operation = 0;  // Result: the result operation; Error: the error code
    std::uint16_t ss_code = 0;   // Result
    bool has_record = false;
    SsResultRecord result{};     // Result with a record
    std::vector<std::uint8_t> extra;  // Error: the first two bytes of its record
    UssdRecord ussd{};           // Ussd with a record (data null in the copy)
    std::vector<std::uint8_t> data;   // Ussd: its data; Info: the record's 255 bytes
    SsNotifyRecord notify{};     // Notify
};
std::vector<SsServerEntry> ss_server_standin_log();
void ss_server_standin_clear();

// ---- The SS server of resource 6 ----
//
// Also a stand-in for the SS server itself (object 0x48, resource 6), the
// base class of the SIM toolkit's SS module, with the SS messages' records
// and the functions that read and build them. It answers an SS service
// request (0x01) with the answers of a table the tests set (0x02, 0x03 or
// 0x04; without a table SS_SERVICE_RESP with result kind 0) and a USSD
// request (0x05) likewise (0x06 or 0x04; without a table SS_USSD_IND of
// kind 2 without text), as indications with the request's transaction id.
// It keeps the fixed-dialling state as the SIM server reports it (answer
// 0x59 with byte 2 = 9, indication 0xEF with byte 2 = 9 and byte 3 = 0x1E or
// 0x1F); while it is on, a request whose transaction id is not 0xFB must be
// in the stand-in's fixed-dialling list (the SS string, or the USSD string
// decoded to 8-bit text), else it is refused with SS_ERROR_RESP kind 2,
// code 13. Any other id of resource 6 gets SS_NOT_SUPPORTED_RESP.

#include "cm_connlayer.h"
#include "ucs2.h"

constexpr std::uint8_t SS_RESOURCE = 6;
constexpr std::uint16_t SS_SERVER_OBJECT = 0x48;

// Message ids of resource 6.
constexpr std::uint8_t SS_SERVICE_REQ = 0x01;
constexpr std::uint8_t SS_SERVICE_RESP = 0x02;
constexpr std::uint8_t SS_RAW_RESULT_IND = 0x03;
constexpr std::uint8_t SS_ERROR_RESP = 0x04;
constexpr std::uint8_t SS_USSD_REQ = 0x05;
constexpr std::uint8_t SS_USSD_IND = 0x06;
constexpr std::uint8_t SS_NOT_SUPPORTED_RESP = 0x0A;
constexpr std::uint8_t SS_SAT_SERVICE_REQ = 0x0F;
constexpr std::uint8_t SS_SAT_USSD_REQ = 0x10;

// Payload lengths.
constexpr std::uint32_t SS_SERVICE_REQ_LEN = 51;
constexpr std::uint32_t SS_SERVICE_RESP_LEN = 464;
constexpr std::uint32_t SS_ERROR_RESP_LEN = 8;
constexpr std::uint32_t SS_USSD_REQ_LEN = 165;
constexpr std::uint32_t SS_USSD_IND_LEN = 166;
constexpr std::uint32_t SS_USSD_DATA_MAX = 160;

// Reserved transaction id: exempt from the fixed-dialling check.
constexpr std::uint8_t SS_TID_FDN_EXEMPT = 0xFB;

// Operations.
constexpr std::uint8_t SS_REQ_OP_ACTIVATE = 1;
constexpr std::uint8_t SS_REQ_OP_DEACTIVATE = 2;
constexpr std::uint8_t SS_REQ_OP_REGISTER = 3;
constexpr std::uint8_t SS_REQ_OP_ERASE = 4;
constexpr std::uint8_t SS_REQ_OP_INTERROGATE = 5;
constexpr std::uint8_t SS_REQ_OP_REGISTER_PASSWORD = 6;

// Info kinds.
constexpr std::uint8_t SS_INFO_NONE = 0;
constexpr std::uint8_t SS_INFO_FORWARDING = 1;
constexpr std::uint8_t SS_INFO_PASSWORD = 2;
constexpr std::uint8_t SS_INFO_PASSWORD_CHANGE = 3;
constexpr std::uint32_t SS_INFO_SIZE = 44;
constexpr std::uint32_t SS_REQ_NUMBER_SIZE = 20;
constexpr std::uint32_t SS_REQ_SUBADDRESS_SIZE = 21;

// The parsed SS record (`ss_request`), as the dial-string parser makes it
// and SS_SERVICE_REQ carries it field for field; 50 bytes.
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
static_assert(sizeof(SsRequest) == 50, "the parsed SS record is 50 bytes");

// The USSD string record (`ussd_string_block`): 163 bytes.
struct UssdStringBlock {
    std::uint8_t dcs;
    std::uint8_t operation;  // 2 a new request, 1 the answer within a dialogue
    std::uint8_t length;     // data bytes, at most 160
    std::uint8_t data[SS_USSD_DATA_MAX];
};
static_assert(sizeof(UssdStringBlock) == 163, "the USSD string record is 163 bytes");

// The number of calls the call server reported last (the dial-string
// parser reads it).
extern std::uint8_t ss_call_count;

// Reads an SS_SERVICE_REQ (or SS_SAT_SERVICE_REQ) payload of `length` bytes
// into `out` (the info copied by its kind 1, 2 or 3; other kinds leave it
// untouched) and its transaction id into `transaction`. False when the
// payload is shorter than 51 bytes or its id is not 0x01 or 0x0F.
bool ss_req_unpack(const std::uint8_t* payload, std::uint32_t length, std::uint8_t* transaction, SsRequest* out);
// Writes the request into an SS_SERVICE_REQ payload of 51 bytes.
void ss_req_pack(std::uint8_t transaction, std::uint8_t* payload, const SsRequest* request);
// A new SS_SERVICE_REQ (transaction id 0) of the record; null without memory.
std::uint8_t* ss_req_new(const SsRequest* request);
// The SS string of the record in GSM 02.30 form, a new zero-terminated
// memory block (os_block_dealloc) of at most 48 characters; null when the
// string would be longer or no memory could be had.
char* ss_string_build(const SsRequest* request);
// Reads an SS_USSD_REQ (or SS_SAT_USSD_REQ) payload: coding scheme (byte
// 2), operation (3), length (4, at most 160) and the string (from 5). False
// when the payload is shorter than its length says, the length is above 160
// or its id is not 0x05 or 0x10.
bool ussd_req_unpack(const std::uint8_t* payload, std::uint32_t length, UssdStringBlock* out);
// A new SS_USSD_REQ (transaction id 0, 165 bytes) of the record (its length
// cut to 160); null without memory.
std::uint8_t* ussd_req_new(const UssdStringBlock* block);
// The USSD string of `record` {1, data coding scheme, 1, length, bytes}
// (`length` + 4 bytes) decoded into zero-terminated UCS-2 (host order) in
// `out` of `room` characters: 8-bit schemes through the GSM alphabet, UCS-2
// schemes by pairs, the rest as packed 7-bit (a last CR septet in a multiple
// of 7 octets dropped). 1 on success; 0 for schemes from 0x60 to 0x7F or
// when `room` is 0.
int ussd_string_to_ucs2(const std::uint8_t* record, ucs2_char* out, std::uint32_t room);

// The object.
struct SS_Server {
    ConnLayer cl;
    std::uint8_t transaction;   // of the request being served
    std::uint8_t fdn_active;    // fixed dialling is on
    std::uint8_t sim_unusable;
    // The last byte: a derived class's own (the toolkit SS module keeps its
    // call-control flag in it).
    std::uint8_t derived_byte;
};
extern const OocClass SS_Server_Class;

// Fills `server` as an object of `cls` (null: SS_Server) and runs its
// construction, without registering it.
void SS_Server_init(SS_Server* server, const OocClass* cls);
// SS_Server_init, then registers it under `object` with resource 6 in the
// running task and sets the SS server's subscription (0x09EF) and
// the extra indication keys `extra` (0-terminated, may be null). False when
// it could not register.
bool SS_Server_create(SS_Server* server, const OocClass* cls, std::uint16_t object, const std::uint16_t* extra);

// What the server sends, by default the communication manager's; each takes
// the message. Null puts the framework's back.
struct SsServerPort {
    void (*indicate)(void* server, std::uint8_t* msg);              // to every subscriber of resource 6
    void (*reply)(void* server, void* requester, std::uint8_t* msg);  // to the sender
};
void ss_server_port_set(const SsServerPort* port);
const SsServerPort& ss_server_port();

// ---- The stand-in's table and record, for tests ----

// An answer the server sends to a request of `request_id` (0x01 or 0x05):
// the payload from byte 1 on (byte 0 becomes the request's transaction id).
struct SsStandinAnswer {
    std::uint8_t request_id;
    std::vector<std::uint8_t> from_id;
};
void ss_server_standin_answers_set(const std::vector<SsStandinAnswer>& answers);
// The strings the fixed-dialling check lets through.
void ss_server_standin_fdn_set(const std::vector<std::string>& listed);
// A request the server served (after the checks of a derived class): its
// message key, payload and whether the fixed-dialling check ran on it.
struct SsServed {
    std::uint16_t key;
    std::vector<std::uint8_t> bytes;
    bool fdn_checked;
};
std::vector<SsServed> ss_server_standin_served();
// Clears the table, the list and the record of served requests.
void ss_server_standin_reset();
