// The call server: the KMF server of the CALL resource (0x01). It keeps the
// table of calls, answers the requests on existing calls (release, hold,
// retrieve, swap, conference, split, transfer, status, the network operation
// request), turns the simulated network's call events into CALL indications
// to every subscriber and answers each requester through its proxy. The
// network is driven by direct calls (CallServerNetwork); its answers arrive
// as UI events of the server's task. `CallServer` is the base of the GSM
// call server, which adds call set-up and answering: every handler here is
// an event of the class, so a derived class overrides it by event id and
// passes on with ooc_send_super.
#pragma once

#include <cstdint>

#include "call_msg.h"
#include "cm_connlayer.h"
#include "kavo_cs_call.h"
#include "ooc.h"

constexpr std::uint16_t CALL_SRV_OBJECT = 0x46;
constexpr std::uint8_t CALL_SRV_RESOURCE = 0x01;
constexpr std::uint8_t CALL_SRV_CALLS = 8;  // call ids 1 to 8

// The answer of the first-member query when no call is a multiparty member.
constexpr std::uint8_t CALL_SRV_NO_MEMBER = 9;

// ---- Events of the class ----
// The network event handler (0x032B, and 0x42A2 for a derived class that
// passes an event on) frees the event's record with its texts for every
// code it is given, also for codes it does not act on.
constexpr std::uint16_t CALL_SRV_EV_SLOT_IDLE = 0x032A;   // CS_CALL_IDLE_EVENT {call id}
constexpr std::uint16_t CALL_SRV_EV_NETWORK = 0x032B;     // CS_CALL_EVENT {code, call id, record}
constexpr std::uint16_t CALL_SRV_EV_AUDIO = 0x032C;       // the active call's audio path is ready
constexpr std::uint16_t CALL_SRV_EV_DELETE = 0x42A0;      // {call id}
constexpr std::uint16_t CALL_SRV_EV_ALLOC = 0x42A1;       // returns the new call id, 0 when none is free
constexpr std::uint16_t CALL_SRV_EV_NETWORK_BASE = 0x42A2;  // the base's network event handler
constexpr std::uint16_t CALL_SRV_EV_RELEASE = 0x42A6;     // {requester, CALL_RELEASE_REQ payload}
constexpr std::uint16_t CALL_SRV_EV_STATUS_IND = 0x42A8;  // {byte}
constexpr std::uint16_t CALL_SRV_EV_HOLD = 0x42AE;        // {requester, CALL_HOLD_REQ payload}
constexpr std::uint16_t CALL_SRV_EV_STATE_COPY = 0x42AF;  // {call id}
constexpr std::uint16_t CALL_SRV_EV_FIRST_MEMBER = 0x42B0;
constexpr std::uint16_t CALL_SRV_EV_DEFER = 0x42B1;       // {1 front / 0 back, CallDeferredRequest*}
constexpr std::uint16_t CALL_SRV_EV_DEFER_TAKE = 0x42B2;  // {CallDeferredRequest* out} -> 1 taken, 0 none
constexpr std::uint16_t CALL_SRV_EV_NO_CALLS = 0x42B3;
constexpr std::uint16_t CALL_SRV_EV_TID_STORE = 0x42B4;   // {message id, transaction id}
constexpr std::uint16_t CALL_SRV_EV_TID_TAKE = 0x42B5;    // {message id} -> transaction id
// Of the derived class: the refusal of a hold the server asked of itself
// {CALL_HOLD_RESP payload}, sent by the base to itself; the handler takes
// the message over (the base's own, without a derived class, frees it).
constexpr std::uint16_t CALL_SRV_EV_INTERNAL_HOLD_REFUSED = 0x42B8;

// The DTMF sender's events the base sends it: CALL_DTMF_EV_STOP (0x90A3)
// and CALL_DTMF_EV_RESET (0x90A6), call_dtmf.h.

// ---- Values ----

