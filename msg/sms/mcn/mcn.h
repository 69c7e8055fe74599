// mcnApplication: the cell info display. While the user has it switched on,
// the phone listens to cell broadcast message identifier 50 for a short
// time after each change of the network state and shows the first 20
// characters of the page received as a soft indication on the idle screen.
// The application also owns the on/off setting: a menu item of the menu
// server whose value it supplies and whose choice it stores in the SMS
// server's settings (group 1, sub-block 0x0F).
//
// One static instance lives in the UI task from start-up (start table,
// object MCN_OBJECT, created at start, started with 0xC012); it is never
// deleted.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

struct PANEL_CHILD_ENTRY;

constexpr std::uint16_t MCN_OBJECT = 0xDE;

// ---- Events ----
constexpr std::uint16_t MCN_START = 0xC012;
constexpr std::uint16_t MCN_VALUES_WANTED = 0x8462;  // send the value of the setting item
constexpr std::uint16_t MCN_MENU_EVENT = 0x8463;     // a menu item event: no action
constexpr std::uint16_t MCN_SIM_STATE = 0x8464;      // (indication, length) SIM server 0xEF
constexpr std::uint16_t MCN_PAGE = 0x8465;           // (indication, length) SMS server 0x10
constexpr std::uint16_t MCN_NET_INFO = 0x8466;       // (indication, length) resource 0x0A 0x35
constexpr std::uint16_t MCN_NET_CHANGE = 0x8467;     // (indication, length) resource 0x0A 0x02
constexpr std::uint16_t MCN_SWITCH_OFF = 0x8468;     // (indication, length) resource 0x30 0x01

// ---- States ----
enum : std::uint8_t {
    MCN_S_NONE = 0,  // constructed, not started
    MCN_S_SUBSCRIBING = 1,
    MCN_S_WAIT_CAPABILITY_A = 2,
    MCN_S_WAIT_CAPABILITY_B = 3,
    MCN_S_WAIT_SIM = 4,
    MCN_S_WAIT_DATA_SERVICE = 5,
    MCN_S_WAIT_NETWORK_SERVICE = 6,
    MCN_S_WAIT_NETWORK_STATUS = 7,
    MCN_S_WRITE_SETTING = 8,
    MCN_S_SHOWN = 9,
    MCN_S_IDLE = 10,
    MCN_S_LONG_WINDOW = 11,
    MCN_S_SHORT_WINDOW = 12,
    MCN_S_READ_SETTING = 13,
    MCN_S_UNAVAILABLE = 14,
};

// ---- Menu items ----
constexpr std::uint16_t MCN_ITEM_SETTING = 0x0302;
constexpr std::uint16_t MCN_ITEM_ON = 0x0303;
constexpr std::uint16_t MCN_ITEM_OFF = 0x0304;

// ---- Texts ----
constexpr std::uint16_t MCN_TXT_OFF = 0x0895;          // value of the setting
constexpr std::uint16_t MCN_TXT_SWITCHED_OFF = 0x0896;  // confirmation note
constexpr std::uint16_t MCN_TXT_ON = 0x0897;           // value of the setting
constexpr std::uint16_t MCN_TXT_SWITCHED_ON = 0x0898;   // confirmation note
constexpr std::uint16_t MCN_TXT_DATA_IN_USE = 0x0423;   // information note

// ---- The listening windows (ticks of 5 ms) ----
constexpr std::uint16_t MCN_SHORT_WINDOW_TICKS = 1000;   // 5 s
constexpr std::uint16_t MCN_LONG_WINDOW_TICKS = 11000;   // 55 s

// Cell broadcast message identifier 50.
constexpr std::uint8_t SMS_CB_MCN_SUBJECT_MSB = 0x00;
constexpr std::uint8_t SMS_CB_MCN_SUBJECT_LSB = 0x32;

// Characters of the page shown; units of the page text buffer.
constexpr std::uint16_t MCN_SHOWN_MAX = 20;
constexpr std::uint16_t MCN_PAGE_TEXT_UNITS = 94;
// The network status taken when an answer carries no status sub-block.
constexpr std::uint8_t MCN_NO_STATUS = 6;

extern const OocClass mcnApplication_Class;

// The soft indication of the cell info display (a definition of the soft
// indication service).
const PANEL_CHILD_ENTRY* mcn_soft_indicator();
constexpr std::uint16_t MCN_SOFT_INDICATOR_ITEM = 116;

// Creates the one instance under `object` (once; later calls do nothing)
// and returns it.
void* mcnApplication_create(std::uint16_t object);
// The UI task's start-table entry (created at start, no flags).
void mcnApplication_start_entry(std::uint16_t object);

// ---- Readers of outside input (the application's own, for tests and the
// fuzz target) ----

// The text of a forwarded cell broadcast page (the SMS server's indication
// 0x10 of `length` bytes): false when the indication is too short for a
// page or the page is not of identifier 50 (logged). With `setting_on` the
// page's content is decoded by its coding scheme, separator runs collapsed
// and the text cut to MCN_SHOWN_MAX characters; without it the text stays
// empty. `out` has room for MCN_PAGE_TEXT_UNITS units and is terminated.
bool mcn_page_text(const std::uint8_t* ind, std::uint32_t length, bool setting_on, ucs2_char* out);
// The network status of a network server answer 0x01 or indication 0x02 of
// `length` bytes: byte 2 of its sub-block 0 (sub-blocks {id, length, ...}
// counted by byte 3 from byte 4); `none` when there is no such sub-block
// within the message.
std::uint8_t mcn_network_status(const std::uint8_t* msg, std::uint32_t length, std::uint8_t none);

// ---- What tests read (the UI task's) ----
void* mcn_instance();
std::uint8_t mcn_state();
std::uint8_t mcn_menu_state();
std::uint8_t mcn_listen();
std::uint8_t mcn_status();        // the last network status
std::uint8_t mcn_timer_state();   // 11 or 12 while a window runs, else 0
std::uint32_t mcn_timer();        // the framework timer's handle
std::uint16_t mcn_value_text();   // MCN_TXT_ON or MCN_TXT_OFF
std::uint16_t mcn_choice();
const ucs2_char* mcn_indicator_text();  // the text shown (or last shown)
bool mcn_indicator_shown();
const ucs2_char* mcn_page_buffer();     // null while not listening
// Tests: frees what the instance holds, stops and deletes its timer,
// unregisters it and forgets it (in the UI task of the phone it was made
// on), so that the next phone makes it anew.
void mcn_forget_for_test();
