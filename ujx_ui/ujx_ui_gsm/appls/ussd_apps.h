// The USSD applications of the UI task: ussdApplication (object 0xCD), which
// shows what the network sends while no dialogue runs and starts a typed
// dialogue from the menu, and ussd_delegApplication, the one dialogue that
// carries USSD strings between the user and the SS server (resource 6): the
// network's text in a text viewer, the user's strings and answers in a
// query, SS_USSD_REQ out and the network's answers in. Its owner is
// ussdApplication or the SIM toolkit application (SEND USSD).
//
// The delegate takes only the answers of its own transactions (0x89, 0x8A,
// the release's 0xFE) and the network's 0xFD, so that an SS string dialled
// from the idle screen while it runs does not end it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "note_panels.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ss_msg.h"
#include "text_viewer_deleg.h"
#include "ucs2.h"

constexpr std::uint16_t USSD_APP_OBJECT = 0xCD;

// Events the owner sends the delegate.
constexpr std::uint16_t USSD_DELEG_CANCEL = 0x9340;
constexpr std::uint16_t USSD_DELEG_START_APP = 0x9341;  // (ussd_start), from ussdApplication
constexpr std::uint16_t USSD_DELEG_START = 0x9342;      // (ussd_start), from the SIM toolkit
// Events the delegate sends its owner.
constexpr std::uint16_t USSD_DELEG_RESULT = 0x9343;     // (SsError*)
constexpr std::uint16_t USSD_DELEG_RELEASED = 0x9344;
constexpr std::uint16_t USSD_DELEG_LEFT = 0x9347;       // the first query left, nothing sent
constexpr std::uint16_t USSD_DELEG_ENDED = 0x9349;      // always the last
constexpr std::uint16_t USSD_DELEG_TEXT = 0x934A;       // (UCS-2 text, coding, SsRawResult*)

// The delegate's own events.
constexpr std::uint16_t USSD_EV_KILL = 0x8460;
constexpr std::uint16_t USSD_EV_DATA = 0x8464;          // (UssdData*)
constexpr std::uint16_t USSD_EV_RAW_RESULT = 0x8465;    // (SsRawResult*)
constexpr std::uint16_t USSD_EV_ERROR = 0x8466;         // (SsError*)
// ussdApplication's own events (menu server answers).
constexpr std::uint16_t USSD_EV_MENU_ITEM = 0x8462;
constexpr std::uint16_t USSD_EV_MENU_CLOSED = 0x8463;

// Transactions.
constexpr std::uint8_t USSD_TID_REQUEST = 0x89;
constexpr std::uint8_t USSD_TID_SILENT = 0x8A;
constexpr std::uint8_t USSD_TID_RELEASE = 0xFE;

// The menu item of the typed dialogue.
constexpr std::uint16_t USSD_MENU_ITEM = 825;

// Timer of the viewer's wait, in ticks (300 s).
constexpr std::uint16_t USSD_VIEWER_TICKS = 60000;
// Characters of a string the user types or the toolkit sends.
constexpr std::uint32_t USSD_STRING_MAX = GSM_USSD_CHARS_MAX;  // 182

// Texts.
constexpr std::uint16_t USSD_TXT_EMPTY = 1860;
constexpr std::uint16_t USSD_TXT_TITLE = 2134;
constexpr std::uint16_t USSD_TXT_ERROR = 2312;
constexpr std::uint16_t USSD_TXT_ANSWER = 2729;
constexpr std::uint16_t USSD_TXT_BACK = 2731;
constexpr std::uint16_t USSD_TXT_EXIT = 2746;
constexpr std::uint16_t USSD_TXT_SEND = 2777;
constexpr std::uint16_t USSD_TXT_PROMPT = 2955;

// Modes of the start record.
constexpr std::uint32_t USSD_MODE_SHOW = 0;   // show the record's network data
constexpr std::uint32_t USSD_MODE_SEND = 1;   // send the record's string
constexpr std::uint32_t USSD_MODE_TYPED = 2;  // let the user type a string

