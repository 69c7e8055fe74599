// The GSM call server: the call server of resource 0x01 with call set-up,
// answering, alerting and connection reports, the decision whether a call
// may be made at all (the SIM's state, the security lock, fixed dialling,
// network service, the repeat-call list and emergency numbers, see
// call_repeat.h) and the phonebook's names of the numbers involved. It
// derives from CallServer: every handler is an event of the class, so the
// SIM toolkit's call module derives from it in turn.
//
// Other servers it talks to: the SIM server (resource 9: fixed-dialling
// state, emergency call codes, CPHS information and customer service
// profile, and its status indication 0xEF), the security server (resource
// 8), the terminal state server (resource 7), the phonebook (resource 3:
// names and the fixed-dialling check) and the network server's status
// 0x0A02.
#pragma once

#include <cstdint>

#include "call_repeat.h"
#include "call_server.h"
#include "ucs2.h"

// ---- Events of the class ----
constexpr std::uint16_t GSM_CALL_EV_SETUP = 0x42B7;            // {GsmCallSetupRecord*}: start the call in the network
constexpr std::uint16_t GSM_CALL_EV_REPEAT_CONNECTED = 0x42A3;  // {call id}
constexpr std::uint16_t GSM_CALL_EV_REPEAT_CLEAR = 0x42A4;
constexpr std::uint16_t GSM_CALL_EV_REPEAT_FAILURE = 0x42A5;    // {call id, cause}
constexpr std::uint16_t GSM_CALL_EV_DTMF_REPORT1 = 0x42AB;      // reports of the DTMF sender
constexpr std::uint16_t GSM_CALL_EV_DTMF_REPORT2 = 0x42AC;

// ---- Restriction flags (CallServer::restriction); a call may be set up
// only while the word is 0 ----
constexpr std::uint16_t GSM_CALL_RESTRICT_NO_CALL_TYPE = 0x0001;  // cause 0x6B
constexpr std::uint16_t GSM_CALL_RESTRICT_REPEAT_BARRED = CALL_RESTRICT_REPEAT_BARRED;  // 0x72
constexpr std::uint16_t GSM_CALL_RESTRICT_NO_ID = 0x0004;         // 0x80
constexpr std::uint16_t GSM_CALL_RESTRICT_SIM_8 = 0x0008;         // 0xA9
constexpr std::uint16_t GSM_CALL_RESTRICT_LOCKED = 0x0010;        // 0x8F
constexpr std::uint16_t GSM_CALL_RESTRICT_SIM_2 = 0x0020;         // 0x8D
constexpr std::uint16_t GSM_CALL_RESTRICT_SIM_4 = 0x0040;         // 0x8A
constexpr std::uint16_t GSM_CALL_RESTRICT_SIM_5 = 0x0080;         // 0xA8
constexpr std::uint16_t GSM_CALL_RESTRICT_SIM_6 = 0x0100;         // 0x6F
constexpr std::uint16_t GSM_CALL_RESTRICT_PAUSE_FIRST = 0x0200;   // 0x99
constexpr std::uint16_t GSM_CALL_RESTRICT_REPEAT_WAIT = CALL_RESTRICT_REPEAT_WAIT;  // 0x71
constexpr std::uint16_t GSM_CALL_RESTRICT_FDN_UNKNOWN = 0x0800;   // 0x6F
// The bits every refusal clears.
constexpr std::uint16_t GSM_CALL_RESTRICT_PER_CALL = 0x0001 | 0x0002 | 0x0004 | 0x0200 | 0x0400;
// The bits the SIM's statuses set (cleared by status 0x0B).
constexpr std::uint16_t GSM_CALL_RESTRICT_SIM = 0x0008 | 0x0020 | 0x0040 | 0x0080 | 0x0100;

// Causes of the set-up refusals (CALL_TERMINATED_RESP, cause type 0x64).
constexpr std::uint8_t GSM_CALL_CAUSE_BAD_NUMBER = 0x99;
constexpr std::uint8_t GSM_CALL_CAUSE_MODE_NEEDS_NO_CALL = 0x8B;
constexpr std::uint8_t GSM_CALL_CAUSE_NO_SERVICE = 0xAD;
constexpr std::uint8_t GSM_CALL_CAUSE_TERMINAL_STATE = 0x82;
constexpr std::uint8_t GSM_CALL_CAUSE_FDN = 0xA0;
constexpr std::uint8_t GSM_CALL_CAUSE_NO_SECOND_CALL = 0x68;
constexpr std::uint8_t GSM_CALL_CAUSE_EMERGENCY_MODE = 0xAC;
constexpr std::uint8_t GSM_CALL_CAUSE_NOTHING_RELEASING = 0xAB;
constexpr std::uint8_t GSM_CALL_CAUSE_HOLD_FAILED = 0x98;
constexpr std::uint8_t GSM_CALL_CAUSE_EMERGENCY_RELEASE = 0x86;

