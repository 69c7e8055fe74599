// rtcApplication (object 0xA2 of the UI task): the clock of the user
// interface. It keeps the date and time the time server (resource 0x19)
// reports, shows the time (with an am/pm mark in the 12-hour format) and the
// date on the idle screen while the user has switched these displays on,
// serves the clock items of the settings menu through the date and time
// setting delegate, and asks for the date and time at start-up when the
// time server has none. One static instance, made from the start table; it
// never ends.
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "rtc_deleg.h"
#include "sm_runtime.h"
#include "time_text.h"
#include "ucs2.h"
#include "ui_types.h"

constexpr std::uint16_t RTC_APP_OBJECT = 0xA2;

// Wait states.
enum : std::uint8_t {
    RTC_APP_NOTE = 1,
    RTC_APP_STARTUP_TIMER = 3,
    RTC_APP_IDLE = 4,
    RTC_APP_DELEG_RESULT = 5,
    RTC_APP_DELEG = 6,
    RTC_APP_SUBSCRIPTION = 7,
    RTC_APP_CURRENT = 8,
    RTC_APP_ALARMS = 9,
    RTC_APP_SETTINGS = 10,
};

// The menu items it serves (settings menu, clock sub-menu).
enum : std::uint16_t {
    RTC_ITEM_CLOCK_MENU = 142,  // entered and left
    RTC_ITEM_CLOCK_DISPLAY = 779,
    RTC_ITEM_SET_TIME = 780,
    RTC_ITEM_CLOCK_FORMAT = 781,
    RTC_ITEM_DATE_DISPLAY = 785,
    RTC_ITEM_SET_DATE = 786,
    RTC_ITEM_DATE_ORDER = 787,
    RTC_ITEM_DATE_SEPARATOR = 793,
};
// The menu's item texts: the clock sub-menu's time and date rows (group 0,
// UCS-2 texts) and the display switches' rows (group 3, text ids).
constexpr std::uint16_t RTC_MENU_TIME_ROW = 107, RTC_MENU_DATE_ROW = 108;
constexpr std::uint16_t RTC_MENU_CLOCK_ROW = 3 << 8 | 11, RTC_MENU_DATE_SWITCH_ROW = 3 << 8 | 17;
constexpr std::uint8_t RTC_MENU_TEXT_SLOT = 9, RTC_MENU_ID_SLOT = 0;

// The texts.
enum : std::uint16_t {
    RTC_TXT_AM = 430,
    RTC_TXT_PM = 431,
    RTC_TXT_HIDE_CLOCK = 2423,
    RTC_TXT_SHOW_CLOCK = 2429,
    RTC_TXT_HIDE_DATE = 439,
    RTC_TXT_SHOW_DATE = 440,
    RTC_TXT_CLOCK_OFF = 2422,
    RTC_TXT_CLOCK_ON = 2430,
    RTC_TXT_DATE_OFF = 425,
    RTC_TXT_DATE_ON = 426,
};

// The indicators: the time (36) and the am/pm mark (38) of the indicator
// bar, and the date's soft indication (113).
constexpr std::uint16_t RTC_INDICATOR_TIME = 36, RTC_INDICATOR_AM_PM = 38, RTC_SOFT_IND_DATE = 113;
// The start-up entry's "not set" display of the time indicator: 2 seconds.
constexpr std::uint16_t RTC_FIXED_TICKS = 400;

// What a delegate run goes on with once it has ended.
enum : std::uint8_t {
    RTC_RUN_NONE = 0,
    RTC_RUN_STARTUP = 1,
    RTC_RUN_ITEM = 2,        // the item's own run (run_item)
    RTC_RUN_DATE_QUERY = 3,  // item 786 without a time: the date follows
    RTC_RUN_TOGGLE = 4,      // a display switch waits for the entry
};

// The display settings: bytes 3 to 7 of the date and time settings record.
enum : std::uint8_t { RTC_DS_FIRST = 0, RTC_DS_CLOCK = 1, RTC_DS_DATE = 2, RTC_DS_CLOCK_FORCE = 3, RTC_DS_DATE_FORCE = 4 };

struct rtcApplication {
    GenApp g;                    // g.state is the wait state
    SM_StateStackN<4> stack;
    void* delegate;              // the running date and time delegate
    AttrWord* note;              // the toggle's note (5 words) while it runs
    RtcDelegStart* start;        // the delegate's start record while it runs
    RtcDelegResultRecord* result;  // its result's copy once one came
    std::uint16_t year;          // 0xFFFF unknown
    std::uint8_t month, day;     // 0xFF unknown
    std::uint8_t hour, minute, second;  // 0xFF unknown
    std::uint8_t display[5];     // as read
    std::uint8_t display_write[5];
    std::uint8_t display_state;  // 9, 3 or 0 (the panel server's 0x54)
    std::uint8_t source;         // the time-source byte (0xFF unread)
    std::uint8_t clock_format, date_order, date_separator;
    ucs2_char date_text[DATE_TEXT_UNITS];
    ucs2_char* menu_time_text;   // while the clock sub-menu is open
    ucs2_char time_text[TIME_TEXT_UNITS];
    AttrWord time_value[7];      // the time indicator's value (6 words, the fixed one 7)
    AttrWord am_pm_value[7];
    AttrWord date_value[3];
    std::uint16_t item;          // the menu item of the running flow
    std::uint8_t action;
    std::uint8_t pending;        // the value a display switch writes
    std::uint8_t note_answer[2];
    std::uint8_t subscribed;     // bit 1: the time indications of kind 2
    std::uint8_t wanted;
    std::uint8_t startup;        // 1 while the start-up entry runs
    std::uint8_t network_time;   // time server setting 8: 1 auto, 2 ask, 3 off
    std::uint8_t alarm_state;    // time server setting 4: 1 off, 2 on, 3 snooze
    std::uint8_t timer_state;    // 3 while the fixed display's timer runs
    std::uint8_t idle;           // 4 once the start-up has ended
    std::uint8_t run;            // RTC_RUN_*
    std::uint8_t toggle_item;    // the display switch waiting for its entry (779, 785 low byte)
    std::uint8_t before_subscription;  // the wait state an unsubscribe interrupted
    std::uint8_t shown_time, shown_am_pm, shown_date;  // what is on the idle screen
};

extern const OocClass rtcApplication_Class;

// Start-table creation (object 0xA2): the one static instance; a second
// call while it is registered changes nothing.
void rtcApplication_create(std::uint16_t object);
rtcApplication* rtc_app_get();
// Unregisters the instance, ends a running delegate and frees what it holds
// (tests).
void rtc_app_destroy();

// Whether the 12-hour clock is in use for the clock format code (code 1:
// the language's default).
bool rtc_app_twelve_hour(std::uint8_t clock_format);
