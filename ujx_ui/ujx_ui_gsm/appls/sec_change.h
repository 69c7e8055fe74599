// sec_changeApplication (object 0xC5 of the UI task): changes the security
// code, the PIN (or the universal PIN, when that is the code in use) and
// the PIN2 from the security settings menu. The menu server reports the
// selection of its items (90 the PIN, 91 the PIN2, any other the security
// code); the application asks for the old code, the new code and its
// confirmation on the code entry panel and has the security server
// (resource 8) change the code. A PIN change first reads the code's state
// (the PIN request off: nothing to change); the old security code is
// verified on its own first; a blocked PIN2 turns the flow into the PUK2
// entry, which ends in the PUK2's verification with the new PIN2.
//
// It also keeps the label of item 90 in line with the code in use, read at
// start-up and followed through the security server's events.
#pragma once

#include <cstdint>

#include "note_panels.h"
#include "panel_app.h"
#include "sec_msg.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint16_t SEC_CHANGE_OBJECT = 0xC5;

// Menu items.
constexpr std::uint16_t SEC_CHANGE_ITEM_PIN = 90;
constexpr std::uint16_t SEC_CHANGE_ITEM_PIN2 = 91;
constexpr std::uint16_t SEC_CHANGE_ITEM_SECURITY = 89;
// The slot of item 90's label.
constexpr std::uint8_t SEC_CHANGE_LABEL_SLOT = 3;

// Its own events.
constexpr std::uint16_t SEC_CHANGE_EVENT = 0x8464;       // (sec_event_ind*)
constexpr std::uint16_t SEC_CHANGE_MENU_FOCUS = 0x8462;  // (item, message)
constexpr std::uint16_t SEC_CHANGE_MENU_LEFT = 0x8463;   // (item, message)
// The note service's notification: the note has ended.
constexpr std::uint16_t SEC_CHANGE_NOTE_ENDED = 0x41;

// SEC_STATE_REQ's query kind and SEC_CODE_STATE_REQ's operations.
constexpr std::uint8_t SEC_CHANGE_OP_READ = 4;
constexpr std::uint8_t SEC_CHANGE_OP_IN_USE = 40;
// The SIM state byte of SEC_STATE_INFO_RESP: the PIN or the universal PIN
// may be the code in use.
constexpr std::uint8_t SEC_CHANGE_SIM_PIN = 20;
constexpr std::uint8_t SEC_CHANGE_SIM_EITHER = 21;
// Answers of operation 40.
constexpr std::uint8_t SEC_CHANGE_IN_USE_PIN = 41;
constexpr std::uint8_t SEC_CHANGE_IN_USE_UPIN = 42;
// The event status that names a new code in use.
constexpr std::uint8_t SEC_CHANGE_STATUS_IN_USE = 32;

// Causes it tells apart besides sec_msg.h's.
constexpr std::uint8_t SEC_CHANGE_CAUSE_PUK2_NEEDED = 5;
constexpr std::uint8_t SEC_CHANGE_CAUSE_NETWORK = 21;
constexpr std::uint8_t SEC_CHANGE_CAUSE_CANCELLED = 22;

