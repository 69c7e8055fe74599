// The WTA telephony and UI controllers: the two objects through which the
// WTAI library reaches the phone. Both are owned by the WTA message
// dispatcher and live in the UI task.
//
//  - WTA_Ui_Controller turns UI requests into WTA_UI_REQ messages (0x880A)
//    for the registered WTA UI client and the client's WTA_UI_RESP answers
//    back into completion events.
//  - WTA_Telephony_Controller looks up names in the phonebook, dials through
//    the dial application and follows the call on the call server, reads the
//    call list, releases the current call, sends and stops DTMF tones and
//    stores an entry through the phonebook save application. It runs three
//    state machines (call, tone, save).
//
// How completions reach the requester: the context of a request is a
// framework object (the library, or the dispatcher for its own note). The
// controllers send it ooc_send2(context, event, request type, value) with
// the events WTA_EV_TEL_PROGRESS, WTA_EV_TEL_DONE and WTA_EV_UI_DONE of the
// server's header. A completion that arises while the requester is still
// inside its request call (no UI client, a stop with no tones, a request
// that cannot be sent, a synchronous refusal or save answer) is posted: it
// arrives from the UI task's loop, so the requester's machine is never
// re-entered. A UI answer whose context this controller never sent is
// logged and dropped.
//
// How the dispatcher talks to them (as the server's header says): it makes
// them with ooc_new(class, null, dispatcher, server) (or the _new functions
// below) and deletes them with 0xC005; the client's registration is
// ooc_send(controller, CL_SEND_REQUEST, client, 0, WTA_KEY_UI_REGISTER_REQ),
// its removal the same with a null client and WTA_KEY_UI_UNREGISTER_REQ;
// every other message is ooc_send(controller, CL_SEND_REQUEST, sender,
// payload, key), 1 when the controller took (and freed) it.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"
#include "wta_server.h"

// The event the telephony controller takes from the dial application (the
// save application's answer is its own, msave_wrapper.h).
constexpr std::uint16_t WTA_DIAL_REFUSED = 0x6082;  // DialCommonDone (value): 1 set up, any other refused

// UI requests: the types (WTA_UI_CONFIRM ... WTA_UI_BROWSER_CLOSE) and the
// data (WtaUiData) are the server header's. A string of the data may also
// be a text id (TEXT_ID(n)), read in the current language.

// ---- Telephony requests ----
constexpr std::uint32_t WTA_TEL_MAKE_CALL = 0;     // data: WTA_CALL_BLOCK*
constexpr std::uint32_t WTA_TEL_LOOKUP_NAME = 1;   // data: WTA_CALL_BLOCK* (number only)
constexpr std::uint32_t WTA_TEL_CALL_STATUS = 2;   // data: none
constexpr std::uint32_t WTA_TEL_RELEASE_CALL = 3;  // data: none
constexpr std::uint32_t WTA_TEL_SEND_DTMF = 4;     // data: ucs2_char* tone string (changed in place)
constexpr std::uint32_t WTA_TEL_STOP_DTMF = 5;     // data: none
constexpr std::uint32_t WTA_TEL_SAVE_ENTRY = 6;    // data: WTA_SAVE_RECORD*
constexpr std::uint32_t WTA_TEL_TYPE_LAST = 6;

// The call block of a make-call or name lookup. The strings stay the
// caller's and must live until the request is done.
struct WTA_CALL_BLOCK {
    ucs2_char* name;    // null: none
    ucs2_char* number;
};

// The entry of a save request: the controller makes copies of name and
// number, so the record and its strings stay the caller's.
struct WTA_SAVE_RECORD {
    const ucs2_char* name;
    const ucs2_char* number;
    std::uint8_t urlMode;
};