// Call states.
constexpr std::uint8_t CALL_STATE_NEW = 0;
constexpr std::uint8_t CALL_STATE_WAITING = 1;
constexpr std::uint8_t CALL_STATE_OUTGOING = 2;
constexpr std::uint8_t CALL_STATE_ALERTING = 3;
constexpr std::uint8_t CALL_STATE_INCOMING = 4;
constexpr std::uint8_t CALL_STATE_ACTIVE = 5;
constexpr std::uint8_t CALL_STATE_HELD = 6;
constexpr std::uint8_t CALL_STATE_RELEASING = 7;
constexpr std::uint8_t CALL_STATE_ANSWERING = 8;

// Sub-states.
constexpr std::uint8_t CALL_SUB_NONE = 0;
constexpr std::uint8_t CALL_SUB_HELD_FOR_WAITING = 5;
constexpr std::uint8_t CALL_SUB_RELEASED_AT_ONCE = 0x0C;
constexpr std::uint8_t CALL_SUB_HELD_FOR_NEW = 0x0E;
constexpr std::uint8_t CALL_SUB_GUARDED = 0x10;

// Pending operations.
constexpr std::uint8_t CALL_OP_NONE = 0;
constexpr std::uint8_t CALL_OP_RELEASE = 1;
constexpr std::uint8_t CALL_OP_DISCONNECT = 2;
constexpr std::uint8_t CALL_OP_ANSWER = 3;
constexpr std::uint8_t CALL_OP_RETRIEVE = 5;
constexpr std::uint8_t CALL_OP_SWAP = 10;
constexpr std::uint8_t CALL_OP_CONFERENCE = 12;
constexpr std::uint8_t CALL_OP_SPLIT = 14;
constexpr std::uint8_t CALL_OP_HOLD = 17;
constexpr std::uint8_t CALL_OP_TRANSFER = 18;

// Restriction flags: the base sets this one when no call id is free.
constexpr std::uint16_t CALL_RESTRICT_NO_ID = 0x0004;

// Server phases (set and read by the GSM call server).
constexpr std::uint8_t CALL_PHASE_IDLE = 1;
constexpr std::uint8_t CALL_PHASE_FDN_CHECK = 2;
constexpr std::uint8_t CALL_PHASE_EMERGENCY = 3;
constexpr std::uint8_t CALL_PHASE_HOLD_FOR_NEW = 4;
constexpr std::uint8_t CALL_PHASE_RELEASE_FOR_NEW = 5;

// The cause of a network release while the network's causes are not reported.
constexpr std::uint8_t CALL_CAUSE_HIDDEN = 0xA3;

// Timers; expiry is told apart by the handle (the release timer's user
// byte is its call id, the guard timer's 1).
constexpr std::uint16_t CALL_SRV_RELEASE_TICKS = 400;  // 2 s between slot clearings
constexpr std::uint16_t CALL_SRV_GUARD_TICKS = 1000;   // 5 s of a network release
constexpr std::uint8_t CALL_SRV_GUARD_USER = 1;

// The request message ids that keep a transaction id, in slot order; the
// twelfth slot (id 0) is not used.
constexpr std::uint8_t CALL_SRV_TID_SLOTS = 12;
extern const std::uint8_t call_srv_tid_ids[CALL_SRV_TID_SLOTS];

// ---- Records ----

// A call record, one memory block per call. It starts with the network's
// view of the call (the call id), so the record itself can be handed to the
// network simulation's call select.
struct CallServerCall : CsCallServerCall {
    std::uint8_t sequence;
    std::uint8_t state;
    std::uint8_t previous_state;
    std::uint8_t sub_state;
    std::uint8_t call_mode;
    std::uint8_t number_length;  // characters
    std::uint8_t name_length;    // characters
    ucs2_char* number;           // UCS-2, host order, zero-terminated; owned (memory block)
    ucs2_char* name;             // likewise
    std::uint8_t multiparty;
    std::uint8_t caller_number_attribute;
    std::uint8_t reserved;
    std::uint8_t pending;
    std::uint8_t call_attribute;
    std::uint8_t from_network;
    std::uint8_t active_flag;
    std::uint8_t audio_ready;
    std::uint8_t name_attribute;
    std::uint8_t reported;
    std::uint8_t release_retries;
    std::uint16_t release_timer;  // framework timer handle, 0 = not running
    std::uint8_t diagnostic;
};