// The start record (`ussd_start`) from the owner, 376 bytes.
struct UssdStart {
    union {
        ucs2_char ucs2[183];  // mode 0: the network's text, terminated
        char ascii[366];      // mode 1: the string to send, terminated
    } text;
    std::uint8_t coding;
    std::uint32_t mode;
    std::uint8_t length;  // mode 0: of the network data (0: no text); mode 1: of the string
    std::uint8_t kind;    // as in SS_USSD_IND: 1 network request, 2 reply, 3 notification
    std::uint8_t silent;  // 1: replies and notifications not shown, requests with 0x8A
};
static_assert(sizeof(UssdStart) == 376, "the USSD start record is 376 bytes");
static_assert(offsetof(UssdStart, coding) == 366 && offsetof(UssdStart, mode) == 368 &&
              offsetof(UssdStart, length) == 372 && offsetof(UssdStart, silent) == 374);

// Continuation markers of the delegate's stack.
enum : std::uint16_t {
    USSD_MK_DATA = 1,
    USSD_MK_ERROR_NOTE = 2,
    USSD_MK_TIMEOUT = 3,
    USSD_MK_RELEASE_WAIT = 4,
    USSD_MK_DATA_IN_NOTE = 5,
    USSD_MK_FIRST_QUERY = 6,
    USSD_MK_REPLY_QUERY = 7,
    USSD_MK_SEND_GIVEN = 8,
    USSD_MK_SHOW_GIVEN = 9,
    USSD_MK_VIEWER = 10,
    USSD_MK_SENDING = 11,
    USSD_MK_FINISH = 12,
    USSD_MK_TEXT_CHECK = 13,
    USSD_MK_EMPTY_TEXT = 14,
    USSD_MK_AWAIT_ANSWER = 15,
};

// States of the delegate.
enum : std::uint8_t {
    USSD_ST_ENDED = 0,
    USSD_ST_WAIT = 1,
    USSD_ST_VIEWER = 2,
    USSD_ST_VIEWER_ENDING = 3,
    USSD_ST_ERROR_NOTE = 4,
    USSD_ST_EMPTY_NOTE = 5,
    USSD_ST_CANCEL_NOTE = 8,
    USSD_ST_CANCEL_SUB = 9,
    USSD_ST_QUERY = 10,
    USSD_ST_STARTING = 11,
    USSD_ST_ENDING = 7,
};

// Timer purposes.
constexpr std::uint8_t USSD_TIMER_NONE = 0;
constexpr std::uint8_t USSD_TIMER_VIEWER = 2;
constexpr std::uint8_t USSD_TIMER_END = 7;

// The query dialog's parameter block (the query is a stand-in for now).
struct QueryParams;

struct ussd_delegApplication {
    PanelApp app;
    SM_StateStackN<4> stack;
    std::uint16_t owned_by_application;
    std::uint32_t panel_request[2];
    void* owner;
    void* query;
    void* viewer;
    std::uint8_t* request;
    text_viewer_help_req* viewer_params;
    QueryParams* query_params;
    char* ascii;              // USSD_STRING_MAX + 1
    ucs2_char* input;         // USSD_STRING_MAX + 1
    UssdData data;
    SsRawResult raw;
    SsError error;
    UssdStart start;
    ucs2_char display[USSD_STRING_MAX + 1];
    ucs2_char note_text[64];
    text_param note_param;
    std::uint8_t owned_copy;
    std::uint8_t release_sent;
    std::uint8_t viewer_key;
    std::uint8_t length, kind;
    std::uint8_t viewer_open, query_open, note_shown;
    std::uint8_t coding;
    std::uint8_t operation;
    std::uint8_t error_transaction;
    std::uint8_t leave_reason;
    std::uint16_t timer;
    std::uint8_t timer_purpose;
    std::uint8_t state;
    std::uint8_t panel_request_state;
};
extern const OocClass ussd_delegApplication_Class;

// The dialogue for `owner`, registered under `object` (0: a dynamic
// number); null while one exists or without memory.
void* ussd_delegApplication_create(OocWord object, void* owner);
// The dialogue that exists, or null (tests).
ussd_delegApplication* ussd_deleg_current();

// ---- ussdApplication ----

enum : std::uint8_t { USSD_APP_CONSTRUCTED = 0, USSD_APP_DELEGATE = 1, USSD_APP_IDLE = 2, USSD_APP_REPORTED = 3 };

struct ussdApplication {
    PanelApp app;
    UssdData* kept;  // the network data of the dialogue to start
    UssdStart start;
    std::uint8_t state;
    std::uint8_t ready;
    void* delegate;
};
extern const OocClass ussdApplication_Class;

// Start-table creation (object 0xCD): the one static instance.
void ussdApplication_create(std::uint16_t object);
ussdApplication* ussdApplication_get();
// Unregisters the instance (tests).
void ussdApplication_destroy();