// Completion values (done = WTA_EV_TEL_DONE, progress =
// WTA_EV_TEL_PROGRESS).
// make call: done (0, 4) set-up started or (0, 6) refused, then (0, call result)
constexpr std::uint32_t WTA_TEL_CALL_CONNECTED = 0;
constexpr std::uint32_t WTA_TEL_CALL_FAILED = 1;
constexpr std::uint32_t WTA_TEL_CALL_BUSY = 2;
constexpr std::uint32_t WTA_TEL_CALL_NO_NETWORK = 3;
constexpr std::uint32_t WTA_TEL_CALL_SETUP = 4;
constexpr std::uint32_t WTA_TEL_CALL_NO_ANSWER = 5;
constexpr std::uint32_t WTA_TEL_CALL_REFUSED = 6;
// name lookup: done (1, ucs2_char* name or 0): an allocated copy that passes
// to the requester (free it with os_block_dealloc).
// call status: done (2, r)
constexpr std::uint32_t WTA_TEL_STATUS_NO_CALL = 9;
constexpr std::uint32_t WTA_TEL_STATUS_ACTIVE = 10;   // state byte 5
constexpr std::uint32_t WTA_TEL_STATUS_SETUP = 11;    // state byte 1
constexpr std::uint32_t WTA_TEL_STATUS_OTHER = 12;
// tones: progress (4, 13); done (4, 0 sent | 1 failed | 14 no call)
constexpr std::uint32_t WTA_TEL_DTMF_SENT = 0;
constexpr std::uint32_t WTA_TEL_DTMF_FAILED = 1;
constexpr std::uint32_t WTA_TEL_DTMF_SENDING = 13;
constexpr std::uint32_t WTA_TEL_DTMF_NO_CALL = 14;
// stop: done (5, 15 failed | 16 stopped); also (5, 16) when nothing was sent
constexpr std::uint32_t WTA_TEL_STOP_FAILED = 15;
constexpr std::uint32_t WTA_TEL_STOP_DONE = 16;
// save: done (6, wta_tel_save_status_to_result or 0, 1, 18)
constexpr std::uint32_t WTA_TEL_SAVE_STORED = 0;
constexpr std::uint32_t WTA_TEL_SAVE_FAILED = 1;
constexpr std::uint32_t WTA_TEL_SAVE_MEMORY_FULL = 17;
constexpr std::uint32_t WTA_TEL_SAVE_NOT_STORED = 18;
constexpr std::uint32_t WTA_TEL_SAVE_TOO_LONG = 19;
constexpr std::uint32_t WTA_TEL_SAVE_BUSY = 20;

// Call result of a release cause.
std::uint32_t wta_tel_cause_to_result(std::uint8_t cause);
// Save result of the save application's status byte.
std::uint32_t wta_tel_save_status_to_result(std::uint8_t status);

// ---- The objects ----
// A completion waiting to be posted.
struct WtaPosted {
    void* context;
    std::uint16_t event;
    std::uint32_t type;
    OocWord value;
};
constexpr unsigned WTA_POSTED_MAX = 8;
constexpr unsigned WTA_UI_CONTEXTS_MAX = 4;

struct WTA_Ui_Controller {
    const OocClass* cls;
    void* client;      // the registered UI client (the dispatcher's reference), null when none
    void* server;      // the WTA manager server (sender of every request)
    void* dispatcher;
    void* contexts[WTA_UI_CONTEXTS_MAX];  // the contexts requests were sent for
    std::uint32_t timer;                  // posts completions; 0 until needed
    std::uint8_t postedCount;
    WtaPosted posted[WTA_POSTED_MAX];
};

struct WTA_Telephony_Controller {
    const OocClass* cls;
    void* dispatcher;
    void* server;
    void* client;
    void* context;        // the requester being served, null when idle
    std::uint8_t consumed;
    std::uint8_t depth;   // inside wta_tel_request: completions are posted
    std::uint32_t serial; // counts the requests
    std::uint32_t timer;
    std::uint8_t postedCount;
    WtaPosted posted[WTA_POSTED_MAX];
};

extern const OocClass WTA_Ui_Controller_Class;
extern const OocClass WTA_Telephony_Controller_Class;

// New controllers (phone memory); deleted with 0xC005. Null without memory.
WTA_Ui_Controller* WTA_Ui_Controller_new(void* dispatcher, void* server);
WTA_Telephony_Controller* WTA_Telephony_Controller_new(void* dispatcher, void* server);

void wta_ui_controller_client_set(WTA_Ui_Controller* ui, void* client);
void wta_tel_controller_client_set(WTA_Telephony_Controller* tel, void* client);

// Builds WTA_UI_REQ and sends it to the client with 0xC011 (sender: the
// server, resource 0x88). A type above 8 sends nothing. Without a client
// the request completes with result 1, posted to the UI task so that the
// requester's machine is not re-entered.
void wta_ui_request(WTA_Ui_Controller* ui, void* context, std::uint32_t type, const WtaUiData* data);
// A message from the UI client: WTA_UI_RESP is taken (1) and freed; others 0.
int wta_ui_controller_message(WTA_Ui_Controller* ui, void* sender, std::uint8_t* payload, std::uint16_t key);

// Runs the type's machine with the request; types above 6 are ignored.
void wta_tel_request(WTA_Telephony_Controller* tel, void* context, std::uint32_t type, void* data);
// A message for the telephony side: offered to the machines; 1 when one of
// them took it (and freed it), 0 when it is left to the caller.
int wta_tel_controller_message(WTA_Telephony_Controller* tel, void* sender, std::uint8_t* payload,
                               std::uint16_t key);

// Completion to the requester (see the top of this file).
void wta_tel_done(WTA_Telephony_Controller* tel, std::uint32_t type, OocWord result);
void wta_tel_progress(WTA_Telephony_Controller* tel, std::uint32_t type, OocWord value);

// ---- Test view ----
// The states of the call, tone and save machines (0 idle).
std::uint32_t wta_tel_machine_state(std::uint32_t type);
