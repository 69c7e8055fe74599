// rtc_delegApplication: the delegate through which applications have the
// user set the date and time, the clock format or the date format. It runs
// the multipart date and time editors and the options lists, talks to the
// time server (resource 0x19) and the date and time settings record, sends
// its owner one result record and frees itself.
//
// The owner creates it with rtc_delegApplication_create(0, owner), sends
// RTC_DELEGATE_START with a RtcDelegStart (copied: the owner may free it
// when the send returns) and receives RTC_DELEGATE_RESULT with a pointer to
// a RtcDelegResultRecord (valid only during the event), then
// RTC_DELEGATE_ENDED once the delegate has freed itself. RTC_DELEGATE_CANCEL
// from the owner ends it without a result (RTC_DELEGATE_ENDED still comes).
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "multipart_deleg.h"
#include "ooc.h"
#include "opt_app.h"
#include "sm_runtime.h"
#include "ui_types.h"

// ---- Events ----
constexpr std::uint16_t RTC_DELEGATE_CANCEL = 0x9A90;  // from the owner
constexpr std::uint16_t RTC_DELEGATE_START = 0x9A91;   // (RtcDelegStart*)
constexpr std::uint16_t RTC_DELEGATE_RESULT = 0x9A92;  // to the owner: (RtcDelegResultRecord*)
constexpr std::uint16_t RTC_DELEGATE_ENDED = 0x9A93;   // to the owner, no arguments

// ---- The start record: seven 32-bit words ----
enum : std::uint32_t {
    RTC_OP_DATE_TIME = 1,
    RTC_OP_CLOCK_FORMAT = 2,
    RTC_OP_DATE_ORDER = 3,
    RTC_OP_DATE_SEPARATOR = 4,
    RTC_OP_DATE_FORMAT = 5,  // order and separator
};
struct RtcDelegStart {
    std::uint32_t operation;       // RTC_OP_*; any other value finishes at once
    std::uint32_t entry_kind;      // 0..8, operation 1
    std::uint32_t clock_format;    // operation 2: 0 list, 2 12-hour, other 24-hour
    std::uint32_t date_order;      // operations 3, 5: 0 list, 1 D-M-Y, 3 M-D-Y, 5 Y-M-D
    std::uint32_t date_separator;  // operations 4, 5: 0 list, 1 '.', 2 '/', 3 '-', 4 ' '
    std::uint32_t query_first;     // 1: the entry kind's query note before any editor
    std::uint32_t confirm;         // 1: a confirmation note after a change
};
static_assert(sizeof(RtcDelegStart) == 28);

// ---- The result record: 16 bytes ----
enum : std::uint32_t { RTC_STATUS_DONE = 1, RTC_STATUS_BACK = 2, RTC_STATUS_NOTHING = 3 };
struct RtcDelegResultRecord {
    std::uint32_t status;  // RTC_STATUS_*
    std::uint16_t year;    // the working date and time (0xFFFF / 0xFF unknown)
    std::uint8_t month;
    std::uint8_t day;
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;   // always 0
    std::uint8_t spare;
    std::uint8_t clock_format;    // as last read or written
    std::uint8_t date_order;
    std::uint8_t date_separator;
    std::uint8_t spare2;
};
static_assert(sizeof(RtcDelegResultRecord) == 16);

// Wait states.
enum : std::uint8_t {
    RTC_WAIT_ENDING = 0,
    RTC_WAIT_DATE_CLOSING = 1,
    RTC_WAIT_DATE = 2,
    RTC_WAIT_TIME = 3,
    RTC_WAIT_TIME_CLOSING = 4,
    RTC_WAIT_NOTE = 5,
    RTC_WAIT_NOTE_CANCELLED = 6,
    RTC_WAIT_KIND4 = 7,
    RTC_WAIT_CURRENT = 8,
    RTC_WAIT_LIST = 9,
    RTC_WAIT_LIST_BACK = 10,
    RTC_WAIT_LIST_LEFT = 11,
    RTC_WAIT_LIST_CHOSEN = 12,
    RTC_WAIT_SET = 14,
    RTC_WAIT_SET_CLOCK = 15,
    RTC_WAIT_IMMEDIATE = 17,
    RTC_WAIT_CREATED = 18,
};

// The note block of 0x7232: a plain note {3, text attribute, text} or one
// with the confirmation graphic {5, picture attribute, picture, text
// attribute, text}.
struct RtcDelegNote {
    AttrWord words[5];
};

// Which options list is open.
enum : std::uint8_t { RTC_LIST_NONE = 0, RTC_LIST_CLOCK = 1, RTC_LIST_ORDER = 2, RTC_LIST_SEPARATOR = 3 };

// ---- The instance ----
struct rtc_delegApplication {
    GenApp g;                        // g.state is the wait state
    SM_StateStackN<6> stack;         // return points of the notes and reads
    void* editor;                    // the multipart editor while it runs
    void* list;                      // the options list while it runs
    OptListDelegStart* list_record;  // made on first use
    RtcDelegNote* note;              // made when the start record arrives
    std::uint16_t year;              // the working date (0xFFFF unknown)
    std::uint8_t month, day;         // 0xFF unknown
    multipart_date_req date_editor;
    multipart_date_resp date_result;
    multipart_time_req time_editor;
    multipart_time_resp time_result;
    RtcDelegStart start;
    std::uint8_t hour, minute, second;  // the working time (0xFF unknown)
    RtcDelegResultRecord result;
    std::uint8_t note_answer[2];
    std::uint8_t validity;           // 1 time, 2 date, 3 both, 6 nothing
    std::uint8_t list_choice;
    std::uint8_t list_kind;          // RTC_LIST_*
    std::uint8_t time_entry;         // the entry can edit the time
    std::uint8_t time_then_date;     // the date editor follows the time editor
    std::uint8_t date_order, date_separator, clock_format;
    std::uint8_t cancelled;
    std::uint8_t timer_state;        // 17 while the immediate finish waits
};

extern const OocClass rtc_delegApplication_Class;

// A new delegate for `owner` (the first argument is not used: callers pass
// 0); null without memory.
void* rtc_delegApplication_create(OocWord unused, void* owner);

// Delegates alive (created and not yet freed).
unsigned rtc_deleg_live();
