// The SS server (object 0x48, resource 6): one supplementary services or
// USSD request at a time, through the fixed dialling check, to the
// simulated network; the network's answers come back as UI-task events
// (0x898 to 0x89E) and go out as the SS messages of ss_msg.h. It also keeps
// the number of calls the call server reported last for the dial string
// parser.
//
// The network side (ss_server_net.h) is a library of its own below the
// simulated network, which calls its receivers by name; the server calls
// the network by name.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "ss_msg.h"
#include "ss_server_net.h"

constexpr std::uint16_t SS_SERVER_OBJECT = 0x48;
constexpr std::uint8_t SS_WDP_RESOURCE = 0x26;
constexpr std::uint16_t SS_SUPERVISION_TICKS = 6000;

// The check that waits for the phonebook.
constexpr std::uint8_t SS_CHECK_NONE = 0;
constexpr std::uint8_t SS_CHECK_SERVICE = 1;
constexpr std::uint8_t SS_CHECK_USSD = 2;

// Error kinds the server gives itself.
constexpr std::uint8_t SS_ERR_NOT_ALLOWED = 2;   // code 13: refused by fixed dialling
constexpr std::uint8_t SS_ERR_BUSY = 9;          // byte 4 the busy value
constexpr std::uint8_t SS_ERR_NOT_POSSIBLE = 10;
constexpr std::uint8_t SS_ERR_TIMEOUT = 11;
constexpr std::uint8_t SS_ERR_RELEASED = 14;
constexpr std::uint8_t SS_FDN_REFUSED_CODE = 13;

// At most 23 characters of a string go to the phonebook.
constexpr unsigned SS_FDN_CHECK_CHARS = 23;
// The longest SS string of a request within its ranges: "**", a 3-digit
// code, "*+" and 38 digits, a two-digit basic service and a no-reply time
// of at most 30 seconds.
constexpr unsigned SS_STRING_MAX = 52;
// The longest of any record: a client's request is not range-checked, and
// a basic service or no-reply time above 99 is written whole (three
// digits) so that the fixed dialling check sees what goes to the network;
// with the "*03*" prefix that is 56 characters.
constexpr unsigned SS_STRING_ANY_MAX = 56;

// The SS string of the record in GSM 02.30 form, a new zero-terminated
// memory block (os_block_alloc) of what it needs (SS_STRING_MAX characters
// for a request within its ranges, SS_STRING_ANY_MAX for any); null without
// a record or memory.
char* ss_string_build(const SsRequest* request);

struct SS_Server {
    ConnLayer cl;
    std::uint8_t transaction;    // of the request being served
    std::uint32_t timer;         // framework timer (one-shot, user byte 1)
    std::uint8_t fdn_active;     // fixed dialling is on
    std::uint8_t pending_check;  // SS_CHECK_*
    void* saved_request;         // SsRequest or UssdStringBlock waiting for the check (owned)
    std::uint8_t sim_unusable;
    void* wdp_server;            // resource 0x26, looked up on first need
    std::uint16_t wdp_address;
    std::uint8_t net_service;    // 1 service, 0 none
    // A derived class's own byte (the toolkit SS module's call control).
    std::uint8_t derived_byte;
};
extern const OocClass SS_Server_Class;

constexpr std::uint8_t SS_TIMER_USER = 1;

// Fills `server` as an object of `cls` (null: SS_Server) and constructs it,
// without registering it.
void SS_Server_init(SS_Server* server, const OocClass* cls);
// SS_Server_init, then registers it under `object` with resource 6 and sets
// the server's subscriptions with the extra indication keys `extra`
// (0-terminated, may be null). False when it could not register.
bool SS_Server_create(SS_Server* server, const OocClass* cls, std::uint16_t object, const std::uint16_t* extra);

// What the server sends and its timer, by default the framework's; tests
// put their own. Every send takes the message.
struct SsServerPort {
    void (*indicate)(void* server, std::uint8_t* msg);                       // every subscriber of resource 6
    void (*to_object)(void* server, void* receiver, std::uint8_t* msg);      // one object, resource 6
    void (*to_resource)(void* server, std::uint8_t resource, std::uint8_t* msg);
    void* (*find_server)(std::uint8_t resource);
    std::uint32_t (*timer_create)(void* client);
    void (*timer_start)(std::uint32_t timer, std::uint16_t ticks);
    void (*timer_stop)(std::uint32_t timer);
    void (*timer_delete)(std::uint32_t timer);
    // The link address of an object (0 for none).
    std::uint16_t (*address_of)(void* object);
};
void ss_server_port_set(const SsServerPort* port);  // null: the framework's
const SsServerPort& ss_server_port();

// Ends the network step of `origin` when it is the current one (busy 0,
// the network told to cancel).
void ss_net_cancel(std::uint8_t origin);

// The fixed dialling check's request for `text` (8-bit, at most its first
// 23 characters): a new message of resource 3; null without memory.
std::uint8_t* ss_fdn_check_request(const char* text);
