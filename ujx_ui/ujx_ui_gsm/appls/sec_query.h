// sec_queryApplication (object 0xC6 of the UI task): the one application
// that asks the user for a security code on behalf of the security server
// (resource 8). At start it asks the server for the security state and
// opens the mandatory code entry when a PIN, PUK, universal PIN or its
// unblocking code is needed; on every SEC_EVENT_IND "code required" it
// opens the code entry (QUERY_CODE_PANEL) for the announced code type,
// verifies what was typed with SEC_CODE_VERIFY_REQ, leads the user through
// the unblocking of a blocked PIN, PIN2 or universal PIN, or cancels a
// query an application asked for. It shows the card state on the idle
// screen as a soft indication. The send key at the mandatory entry and in
// the unblocking flow dials what was typed through Dial GSM Common, which
// decides whether it may be called; the entry comes back when the call has
// ended.
#pragma once

#include <cstdint>

#include "panel_app.h"
#include "query_code_panel.h"
#include "sec_msg.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint16_t SEC_QUERY_OBJECT = 0xC6;

// Events the application sends itself.
constexpr std::uint16_t SEC_QUERY_CALL_RELEASED = 0x8464;  // call indication 0x0109
constexpr std::uint16_t SEC_QUERY_CALL_ENDED = 0x8465;     // call indication 0x0104
constexpr std::uint16_t SEC_QUERY_EVENT = 0x8467;          // a copy of SEC_EVENT_IND

// States.
enum : std::uint8_t {
    SEC_QUERY_CONSTRUCTED = 0,
    SEC_QUERY_CANCELLING = 1,
    SEC_QUERY_STATE_CHECK = 2,
    SEC_QUERY_IN_CALL = 3,
    SEC_QUERY_DIAL_CHECK = 4,
    SEC_QUERY_NEW_PIN2_ENTRY = 5,
    SEC_QUERY_IDLE = 6,
    SEC_QUERY_VERIFYING = 7,
    SEC_QUERY_PUK2_ENTRY = 8,
    SEC_QUERY_NEW_PIN2_CONFIRM = 9,
    SEC_QUERY_REQUESTED_ENTRY = 10,
    SEC_QUERY_REQUESTED_SECURITY_ENTRY = 11,
    SEC_QUERY_BLOCKED_NOTE = 12,  // a blocked code's note; its unblocking entry opens at its end
    SEC_QUERY_UNBLOCK_ENTRY = 13,
    SEC_QUERY_CODE_ENTRY = 14,
    SEC_QUERY_STARTUP_CHECK = 15,
    SEC_QUERY_INDICATION_DELAY = 16,
    SEC_QUERY_NEW_CODE_ENTRY = 17,
    SEC_QUERY_NEW_CODE_CONFIRM = 18,
    SEC_QUERY_FAIL_NOTE_LAST = 19,
    SEC_QUERY_FAIL_NOTE = 20,
    SEC_QUERY_FAIL_NOTE_PIN2 = 21,
    SEC_QUERY_FAIL_NOTE_PIN = 22,
    SEC_QUERY_FAIL_NOTE_END = 23,
};

// Texts.
constexpr std::uint16_t SEC_QUERY_TXT_SECURITY = 2495;
constexpr std::uint16_t SEC_QUERY_TXT_PIN = 2385;
constexpr std::uint16_t SEC_QUERY_TXT_PIN2 = 2386;
constexpr std::uint16_t SEC_QUERY_TXT_PUK = 2943;
constexpr std::uint16_t SEC_QUERY_TXT_PUK2 = 2391;
constexpr std::uint16_t SEC_QUERY_TXT_NEW_PIN = 2285;
constexpr std::uint16_t SEC_QUERY_TXT_CONFIRM_PIN = 2958;
constexpr std::uint16_t SEC_QUERY_TXT_NEW_PIN2 = 2286;
constexpr std::uint16_t SEC_QUERY_TXT_CONFIRM_PIN2 = 2959;
constexpr std::uint16_t SEC_QUERY_TXT_ACCEPTED = 1780;
constexpr std::uint16_t SEC_QUERY_TXT_CODE_ERROR = 1781;
constexpr std::uint16_t SEC_QUERY_TXT_MISMATCH = 1782;
constexpr std::uint16_t SEC_QUERY_TXT_PIN_BLOCKED = 1698;
constexpr std::uint16_t SEC_QUERY_TXT_PIN2_BLOCKED = 2387;
constexpr std::uint16_t SEC_QUERY_TXT_PUK2_BLOCKED = 2390;
constexpr std::uint16_t SEC_QUERY_TXT_NETWORK = 2282;
constexpr std::uint16_t SEC_QUERY_TXT_CARD_27 = 2521;
constexpr std::uint16_t SEC_QUERY_TXT_CARD_30 = 2522;
constexpr std::uint16_t SEC_QUERY_TXT_CARD_31 = 1009;
constexpr std::uint16_t SEC_QUERY_TXT_CARD_26 = 2533;
constexpr std::uint16_t SEC_QUERY_TXT_CARD_22 = 2534;
// The prompts of the universal PIN and its unblocking code (texts of the
// language pack's own range, coresw/libraries/text_ids.h).
constexpr std::uint16_t SEC_QUERY_TXT_UPIN = 3224;
constexpr std::uint16_t SEC_QUERY_TXT_UPUK = 3225;

