// DTMF sending on the active call: the DTMF sender object (class "Call
// Server dtmf class", base ConnLayer) that sends digit strings digit by
// digit with pauses and single tones the user holds, and the call server's
// checks of the DTMF requests (keys 0x0150, 0x015A, 0x015B, 0x015C).
//
// The call server passes digits and stops to the sender by synchronous
// events; the sender asks the network simulation to start and stop each
// tone (kavo_cs_dtmf_start / kavo_cs_dtmf_stop, which take no arguments:
// the sender keeps the digit and the call id) and reports back to the call
// server (events 0x42AB and 0x42AC), which turns the reports into CALL
// messages with call_dtmf_report_event / call_dtmf_report_status.
#pragma once

#include <cstddef>
#include <cstdint>

#include "call_msg.h"
#include "cm_connlayer.h"
#include "ooc.h"

struct CallServer;

// ---- Events of the DTMF sender ----
constexpr std::uint16_t CALL_DTMF_EV_ADD = 0x90A1;        // (call id, digit, CallDtmfInfo*)
constexpr std::uint16_t CALL_DTMF_EV_NEXT = 0x90A2;       // send the next digit
constexpr std::uint16_t CALL_DTMF_EV_STOP = 0x90A3;       // (0, 0, CallDtmfInfo* or null) -> 1 when it applied
constexpr std::uint16_t CALL_DTMF_EV_TONE_STOP = 0x90A4;  // (0, 0, CallDtmfInfo*)
constexpr std::uint16_t CALL_DTMF_EV_IS_IDLE = 0x90A5;    // -> 1 when idle
constexpr std::uint16_t CALL_DTMF_EV_RESET = 0x90A6;      // the last call is gone
constexpr std::uint16_t CALL_DTMF_EV_NET_STRING = 0x0352; // (0, CALL_DTMF_SEND_REQ payload, 0)
// The network's tone events (0x0353 started, 0x0354 not sent, 0x0356
// stopped) are those of cs_call_event.h; the call server passes them to the
// sender unchanged (call_dtmf_network_event). Its pause timer expires with
// the framework's 0x1A1A; 0xC014 (deactivation) resets it.
//
// The request information given with 0x90A1 and 0x90A4 hands over the
// requester's reference: when the sender keeps the request (or has
// answered it at once) it nulls `proxy`; a `proxy` left set is still the
// caller's.

// ---- Reports of the sender to the call server ----
// (DTMF event, digit, CallDtmfInfo* or null). The handler that answers a
// requester releases its reference and nulls `proxy`.
constexpr std::uint16_t CALL_DTMF_REPORT_EVENT = 0x42AB;
// (status, CallDtmfInfo*, 0)
constexpr std::uint16_t CALL_DTMF_REPORT_STATUS = 0x42AC;

// ---- Values ----
// States of the sender.
constexpr std::uint8_t DTMF_STATE_IDLE = 1;
constexpr std::uint8_t DTMF_STATE_START_ASKED = 2;  // tone start asked of the network
constexpr std::uint8_t DTMF_STATE_STOP_ASKED = 3;   // tone stop asked of the network
constexpr std::uint8_t DTMF_STATE_TONE_ON = 4;      // a single tone held until its stop request
constexpr std::uint8_t DTMF_STATE_PAUSE = 5;

// The digit ring: positions 0 to 60, a position above 60 wraps to 0.
constexpr std::size_t DTMF_BUFFER_SIZE = 61;
constexpr std::uint8_t DTMF_LAST_POSITION = 60;

// Pauses ('p'): 200 ticks for selector 1 (one second), 600 ticks else.
constexpr std::uint16_t DTMF_TICKS_PER_SECOND = 200;
constexpr std::uint16_t DTMF_PAUSE_SHORT_TICKS = 200;
constexpr std::uint16_t DTMF_PAUSE_LONG_TICKS = 600;
constexpr std::uint16_t DTMF_PAUSE_TONE = 3;  // the pause value of a tone start
constexpr std::uint8_t DTMF_PAUSE_TIMER_USER = 1;

// The DTMF events, statuses and causes of the answers, and the request
// message ids the request information names, are those of call_msg.h.

// ---- Records ----

// The request information that goes with each digit and stop: the
// requester's proxy (for a string, a tone start and a tone stop a
// reference that is released when the request's answer is sent), the
// request's transaction id, its message id (CALL_DTMF_SEND_REQ, _STOP_REQ, _TONE_START_REQ or
// _TONE_STOP_REQ) and the pause value
// (the string's pause selector; DTMF_PAUSE_TONE for a tone start).
struct CallDtmfInfo {
    void* proxy;
    std::uint8_t transaction;
    std::uint8_t message;
    std::uint16_t pause;
};

// A node of the request and stop lists: one memory block.
struct CallDtmfNode {
    CallDtmfInfo info;
    CallDtmfNode* next;
};

