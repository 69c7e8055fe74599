// The simulated call network: a small model of the network's view of the
// calls, driven from two sides. The function keys (run in KAVORPC_TASK)
// play the remote party; the call server (in UI_TASK) calls the
// call-server operations for its requests. Every answer is a call event
// posted to the UI task (cs_call_event.h); nothing here waits. Only one
// phone task runs at a time, so the state needs no lock.
#pragma once

#include <cstdint>

#include "cs_call_event.h"

// ---- Data of the simulation ----

// The callers of incoming calls, used in turn.
struct CsCaller {
    const char* number;
    std::uint8_t flag;
    const char* extra;
};
constexpr unsigned CS_SIM_CALLERS = 33;
extern const CsCaller cs_sim_callers[CS_SIM_CALLERS];
// The caller name of every incoming call.
constexpr const char* CS_SIM_CALLER_NAME = "MORVIK";
// The number text of a number update (function key 13).
constexpr const char* CS_SIM_UPDATE_NUMBER = "5550123";
// The cause of the network's releases and disconnects, and of release all.
constexpr std::uint8_t CS_SIM_RELEASE_CAUSE = 1;
constexpr std::uint8_t CS_SIM_RELEASE_ALL_CAUSE = 133;
constexpr std::uint8_t CS_SIM_CALL_IDS = 8;

// ---- Where the call server is ----

// The call server object, to which the simulation sends CS_CALL_ID_ALLOC_EVENT
// for a new call id; the call server sets itself when it is made and null
// when it goes. Without one no call id can be had.
void cs_sim_call_server_set(void* call_server);

// The record of a call that the call server keeps; its call id is what the
// simulation reads.
struct CsCallServerCall {
    std::uint8_t call_id;
};

// The set-up record of a call of the phone, as the GSM call server hands it
// to the network; the simulation reads its call id.
struct CsCallSetupRecord {
    char* number;                  // zero-terminated 8-bit text (memory block)
    const void* default_value;     // the normal or the emergency default
    const void* toolkit[2];        // set by the SIM toolkit's call module
    std::uint16_t network_value;   // from CALL_SB_CREATE_INFO (0 → 0xFFFF, 0x8000 → 0xFFFE)
    std::uint8_t network_byte;
    std::uint8_t call_id;
    std::uint8_t presentation;     // 0 network default, 1 shown, 2 withheld
    std::uint8_t call_type;        // network call type
    std::uint8_t line;             // 3 line 1, 4 line 2
    const std::uint8_t* bearer[2];  // length byte, then the bytes
    std::uint8_t bearer_length[2];
    std::uint8_t repeat_indicator;
};

// A call server request as cs_sim_call_connected reads it: the call id is
// the low byte of the second word.
struct CsCallRequest {
    std::uint32_t head;
    std::uint32_t call;
};

// ---- Function-key operations (KAVORPC_TASK) ----
void kavo_cs_mt_call_start();       // key 10: an incoming call (code 6)
void kavo_cs_call_connect();        // key 11: code 7 for the current call
void kavo_cs_call_alert();          // key 12: code 23 when forwarding is active, then code 2
void kavo_cs_call_number_update();  // key 13: code 3 with the fixed number text
void kavo_cs_call_disconnect();     // key 14: code 8
void kavo_cs_call_release();        // key 15: code 4, then the call is idle (0x32A)
void kavo_cs_call_clear();          // key 16: code 9 and 0x32A when the call's slot is busy
void kavo_cs_call_type_step();      // key 17: the call-type selector, which has one position (0)
void kavo_cs_notify_kind_step();    // key 18: the notification selector, one position (0)
void kavo_cs_notify_send();         // key 19: event 0x32F {call-type selector}
void kavo_cs_reject_toggle();       // key 22
void kavo_cs_alt_line_toggle();     // key 29
void kavo_cs_network_toggle();      // key 31: 0x32E when it became 1, 0x32D when 0

// ---- Call-server operations (UI_TASK) ----

// Asks the call server for a new call record; 1 with its id (1 to 8) in
// `call_id`, else 0 (`call_id` 0).
int cs_sim_call_id_alloc(std::uint8_t* call_id);
// The set-up record's call becomes the current one and its slot busy.
void kavo_cs_call_select(const CsCallSetupRecord* setup);
// That call becomes current, then kavo_cs_call_release.
void cs_sim_call_release(const std::uint8_t* call_id);
// When that call's slot is busy: code 9, then kavo_cs_call_idle.
void cs_sim_call_clear(const std::uint8_t* call_id);
// The request's call becomes current, then code 7 for it.
void cs_sim_call_connected(const CsCallRequest* request);
// The network's answer to call-server request `message` (0x22, 0x24, 0x26,
// 0x28, 0x2A or 0x2C) for call `call_id`: its success code, or code 16 with
// the reject record while the reject switch is on. false for any other
// message (nothing is posted).
bool cs_sim_request_answer(std::uint8_t message, std::uint8_t call_id);
// Code 11, then code 4 with cause 133 for every call id 1 to 8.
void kavo_cs_release_all();
// The answer to request 0x10; `value` 1, 2 or 5 from the call server.
void cs_sim_cycle_answer(std::uint8_t value);
void kavo_cs_dtmf_start();  // 0x353, or 0x354 while the reject switch is on
void kavo_cs_dtmf_stop();   // 0x356
// Frees the call's slot and posts 0x32A {call id}.
void kavo_cs_call_idle(std::uint8_t call_id);

// ---- The state, for tests and tools ----
struct CsNetworkState {
    std::uint8_t current_call;
    std::uint8_t slot_busy[CS_SIM_CALL_IDS];  // call ids 1 to 8
    std::uint8_t reject;
    std::uint8_t line;
    std::uint8_t network;
    std::uint8_t call_type_selector;
    std::uint8_t notify_selector;
    std::uint8_t answer_counter;
    std::uint32_t caller_cursor;
    std::uint8_t reject_call_id;
};
CsNetworkState cs_sim_state();