// The soft indication definitions of the card states (their first items).
constexpr std::uint16_t SEC_QUERY_SOFTIND_DISCONNECTED = 0xA2;  // card state 22
constexpr std::uint16_t SEC_QUERY_SOFTIND_REJECTED = 0xA4;      // card states 30, 31
constexpr std::uint16_t SEC_QUERY_SOFTIND_BLOCKED = 0xA8;       // card state 26

// Card states of SEC_EVENT_IND (code type 99) and the state answer.
constexpr std::uint8_t SEC_QUERY_CARD_DISCONNECTED = 22;
constexpr std::uint8_t SEC_QUERY_CARD_BLOCKED = 26;
constexpr std::uint8_t SEC_QUERY_CARD_NOTICE = 27;
constexpr std::uint8_t SEC_QUERY_CARD_REJECTED_30 = 30;
constexpr std::uint8_t SEC_QUERY_CARD_REJECTED_31 = 31;
constexpr std::uint8_t SEC_QUERY_CARD_READY_AGAIN = 17;
constexpr std::uint8_t SEC_QUERY_KIND_SECURITY_STATE = 31;
// Ticks before the indication of card state 22 (500 ms).
constexpr std::uint16_t SEC_QUERY_INDICATION_TICKS = 100;
constexpr std::uint8_t SEC_QUERY_TIMER_RUNNING = 16;

// The entry buffer's room: what the panel reports is cut to it.
constexpr unsigned SEC_QUERY_ENTRY_UNITS = QUERY_CODE_CAPACITY + 1;
// The copies of the unblocking flow's entries (8 characters at most).
constexpr unsigned SEC_QUERY_CODE_UNITS = 11;

struct SecQuery {
    PanelApp base;
    SM_StateStackN<2> stack;
    void* pending_descriptor;
    OocWord pending_argument;
    sec_state_req* state_request;  // while a SEC_STATE_REQ waits for its answer
    sec_code_pair_req* verify;     // while a query runs
    sec_code_get_req cancel;
    std::uint16_t prompt;          // text id of the entry's prompt
    sec_state_info_resp state_answer;
    ucs2_char* entered;            // the entry buffer below
    ucs2_char entry[SEC_QUERY_ENTRY_UNITS];
    sec_event_ind last_event;
    ucs2_char new_code[SEC_QUERY_CODE_UNITS];
    ucs2_char unblock_code[SEC_QUERY_CODE_UNITS];
    ucs2_char confirmation[SEC_QUERY_CODE_UNITS];
    sec_resp verify_error;
    sec_resp verify_done;
    std::uint8_t code_type;
    std::uint8_t dial_result;
    std::uint8_t entry_length;        // 10 for the security code, else 8
    std::uint8_t pending_card_state;  // 0, 22, 26, 30 or 31
    std::uint8_t requested;           // 33: a security code query started by SEC_CODE_GET_REQ
    std::uint8_t guard;               // 1 while a card state indication is shown
    std::uint8_t indication_kind;     // 0 (26), 1 (22), 2 (30), 3 (31)
    std::uint8_t cancel_cause;
    std::uint32_t timer;
    std::uint8_t timer_state;
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_owner;
};

extern const OocClass sec_queryApplication_Class;

// The start table's create function: the instance lives in static memory
// and is never destroyed; a second call while it is registered does
// nothing.
void sec_queryApplication_create(std::uint16_t object);
// The instance once created, else null (tests).
SecQuery* sec_query_get();