// A deferred request as it is queued and taken: the requester's proxy (a
// reference the queue's user took), the request message (payload) and its
// message key.
struct CallDeferredRequest {
    void* requester;
    std::uint8_t* request;
    OocWord key;
};
// A node of the deferred-request queue (a memory block).
struct CallDeferredNode {
    void* requester;
    std::uint8_t* request;
    OocWord key;
    CallDeferredNode* next;
};

struct CallServer {
    ConnLayer cl;
    std::uint8_t active_call;                       // 0 = none
    CallServerCall* calls[CALL_SRV_CALLS + 1];      // by call id; index 0 unused
    CallDeferredNode* deferred;
    std::uint8_t* saved_diagnostic;                 // count byte, then the bytes (memory block) or null
    std::uint16_t restriction;
    std::uint8_t waiting_call;
    std::uint8_t held_call;
    std::uint8_t network_code[3];                   // GSM 04.08 PLMN coding; FF FF FF until reported
    std::uint8_t transactions[CALL_SRV_TID_SLOTS];
    std::uint16_t guard_timer;                      // 0 = not running
    std::uint8_t guard_cause;
    std::uint8_t network_cause_flag;
    std::uint8_t forced_release;
    std::uint8_t internal_dispatch;
    std::uint8_t phase;
};

extern const OocClass CallServer_Class;

// ---- The network ----

// The network operations the server calls, each with the call id. By
// default those of the network simulation; tests put their own.
struct CallServerNetwork {
    void (*release)(const std::uint8_t* call_id);  // the network releases the call (code 4)
    void (*clear)(const std::uint8_t* call_id);    // release complete of the call's slot (code 9)
    // The answer to request `message` (0x22 hold, 0x24 retrieve, 0x26 swap,
    // 0x28 conference, 0x2A split, 0x2C transfer) for the call.
    bool (*request)(std::uint8_t message, std::uint8_t call_id);
    void (*operation)(std::uint8_t value);                  // CALL_OPERATION_REQ
    void (*select)(const CsCallSetupRecord* setup);           // set-up of a call of the phone
    void (*connected)(const CsCallRequest* request);        // answer of a call of the network
};
const CallServerNetwork& call_server_network();
// Null puts the simulation's operations back.
void call_server_network_set(const CallServerNetwork* network);

// What the server sends and the timers it runs, by default through the
// communication manager and the framework timers; tests put their own.
// Every send takes the message over.
struct CallServerPort {
    void (*indicate)(CallServer* server, std::uint8_t* msg);                   // to every subscriber
    void (*reply)(CallServer* server, void* requester, std::uint8_t* msg);     // with resource 0x01
    std::uint32_t (*timer_create)(CallServer* server, std::uint8_t user);      // one-shot; 0 on failure
    void (*timer_start)(std::uint32_t handle, std::uint16_t ticks);
    void (*timer_delete)(std::uint32_t handle);
};
const CallServerPort& call_server_port();
// Null puts the framework's back.
void call_server_port_set(const CallServerPort* port);

// ---- The DTMF sender ----

// The DTMF sender object that the server stops (0x90A3) and resets
// (0x90A6): by default the one of call_dtmf.h once it is made; tests set
// their own (null: the default again).
void call_server_dtmf_set(void* dtmf_sender);
void* call_server_dtmf();
// The DTMF requests (keys 0x0150, 0x015A, 0x015B, 0x015C) go to
// call_dtmf_request with the active call. A handler set here takes them
// instead, with the message and the requester's reference (null: the
// default again).
using CallServerDtmfHandler = void (*)(CallServer* server, void* requester, std::uint8_t* payload,
                                       std::uint16_t key);
void call_server_dtmf_handler_set(CallServerDtmfHandler handler);

// ---- Creation ----

