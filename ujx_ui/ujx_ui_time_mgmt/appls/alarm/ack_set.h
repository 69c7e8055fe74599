// ack_setApplication: the alarm clock. From the alarm clock's menu the user
// sets the alarm time or switches the alarm off; it keeps the idle screen's
// alarm indicator up to date, starts the ringing and snooze screen
// (ack_snzApplication) when the time server reports the alarm, and at
// start-up handles an alarm that switched the phone on: after the ringing
// it asks whether the phone stays on and tells the terminal control server
// (resource 0x15) to go to normal operation or back off.
//
// One static instance, made by the UI task's start table at start-up
// (object 0x98) and never ended. Everything runs in the UI task.
#pragma once

#include <cstdint>

#include "ack_snz.h"
#include "confq_deleg.h"
#include "gen_app.h"
#include "multipart_deleg.h"
#include "ooc.h"
#include "rtc_deleg.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint16_t ACK_SET_OBJECT = 0x98;

// The alarm clock's menu items.
enum : std::uint16_t {
    ACK_ITEM_MENU = 110,      // the alarm clock's menu
    ACK_ITEM_ALARM = 111,     // the alarm entry with the alarm time as its text
    ACK_ITEM_EXTRA = 112,     // an entry without a text of its own
    ACK_ITEM_ENTRY = 113,     // the alarm entry, selected
    ACK_ITEM_SET = 987,       // set the alarm time
    ACK_ITEM_OFF = 988,       // switch the alarm off
};

// The alarm indicator.
constexpr std::uint16_t ACK_INDICATOR_ID = 37;

// Texts.
enum : std::uint16_t {
    ACK_TXT_NOT_SET = 1462,
    ACK_TXT_ALARM_OFF = 1465,
    ACK_TXT_ALARM_ON = 1466,
    ACK_TXT_SWITCH_ON = 1467,
    ACK_TXT_EDITOR_TITLE = 1470,
    ACK_TXT_REFUSED = 1461,
    ACK_TXT_INDICATOR = 1471,
    ACK_TXT_EDITOR_PROMPT = 1994,
};

// Wait states.
enum : std::uint8_t {
    ACK_SET_W_CONSTRUCTED = 0,
    ACK_SET_W_SETTINGS = 1,     // the alarm settings reply 0x20
    ACK_SET_W_OFF = 2,          // the alarm-off reply 0x1C
    ACK_SET_W_SET = 3,          // the alarm-set reply 0x12
    ACK_SET_W_EDITOR = 4,       // the alarm time editor
    ACK_SET_W_MTC_OFF = 5,      // the MTC switch-off reply 0x66
    ACK_SET_W_MTC_ON = 6,       // the MTC normal-operation reply 0x67
    ACK_SET_W_RINGING = 7,      // the ringing screen of an alarm found at start-up
    ACK_SET_W_QUERY = 8,        // the switch-on question
    ACK_SET_W_MTC_STATE = 9,    // the MTC state reply 0x65
    ACK_SET_W_NOTE = 10,        // the confirmation note
    ACK_SET_W_EXPIRED = 11,     // the expired-alarm reply 0x2C
    ACK_SET_W_RTC_END = 12,     // the date and time delegate's end
    ACK_SET_W_RTC = 13,         // the date and time delegate runs
    ACK_SET_W_CLOCK = 14,       // the date and time reply 0x0B
    ACK_SET_W_IDLE = 15,
};

constexpr std::uint8_t ACK_TIMER_QUERY = 8;
constexpr std::uint16_t ACK_TICKS_QUERY = 12000;

// The note block of 0x7232: {kind 3, or 5 for an error note; the text
// attribute; the text}.
struct AckSetNote {
    AttrWord words[3];
};

struct ack_setApplication {
    GenApp g;                    // g.state is the wait state
    SM_StateStackN<3> stack;
    std::uint16_t reply_marker;  // 1 set reply, 2 off reply; the selection's marker
    void* ringing;               // the ringing screen
    void* query;                 // the switch-on question
    void* editor;                // the alarm time editor
    void* rtc;                   // the date and time delegate
    multipart_time_req* editor_record;  // while the editor runs
    std::uint8_t expired_hour, expired_minute, expired_second;
    std::uint8_t alarm_hour, alarm_minute, alarm_second;
    // The alarm time before a set request: kept when the set is refused.
    std::uint8_t kept_hour, kept_minute;
    AckSnzStart ringing_start;
    std::uint32_t mode;          // ACK_MODE_*
    std::uint32_t start_mode;    // ACK_START_*
    multipart_time_resp editor_result;
    AckSnzReport ringing_report;
    ConfqDelegQuestion query_record;
    ucs2_char menu_text[40];
    RtcDelegStart rtc_start;
    RtcDelegResultRecord rtc_result;
    AckSetNote note;
    std::uint16_t alarm_state;   // 1 off, 2 on, 3 snooze running
    std::uint8_t clock_not_set;
    std::uint8_t ringing_running;
    std::uint32_t query_answer;
    std::uint32_t toggle_item;   // 110 or 113
    std::uint8_t alarm_set_flag; // 1 a set request, 0 an off request
    std::uint8_t dynamic_item;   // 3 item 111, 4 item 112
    std::uint8_t note_answer[2];
    std::uint8_t timer_state;    // ACK_TIMER_QUERY while the question's timer runs
    std::uint8_t idle_marker;    // 15 in the idle state
    std::uint8_t indicator_on;   // as last switched
    std::uint8_t refused;        // the last set or off reply was refused
};

extern const OocClass ack_setApplication_Class;

// Start-table creation (object 0x98): the one static instance.
void ack_setApplication_create(std::uint16_t object);

// The alarm indicator's value (its text, in the bar's font).
const AttrWord* ack_set_indicator_value();

// Test view: the instance once created, else null.
ack_setApplication* ack_set_instance();
