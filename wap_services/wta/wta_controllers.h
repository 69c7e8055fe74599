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
// controllers send it, synchronously,
//     ooc_send2(context, WTA_CTRL_EV_TEL_PROGRESS, type, value)   0xC009
//     ooc_send2(context, WTA_CTRL_EV_TEL_DONE, type, result)      0xC00A
//     ooc_send2(context, WTA_CTRL_EV_UI_DONE, type, result)       0xC00B
// (the same ids as WTA_EV_TEL_PROGRESS, WTA_EV_TEL_DONE, WTA_EV_UI_DONE of
// the server's header). The library offers them to its running machine; the
// dispatcher takes WTA_CTRL_EV_UI_DONE as the end of its invalid-request
// note. A UI answer whose context is neither the dispatcher nor a context
// this controller sent is logged and dropped.
//
// How the dispatcher talks to them: it creates both with
// WTA_*_Controller_new(dispatcher, server) and deletes them with 0xC005; it
// tells both about the UI client with wta_*_controller_client_set (or sends
// 0xC007 with the key 0x8801 and the client as sender, 0x8802 for none: the
// payload of those two is the dispatcher's and is not touched); every other
// message goes to wta_*_controller_message (or 0xC007: sender, payload,
// key), which returns 1 when it took (and so owns) the message.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

// ---- Events ----
constexpr std::uint16_t WTA_CTRL_MESSAGE = 0xC007;   // (sender, payload, key) -> 1 taken
constexpr std::uint16_t WTA_CTRL_EV_TEL_PROGRESS = 0xC009;
constexpr std::uint16_t WTA_CTRL_EV_TEL_DONE = 0xC00A;
constexpr std::uint16_t WTA_CTRL_EV_UI_DONE = 0xC00B;
constexpr std::uint16_t WTA_CTRL_KEY_CLIENT_SET = 0x8801;    // the client registered
constexpr std::uint16_t WTA_CTRL_KEY_CLIENT_CLEAR = 0x8802;  // no client any more
constexpr std::uint16_t WTA_DIAL_REFUSED = 0x6082;      // (reason) from the dial application
constexpr std::uint16_t WTA_SAVE_ANSWER = 0x8561;       // (outcome, result record) from the save application

// ---- UI requests ----
// Types of WTA_UI_REQ (the layouts are the server header's).
constexpr std::uint32_t WTA_UI_TYPE_CONFIRM = 0;
constexpr std::uint32_t WTA_UI_TYPE_PANEL_OPEN = 1;
constexpr std::uint32_t WTA_UI_TYPE_PANEL_CLOSE = 2;
constexpr std::uint32_t WTA_UI_TYPE_NOTE = 3;
constexpr std::uint32_t WTA_UI_TYPE_BROWSER_TO_BACKGROUND = 4;
constexpr std::uint32_t WTA_UI_TYPE_BROWSER_TO_FOREGROUND = 5;
constexpr std::uint32_t WTA_UI_TYPE_BLANK_SHOW = 6;
constexpr std::uint32_t WTA_UI_TYPE_BLANK_HIDE = 7;
constexpr std::uint32_t WTA_UI_TYPE_BROWSER_CLOSE = 8;
constexpr std::uint32_t WTA_UI_TYPE_LAST = 8;

// The data of a UI request. Each text is a UCS-2 string or a text id
// (TEXT_ID(n)); it is read (and a text id resolved in the current language)
// while wta_ui_request runs, so the caller may free it afterwards.
// Type 0: texts 0-2 (question, first and second soft key); type 1: texts 0-1
// and `value`; type 3: text 0 and the note flag in `value`; type 8: `value`.
// The other types need no data (null is fine).
struct WTA_UI_DATA {
    const ucs2_char* texts[3];
    std::uint32_t value;
};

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

// Completion values (done = WTA_CTRL_EV_TEL_DONE, progress =
// WTA_CTRL_EV_TEL_PROGRESS).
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
struct WTA_Ui_Controller {
    const OocClass* cls;
    void* client;      // the registered UI client (the dispatcher's reference), null when none
    void* server;      // the WTA manager server (sender of every request)
    void* dispatcher;
    void* lastContext; // the context of the last UI request sent (answers are checked against it)
};

struct WTA_Telephony_Controller {
    const OocClass* cls;
    void* dispatcher;
    void* server;
    void* client;
    void* context;        // the requester being served, null when idle
    std::uint8_t consumed;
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
void wta_ui_request(WTA_Ui_Controller* ui, void* context, std::uint32_t type, const WTA_UI_DATA* data);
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
