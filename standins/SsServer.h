// Stand-in for the SS server's network-answer functions: each records what
// it got (a copy of the record and its data) and frees the record as the SS
// server does. Deleted by the issue that builds the SS server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavo_cs_ss.h"

void ss_net_service_result(std::uint8_t operation, std::uint16_t ss_code, SsResultRecord* record);
void ss_net_error_kind2(std::uint8_t error, void* record);
void ss_net_ussd_result(UssdRecord* record);
void ss_net_raw_result(std::uint8_t* record);
void ss_net_notify(SsNotifyRecord* record);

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
// base class of the SIM toolkit's SS module (the messages and their records
// are the SS messages' library, ss_msg.h). It answers an SS service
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
#include "ss_msg.h"
#include "ucs2.h"

constexpr std::uint16_t SS_SERVER_OBJECT = 0x48;

// The number of calls the call server reported last (the dial-string
// parser reads it).
extern std::uint8_t ss_call_count;

// The SS string of the record in GSM 02.30 form, a new zero-terminated
// memory block (os_block_dealloc) of at most 48 characters; null when the
// string would be longer or no memory could be had.
char* ss_string_build(const SsRequest* request);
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