// Fills `server` as a server of class `cls` (null: CallServer) with no
// calls, phase 1, network code FF FF FF and everything else 0, without
// registering it; the next call id allocated is 1.
void call_server_init(CallServer* server, const OocClass* cls);
// call_server_init, then registers it in the running task under `object`
// with resource 0x01, sets the base's subscriptions (the network's events
// 0x032A, 0x032B, 0x032C and the network server's status 0x0A02; a derived
// class may set its own afterwards), marks it ready and makes it the
// network simulation's call server. false when it could not register.
bool call_server_create(CallServer* server, const OocClass* cls, std::uint16_t object);
// Unregisters it and frees its calls, deferred requests and diagnostic.
void call_server_destroy(CallServer* server);
// The base's subscription lists, for a derived class that adds its own.
extern const std::uint16_t call_srv_ui_events[];      // 0x032B, 0x032C, 0x032A, 0
extern const std::uint16_t call_srv_indications[];    // 0xFFFF, 0x0A02, 0

// ---- Sending ----

// To every subscriber of the CALL resource (traced); takes the message.
void call_server_indicate(CallServer* server, std::uint8_t* msg);
// To the requester through its proxy with resource 0x01 (traced); takes the
// message. Without a requester the message is freed.
void call_server_reply(CallServer* server, void* requester, std::uint8_t* msg);
// CALL_TERMINATED_RESP {transaction, 4, call id, cause type, cause, 0, 0}
// to the requester (a refusal of a set-up: no diagnostic, no sub-block).
void call_server_refuse(CallServer* server, void* requester, std::uint8_t transaction, std::uint8_t call_id,
                        std::uint8_t cause);
// CALL_SERVER_STATUS_IND with the byte (event 0x42A8).
void call_server_status_ind(CallServer* server, std::uint8_t value);

// ---- The call table ----

// The call of an id, or of a pseudo id: 0x7C the active call, 0x7E the first
// multiparty member, 0x7F the first call in id order; null when none.
CallServerCall* call_server_call(CallServer* server, std::uint8_t call_id);
// Call id allocation (event 0x42A1): a new record in state 0, under OS
// semaphore 36; 0 when all 8 ids are in use (restriction bit 0x04 set).
std::uint8_t call_server_call_alloc(CallServer* server);
// Deletes the record (event 0x42A0) under OS semaphore 36; with the last
// call gone the DTMF sender is reset and CALL_SERVER_STATUS_IND 0 sent.
void call_server_call_delete(CallServer* server, std::uint8_t call_id);
// Copies the text into the call's number or name (replacing the old one).
void call_server_call_number_set(CallServerCall* call, const ucs2_char* text, std::uint8_t length);
void call_server_call_name_set(CallServerCall* call, const ucs2_char* text, std::uint8_t length);
// The number of calls, and 1 when there is none (event 0x42B3).
unsigned call_server_call_count(const CallServer* server);
// Id of the first multiparty member, 9 when none (event 0x42B0).
std::uint8_t call_server_first_member(const CallServer* server);
// Event 0x42AF: copies the call's state to the other multiparty members and
// repairs the active and held ids.
void call_server_state_copy(CallServer* server, std::uint8_t call_id);

// ---- Transactions and deferred requests ----
void call_server_tid_store(CallServer* server, std::uint8_t message_id, std::uint8_t transaction);
std::uint8_t call_server_tid_take(CallServer* server, std::uint8_t message_id);
// At the front (true) or the back. false without memory.
bool call_server_defer(CallServer* server, bool front, const CallDeferredRequest& request);
// The first one, unlinked; false when the queue is empty.
bool call_server_defer_take(CallServer* server, CallDeferredRequest* out);

// ---- Requests (the message-in handlers; the message stays the caller's) ----

// CALL_RELEASE_REQ (event 0x42A6).
void call_server_release_request(CallServer* server, void* requester, const std::uint8_t* payload);
// CALL_HOLD_REQ (event 0x42AE).
void call_server_hold_request(CallServer* server, void* requester, const std::uint8_t* payload);
// Terminates a call: CALL_TERMINATED_RESP as an indication (the network's
// cause, or 0x64/0xA3 while the network's causes are not reported).
void call_server_terminate(CallServer* server, std::uint8_t call_id, std::uint8_t cause);

// The payload length a received message really has (the KMF header's).
std::uint32_t call_server_payload_length(const std::uint8_t* payload);
