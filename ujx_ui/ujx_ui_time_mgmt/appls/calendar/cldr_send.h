// cldr_sendApplication: sends one calendar or to-do note to somebody else.
// The user picks the way from an options list: by infrared or as a
// calendar note in a text message (both through the versit server,
// resource 0x5D, which turns the note into a vCalendar object), or as plain
// text in the text message editor. For a text message the message centre
// number is fetched (scnumApplication) and the recipient asked (the number
// query). While the versit server carries the note a wait panel shows; a
// note then tells the outcome.
//
// The owner creates it (null while one exists), sends it 0x97E0 with the
// note (a CldrNote in the write layout, staying the owner's until the
// result) and the date block of the occurrence, and hears exactly one
// 0x97E1 with the result code; the application then ends itself. 0x8460
// from the owner ends it early without a result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cldr_msg.h"
#include "gen_app.h"
#include "ooc.h"
#include "opt_app.h"
#include "note_panels.h"
#include "panel.h"
#include "query_deleg.h"
#include "scnum_app.h"
#include "ucs2.h"
#include "vcs_cal_msg.h"

// ---- Events ----
constexpr std::uint16_t CLDR_SEND_START = 0x97E0;   // (CldrNote*, const CldrSendDateBlock*)
constexpr std::uint16_t CLDR_SEND_RESULT = 0x97E1;  // to the owner: (result code)
constexpr std::uint16_t CLDR_SEND_END = 0x8460;
// The versit server's transfer result (indication 0x5D2A) as an own event:
// (const SrvvcsStatus*).
constexpr std::uint16_t CLDR_SEND_TRANSFER_RESULT = 0x846A;

// Result codes.
constexpr std::uint32_t CLDR_SEND_DONE = 0;   // the notes told the user the outcome
constexpr std::uint32_t CLDR_SEND_BACK = 1;   // the options list was left with Back
constexpr std::uint32_t CLDR_SEND_LEAVE = 2;  // left with the end key, or left a dialog

// The occurrence's dates from the owner (10 bytes).
struct CldrSendDateBlock {
    std::uint8_t marker;  // 255
    std::uint8_t spare;
    std::uint16_t start_year;
    std::uint8_t start_month;
    std::uint8_t start_day;
    std::uint16_t end_year;
    std::uint8_t end_month;
    std::uint8_t end_day;
};
static_assert(sizeof(CldrSendDateBlock) == 10 && offsetof(CldrSendDateBlock, end_year) == 6);

// Send methods.
constexpr std::uint8_t CLDR_SEND_BY_SMS = 0;
constexpr std::uint8_t CLDR_SEND_BY_INFRARED = 1;
constexpr std::uint8_t CLDR_SEND_AS_TEXT = 2;

// States.
enum : std::uint8_t {
    CLDR_SEND_S_ENDED = 0,
    CLDR_SEND_S_RECIPIENT = 1,
    CLDR_SEND_S_LIST = 2,
    CLDR_SEND_S_LIST_BACK = 3,
    CLDR_SEND_S_LIST_LEFT = 4,
    CLDR_SEND_S_LIST_CHOSEN = 5,
    CLDR_SEND_S_VERSIT_REPLY = 6,
    CLDR_SEND_S_REFUSED_NOTE = 7,
    CLDR_SEND_S_WAIT_NOTE = 9,
    CLDR_SEND_S_ABORT_NOTE = 10,
    CLDR_SEND_S_ABORT_END = 11,
    CLDR_SEND_S_WAIT_PANEL = 12,
    CLDR_SEND_S_RESULT_NOTE = 13,
    CLDR_SEND_S_AWAIT_RESULT = 14,
    CLDR_SEND_S_EDITOR = 15,
    CLDR_SEND_S_CENTRE = 16,
};