// Texts.
constexpr std::uint16_t SEC_CHANGE_TXT_OLD_SECURITY = 2495;
constexpr std::uint16_t SEC_CHANGE_TXT_NEW_SECURITY = 2498;
constexpr std::uint16_t SEC_CHANGE_TXT_CONFIRM_SECURITY = 2499;
constexpr std::uint16_t SEC_CHANGE_TXT_OLD_PIN = 2331;
constexpr std::uint16_t SEC_CHANGE_TXT_OLD_PIN2 = 2332;
constexpr std::uint16_t SEC_CHANGE_TXT_NEW_PIN = 2285;
constexpr std::uint16_t SEC_CHANGE_TXT_CONFIRM_PIN = 2958;
constexpr std::uint16_t SEC_CHANGE_TXT_NEW_PIN2 = 2286;
constexpr std::uint16_t SEC_CHANGE_TXT_CONFIRM_PIN2 = 2959;
constexpr std::uint16_t SEC_CHANGE_TXT_PUK2 = 2391;
constexpr std::uint16_t SEC_CHANGE_TXT_SECURITY_CHANGED = 2496;
constexpr std::uint16_t SEC_CHANGE_TXT_PIN_CHANGED = 2393;
constexpr std::uint16_t SEC_CHANGE_TXT_PIN2_CHANGED = 2389;
constexpr std::uint16_t SEC_CHANGE_TXT_ACCEPTED = 1780;
constexpr std::uint16_t SEC_CHANGE_TXT_WRONG = 1781;
constexpr std::uint16_t SEC_CHANGE_TXT_MISMATCH = 1782;
constexpr std::uint16_t SEC_CHANGE_TXT_PIN_BLOCKED = 1698;
constexpr std::uint16_t SEC_CHANGE_TXT_PIN2_BLOCKED = 2387;
constexpr std::uint16_t SEC_CHANGE_TXT_REQUEST_OFF = 2395;
constexpr std::uint16_t SEC_CHANGE_TXT_PIN_LABEL = 2392;
// The universal PIN's prompts (the security code query's text of them).
constexpr std::uint16_t SEC_CHANGE_TXT_UPIN = 3224;
// The label of item 90 and the request-off note while the universal PIN is
// the code in use.
extern const ucs2_char SEC_CHANGE_MISSING_TEXT[];

// Units of a code buffer.
constexpr unsigned SEC_CHANGE_BUFFER = 12;

// States.
enum : std::uint8_t {
    SEC_CHANGE_CONSTRUCTED = 0,
    SEC_CHANGE_STARTUP_CHECK = 1,
    SEC_CHANGE_CHANGING = 2,
    SEC_CHANGE_DONE_NOTE = 3,
    SEC_CHANGE_FAIL_NOTE = 4,
    SEC_CHANGE_NEW_SECURITY_ENTRY = 5,
    SEC_CHANGE_NEW_SECURITY_CONFIRM = 6,
    SEC_CHANGE_NEW_CODE_ENTRY = 7,
    SEC_CHANGE_PUK2_ENTRY = 8,
    SEC_CHANGE_OLD_CODE_ENTRY = 9,
    SEC_CHANGE_NEW_CODE_CONFIRM = 10,
    SEC_CHANGE_VERIFYING = 11,
    SEC_CHANGE_WARNING_NOTE = 12,
    SEC_CHANGE_STATE_QUERY = 13,
    SEC_CHANGE_IDLE = 15,
    SEC_CHANGE_IN_USE_CHECK = 16,
    SEC_CHANGE_IN_USE_WAIT = 17,
    SEC_CHANGE_OLD_SECURITY_ENTRY = 18,
};

struct sec_changeApplication {
    PanelApp app;
    SM_StateStackN<4> stack;
    void* pending_descriptor;
    OocWord pending_argument;
    sec_state_req* state_request;
    sec_code_pair_req* change_request;
    text_param* note_text;
    sec_code_pair_req* verify_request;
    sec_code_state_req* code_state_request;
    sec_code_state_req* startup_request;
    sec_state_info_resp state_answer;
    ucs2_char* new_code;
    ucs2_char* old_code;      // or the PUK2
    ucs2_char* entered;       // the text of the last entry
    ucs2_char* confirmation;
    sec_resp change_error;
    const ucs2_char* prompt;  // of the code panel: a text id's text or a string
    sec_resp verify_error;
    sec_resp code_state_error;
    sec_resp code_state_answer;
    std::uint16_t menu_item;
    sec_event_ind last_event;
    std::uint8_t code_in_use;  // SEC_CODE_PIN or SEC_CODE_UPIN; 0 until known
    std::uint8_t code_type;
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_owner;
    std::uint8_t menu_owner;   // SEC_CHANGE_IDLE once selections are taken
};

extern const OocClass sec_changeApplication_Class;

// The start-table entry's create function: the instance lives in static
// memory; a second call while it is registered does nothing.
void sec_changeApplication_create(std::uint16_t object);
// The instance once created, else null (tests).
sec_changeApplication* sec_changeApplication_get();
// Unregisters the instance and frees what it holds (tests).
void sec_changeApplication_destroy();