// The terminal states of resource 7.
constexpr std::uint8_t GSM_CALL_TERMINAL_REFUSES = 0x19;
constexpr std::uint8_t GSM_CALL_TERMINAL_OK = 0x1A;

// Transaction ids of the phonebook requests.
constexpr std::uint8_t GSM_CALL_PB_FDN_CHECK = 1;
constexpr std::uint8_t GSM_CALL_PB_CALLER_NAME = 2;
constexpr std::uint8_t GSM_CALL_PB_CONNECTED_NAME = 3;

// Resources of the servers it asks.
constexpr std::uint8_t GSM_CALL_PHONEBOOK_RESOURCE = 3;
constexpr std::uint8_t GSM_CALL_TERMINAL_RESOURCE = 7;
constexpr std::uint8_t GSM_CALL_SECURITY_RESOURCE = 8;
constexpr std::uint8_t GSM_CALL_SIM_RESOURCE = 9;
constexpr std::uint8_t GSM_CALL_NETWORK_RESOURCE = 0x0A;

// ---- The MO set-up record handed to the network (event 0x42B7) ----
using GsmCallSetupRecord = CsCallSetupRecord;

// The network call type of a CALL_CREATE_REQ call mode; 0 when the mode has
// none (restriction bit 0x0001).
std::uint8_t gsm_call_type_of_mode(std::uint8_t call_mode);
// The set-up record's presentation of CALL_SB_CREATE_INFO's identity
// presentation: 1 or 3 → 2, 2 or 4 → 1, else 0.
std::uint8_t gsm_call_presentation(std::uint8_t identity_presentation);
// Splits a dialled string: the length of the number (up to the first p or
// w, or a + after the first character); the rest is the dialled extension.
std::uint32_t gsm_call_number_split(const ucs2_char* dialled, std::uint32_t length);
// The refusal cause of the first restriction bit in the order that decides,
// 0 for a word of 0.
std::uint8_t gsm_call_restriction_cause(std::uint16_t restriction);

// ---- The object ----

struct GSMCallServer {
    CallServer base;
    CallRepeatList repeat;          // repeat-list state, timers and entries
    ucs2_char* extension;           // the dialled extension (memory block) or null
    CallSimEmergencyCodes sim_codes;  // the SIM's emergency call codes
    std::uint8_t fixed_dialling;    // 1 while the SIM's fixed dialling is on
    std::uint8_t terminal_state;    // 0x1A; 0x19 refuses calls
    std::uint8_t display[2];        // calling-number display of line 1 and 2
    std::uint8_t network_service;   // 0 when the network reports no service
    // Kept besides: whether the security code was given since start, and
    // whether the SIM's emergency codes were asked for since start.
    std::uint8_t code_given;
    std::uint8_t codes_asked;
};

extern const OocClass GSMCallServer_Class;

// The creation function: fills the static call server object as a
// `GSMCallServer`, registers it under `object` with resource 0x01, sets its
// subscriptions, clears the repeat-call list, creates the DTMF sender and
// asks the security server and resource 7 for their states. Null when it
// could not register.
GSMCallServer* gsm_call_server_create(std::uint16_t object);
// The same on an object of a derived class (`cls` derives from
// GSMCallServer_Class) in the caller's memory.
bool gsm_call_server_init(GSMCallServer* server, const OocClass* cls, std::uint16_t object);
// Tests and fuzzing: the object filled as creation fills it but neither
// registered nor subscribed (outside any task; no DTMF sender), and its end
// (every call, request and entry freed).
void gsm_call_server_setup(GSMCallServer* server, const OocClass* cls = nullptr);
void gsm_call_server_teardown(GSMCallServer* server);
// What the server sends to the other servers (by default the communication
// manager's send to a resource; null puts it back). It takes the message.
void gsm_call_server_send_set(int (*send)(std::uint8_t resource, void* sender, std::uint8_t* msg));
// The GSM call server's subscription lists (UI events, then indication
// keys), for a derived class that adds its own.
extern const std::uint16_t gsm_call_srv_ui_events[];
extern const std::uint16_t gsm_call_srv_indications[];
// The static object (tests); null before creation.
GSMCallServer* gsm_call_server();
// The repeat list's timers (tests step them); null puts the framework's back.
// Takes effect at the next creation.
void gsm_call_server_repeat_timers_set(const CallRepeatTimerOps* timers);