// Texts.
constexpr std::uint16_t CLDR_SEND_TXT_INFRARED = 1576;
constexpr std::uint16_t CLDR_SEND_TXT_SMS = 2508;
constexpr std::uint16_t CLDR_SEND_TXT_PLAIN = 1630;
constexpr std::uint16_t CLDR_SEND_TXT_TITLE = 2016;
constexpr std::uint16_t CLDR_SEND_TXT_SELECT = 2776;
constexpr std::uint16_t CLDR_SEND_TXT_BACK = 2731;
constexpr std::uint16_t CLDR_SEND_TXT_RECIPIENT = 2629;
constexpr std::uint16_t CLDR_SEND_TXT_QUERY_2 = 2748;
constexpr std::uint16_t CLDR_SEND_TXT_QUERY_3 = 2765;
constexpr std::uint16_t CLDR_SEND_TXT_FAILED = 538;
constexpr std::uint16_t CLDR_SEND_TXT_CANCEL = 2733;
constexpr std::uint16_t CLDR_SEND_TXT_NOTE_WAIT = 2353, CLDR_SEND_TXT_NOTE_SENT = 2354;
constexpr std::uint16_t CLDR_SEND_TXT_TODO_WAIT = 2903, CLDR_SEND_TXT_TODO_SENT = 1172;
constexpr std::uint16_t CLDR_SEND_TXT_TODO = 1187;
constexpr std::uint16_t CLDR_SEND_TXT_UNTIL = 246;

// The wait panel: commands 301 the icon value, 282 the text, 257 the
// button's text; notifications 244 (the clear key's press, the end key's
// release: leave) and 254 (the button).
constexpr std::uint16_t CLDR_SEND_CMD_ICON = 301;
constexpr std::uint16_t CLDR_SEND_CMD_TEXT = 282;
constexpr std::uint16_t CLDR_SEND_CMD_BUTTON = 257;
constexpr std::uint16_t CLDR_SEND_NTF_LEAVE = 244;
constexpr std::uint16_t CLDR_SEND_NTF_BUTTON = 254;
constexpr std::uint16_t CLDR_SEND_NTF_NOTE_END = 65;
extern const PANEL_DEFINITION cldr_send_wait_panel;
constexpr std::uint8_t CLDR_SEND_PANEL_WAIT = 1;  // panel owner state

constexpr unsigned CLDR_SEND_RECIPIENT_UNITS = 49;  // 48 characters and the terminator
constexpr unsigned CLDR_SEND_RECIPIENT_MAX = 48;
constexpr unsigned CLDR_SEND_CENTRE_MAX = SRVVCS_NUMBER_UNITS - 1;  // 19 characters
constexpr unsigned CLDR_SEND_OPTIONS_MAX = 3;

struct cldr_sendApplication {
    GenApp g;
    SM_StateStackN<3> stack;
    void* opt_deleg;
    void* query_deleg;
    void* editor;
    void* centre_deleg;
    ucs2_char* recipient;        // CLDR_SEND_RECIPIENT_UNITS
    QueryParams query;
    OptListDelegStart options;
    SrvvcsSmsAddr address;
    SrvvcsStatus status;         // of the versit reply
    ScnumRequest centre_request;
    std::uint32_t result;
    CldrSendDateBlock dates;
    SrvvcsStatus transfer;       // of the transfer result
    const ucs2_char* button;     // 2733 or none
    CldrNote* note;              // the owner's
    std::uint32_t icon;
    std::uint16_t wait_text;
    std::uint16_t confirm_text;
    ucs2_char* centre;           // from the message-centre number application
    text_param note_attrs;
    ucs2_char* plain;            // the plain-text message
    std::uint16_t option_ids[CLDR_SEND_OPTIONS_MAX];  // of the list's items
    std::uint8_t option_count;
    std::uint8_t query_result;
    std::uint8_t selected;
    std::uint8_t method;
    std::uint8_t note_end[2];
    std::uint8_t reported;
};
extern const OocClass cldr_sendApplication_Class;

// Null while one exists; owners pass object number 0.
void* cldr_sendApplication_create(unsigned long object, void* owner);
// Whether an instance exists.
bool cldr_send_exists();

// The options offered for a note of the class: their text ids in list
// order; the count (2 for class 2, else 3).
std::uint8_t cldr_send_options(std::uint8_t note_class, std::uint16_t* ids);
// The note as plain text for the text message editor, with the
// occurrence's dates of the block (a new UCS-2 string the caller frees
// with os_block_dealloc; null without memory).
ucs2_char* cldr_send_plain_text(const CldrNote* note, const CldrSendDateBlock* dates);
// The wait panel's icon for a note: the note's icon for class 0, none (0)
// for class 2, by the priority for the other classes (0x10 0x80000090, 0x30
// 0x8000008F, else 0x80000091).
std::uint32_t cldr_send_icon(const CldrNote* note);