// The DTMF sender.
struct CallDtmfSender {
    ConnLayer base;
    std::uint8_t state;        // DTMF_STATE_*
    std::uint8_t call_id;      // the call the digits go to
    std::uint8_t read_pos;     // in the digit ring
    std::uint8_t write_pos;
    char* digits;              // DTMF_BUFFER_SIZE characters, made with the first digit; null when none
    CallDtmfNode* requests_first;
    CallDtmfNode* requests_last;
    CallDtmfNode* stops_first;
    CallDtmfNode* stops_last;
    std::uint8_t current_digit;
    std::int8_t stop_count;    // stop requests received minus tone stops asked of the network
    std::uint32_t pause_timer; // framework timer handle, 0 = none
    std::uint8_t answered;     // the first request has had its final answer
    void* call_server;         // where the reports go
};

extern const OocClass CallDtmfSender_Class;  // "Call Server dtmf class"

// The one DTMF sender object beside the call server.
CallDtmfSender* call_dtmf_sender();
// Initialises the sender (state 1, no buffer, empty lists) for the call
// server `call_server`, to which it reports; returns it. When that is a
// CallServer, replies and indications go out through its sends. The GSM
// call server calls it (or call_dtmf_attach) when it is created. Anything
// the sender still held is dropped without reports (as at a fresh start).
CallDtmfSender* call_dtmf_create(void* call_server);

// ---- What the sender uses outside itself ----
// Tests replace them; null fields (or a null port) take the network
// simulation's kavo_cs_dtmf_start / kavo_cs_dtmf_stop, the framework timers
// and the call server's sends (call_server_indicate and call_server_reply
// when the sender reports to a CallServer, else the communication
// manager's indication send and the requester's send-with-resource).
struct CallDtmfPort {
    void (*tone_start)();
    void (*tone_stop)();
    std::uint32_t (*timer_create)(std::uint8_t type, std::uint8_t user, void* client);
    int (*timer_start)(std::uint32_t handle, std::uint16_t ticks);
    int (*timer_delete)(std::uint32_t handle);
    // An indication from the call server to every subscriber of resource 0x01.
    void (*indicate)(void* server, std::uint8_t* msg);
    // A reply from the call server to a requester through its proxy, with
    // resource 0x01.
    void (*reply)(void* server, void* requester, std::uint8_t* msg);
};
void call_dtmf_port_set(const CallDtmfPort* port);

// ---- The call server's side ----

// Makes the sender the DTMF sender of the call server `server` (a
// CallServer or a class derived from it): call_dtmf_create, and the server
// stops and resets it (call_server_dtmf_set). The call server hands it the
// DTMF requests through call_dtmf_request; the GSM call server's event
// table takes the reports (0x42AB, 0x42AC: call_dtmf_report_event,
// call_dtmf_report_status) and passes the network's tone events on
// (call_dtmf_network_event). Null detaches it.
CallDtmfSender* call_dtmf_attach(CallServer* server);

// What the checks need of the active call; the call server fills it from
// its call table (null when there is no active call).
struct CallDtmfActiveCall {
    std::uint8_t call_id;
    std::uint8_t call_mode;
    std::uint8_t audio_ready;  // 1 when DTMF may be sent on the call
};

// The checks of the DTMF requests. `server` is the call server (the
// replies' sender); `requester` the requester's proxy. For the string, the
// tone start and the tone stop the call server hands over its reference of
// the requester (it does not release it after the handler): the DTMF side
// gives it back at once and keeps one of its own (CL_DUPLICATE), released
// when the request is refused or its answer sent. For the stop request the
// reference stays the call server's. `payload` and `length` are the
// received message, which stays the caller's.
void call_dtmf_send_request(void* server, void* requester, const std::uint8_t* payload, std::uint32_t length,
                            const CallDtmfActiveCall* active);
void call_dtmf_stop_request(void* server, void* requester, const std::uint8_t* payload, std::uint32_t length,
                            const CallDtmfActiveCall* active);
void call_dtmf_tone_start_request(void* server, void* requester, const std::uint8_t* payload, std::uint32_t length,
                                  const CallDtmfActiveCall* active);
void call_dtmf_tone_stop_request(void* server, void* requester, const std::uint8_t* payload, std::uint32_t length,
                                 const CallDtmfActiveCall* active);
// By message key (0x0150, 0x015A, 0x015B, 0x015C): false for any other key
// (nothing done, the requester's reference untouched).
bool call_dtmf_request(std::uint16_t key, void* server, void* requester, const std::uint8_t* payload,
                       std::uint32_t length, const CallDtmfActiveCall* active);
// True for the keys whose requester reference the DTMF side keeps (0x0150,
// 0x015B, 0x015C).
bool call_dtmf_keeps_requester(std::uint16_t key);

// The call server's handlers of the sender's reports, for its event table:
// 0x42AB (event, digit, info) sends CALL_DTMF_STATUS_IND to every
// subscriber and, for a tone start or stop, CALL_DTMF_TONE_RESP to its
// requester; 0x42AC (status, info) sends CALL_DTMF_SEND_RESP to the
// string's requester. Each releases the requester's reference it answers.
OocWord call_dtmf_report_event(void* server, std::uint16_t id, OocWord event, OocWord digit, OocWord info);
OocWord call_dtmf_report_status(void* server, std::uint16_t id, OocWord status, OocWord info, OocWord);
// For the call server's event table: 0x0353, 0x0354 and 0x0356 passed
// unchanged to the sender.
OocWord call_dtmf_network_event(void* server, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
