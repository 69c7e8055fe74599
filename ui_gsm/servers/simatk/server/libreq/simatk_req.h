// The request objects of the SIM toolkit server (resource 0x5A).
//
// Every request the server accepts becomes one object of a class below. The
// server creates it (class event 0xC003 with the request's own transaction
// id and the server's status pointer), starts it with the request message,
// hands it the answers that carry its own transaction id and finishes it:
// the request builds its one response, which goes to the requester with the
// requester's transaction id. In between a request runs check states (the
// `class_st_*` objects of libst), one after the other, each chosen from the
// results of the ones before.
//
// The status pointer points at the server's call-control flag (offset 0,
// 1 while call control by SIM is in service) and FDN flag (offset 1, 1
// while fixed dialling is on).
#pragma once

#include <cstdint>

#include "ooc.h"

// global_server and global_uiprovider, which the requests send through.
#include "simatk_globals.h"

// Requests that may be in progress at one time.
constexpr std::uint8_t SIMATK_CONCURRENT_REQ = 4;

// ---- Events of the request classes ----
// 0xC004 construct {0, own transaction id, status pointer}; 0xC006 finalise.
constexpr std::uint16_t SIMATK_REQ_EV_TAKE = 0xC009;      // {payload, key}: read the request message
constexpr std::uint16_t SIMATK_REQ_EV_NEXT = 0xC00A;      // -> the next state to run, 0 when complete
constexpr std::uint16_t SIMATK_REQ_EV_RESPONSE = 0xC008;  // -> the response (a new message) or 0
// The events the requests send their states (libst): run and answer.
constexpr std::uint16_t SIMATK_ST_EV_RUN = 0xC007;     // -> true when the state is complete
constexpr std::uint16_t SIMATK_ST_EV_ANSWER = 0xC008;  // {payload, key} -> true when complete

// The base of every request.
struct class_req {
    const OocClass* cls;
    std::uint8_t requester_tid;  // byte 0 of the request, byte 0 of the response
    std::uint8_t own_tid;        // given by the server; every state uses it
    void* locked_requester;      // the requester's proxy (a reference of the server's), or null
    std::uint8_t* status;        // the server's call-control and FDN flags
    void* ptr_current_state;     // the state whose answer is awaited, or null
};

extern const OocClass class_req_Class;  // abstract

// SIMATK_UI_REG_REQ and SIMATK_UI_UNREG_REQ: no state.
struct class_req_uireg {
    class_req base;
    std::uint8_t reg_status;
};
struct class_req_unreg {
    class_req base;
    std::uint8_t reg_status;
};
// Any id the server does not know: the common reply 0xF0.
struct class_req_unknown {
    class_req base;
};

extern const OocClass class_req_uireg_Class;
extern const OocClass class_req_unreg_Class;
extern const OocClass class_req_unknown_Class;
// The classes with check states; their objects are laid out in
// simatk_req_classes.h.
extern const OocClass class_req_pcmdother_Class;     // consultations 0x41 to 0x46, 0x49, 0x4A
extern const OocClass class_req_cc_Class;            // SIMATK_CALL_CONTROL_REQ
extern const OocClass class_req_pcmd_cc_Class;       // abstract
extern const OocClass class_req_pcmd_cc_call_Class;  // SIMATK_SETUP_CALL_REQ
extern const OocClass class_req_pcmd_cc_ss_Class;    // SIMATK_SEND_SS_REQ
extern const OocClass class_req_pcmd_cc_ussd_Class;  // SIMATK_SEND_USSD_REQ

// ---- The protocol the server drives ----

// Hands the request message to the request, then runs it; true when the
// request is complete (its response can be built).
bool class_req_start(class_req* req, std::uint8_t* msg, std::uint16_t key);
// Chooses and runs states until one waits for an answer (false) or the
// request is complete (true).
bool class_req_run(class_req* req);
// An answer with the request's own transaction id; true when the request is
// complete.
bool class_req_answer(class_req* req, std::uint8_t* msg, std::uint16_t key);
// Builds the response and sends it to the requester with the requester's
// transaction id, resource 0x5A and the server as sender.
void class_req_finish(class_req* req);

// The class of the request object for a message id of resource 0x5A; null
// for the ids that are answers and never open a request. Ids not in the
// table give class_req_unknown_Class.
const OocClass* simatk_req_class_of(std::uint8_t message_id);

// The answer of a request that is refused before any request object runs
// (no free slot, or its object could not be made), with transaction id 0
// for the sender to write: consultations (0x41 to 0x4A) the id + 10 with
// 0xFA, 0x20, 0x00; SET UP CALL, SEND SS and SEND USSD their responses
// with 0x20, 0x00; call control result 8; registration status 0; anything
// else the common reply. Null for an id that opens no request.
std::uint8_t* simatk_req_refusal(std::uint8_t message_id);

// The refusal of a proactive command or call-control request (the part of
// simatk_req_refusal for the classes with states).
std::uint8_t* simatk_req_refusal_of_command(std::uint8_t message_id);

// What requests send, by default through the framework: the response to
// the requester with resource 0x5A and the server as sender. Tests set
// their own (null: the framework's again). It takes the message.
struct SimatkReqPort {
    void (*respond)(void* requester, std::uint8_t* msg);
};
void simatk_req_port_set(const SimatkReqPort* port);
const SimatkReqPort& simatk_req_port();

// The payload bytes of a message that may be read.
std::uint32_t simatk_req_length(const std::uint8_t* msg);
