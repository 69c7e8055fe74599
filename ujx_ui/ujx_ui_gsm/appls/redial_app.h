// Automatic redial of the UI task: RedialApplication (object 0xBA) repeats
// an outgoing call that failed while the user has redial switched on (the
// settings store's record 10, menu item 78), and ClearBlackListApp (object
// 0xBE) empties the call server's list of numbers barred from redial at
// the first key pressed after a call has ended.
#pragma once

#include <cstdint>

#include "panel.h"
#include "panel_app.h"
#include "ucs2.h"
#include "ui_types.h"

constexpr std::uint16_t REDIAL_APP_OBJECT = 0xBA;
constexpr std::uint16_t CLEAR_BLACKLIST_OBJECT = 0xBE;

// Resources it talks to.
constexpr std::uint8_t REDIAL_RES_CALL = 0x01;
constexpr std::uint8_t REDIAL_RES_NETWORK = 0x0A;
constexpr std::uint8_t REDIAL_RES_MENU = 0x18;
constexpr std::uint8_t REDIAL_RES_TONE = 0x1F;
constexpr std::uint8_t REDIAL_RES_STORE = 0x7A;
constexpr std::uint8_t REDIAL_RECORD = 10;  // the settings store's record: 1 on

// Menu item 78 and its two choices.
constexpr std::uint16_t REDIAL_ITEM = 78;
constexpr std::uint16_t REDIAL_ITEM_ON = 0x0336;
constexpr std::uint16_t REDIAL_ITEM_OFF = 0x0337;

// Texts.
constexpr std::uint16_t REDIAL_TXT_LABEL_OFF = 1678;
constexpr std::uint16_t REDIAL_TXT_SWITCHED_OFF = 1679;
constexpr std::uint16_t REDIAL_TXT_LABEL_ON = 1680;
constexpr std::uint16_t REDIAL_TXT_SWITCHED_ON = 1681;
constexpr std::uint16_t REDIAL_TXT_NO_NETWORK = 2312;
constexpr std::uint16_t REDIAL_TXT_CANCEL = 3192;

// States (the low 4 bits of the flag byte).
enum : std::uint8_t {
    REDIAL_UNREAD = 0,
    REDIAL_IDLE = 1,          // on, registered with Dial GSM Common
    REDIAL_OFF = 2,
    REDIAL_NOTE = 3,          // the failure note is shown
    REDIAL_COUNTDOWN = 4,     // the countdown panel waits for the next attempt
    REDIAL_WAIT_NETWORK = 5,  // the countdown is over, no network service
    REDIAL_ATTEMPT = 6,
    REDIAL_LIMIT = 7,
    REDIAL_NO_NETWORK = 8,    // 30 s without network service in the countdown
    REDIAL_WAIT_STATUS = 9,
    REDIAL_WAIT_END = 10,     // the failed call is still being released
};
constexpr std::uint8_t REDIAL_STATE_MASK = 0x0F;
constexpr std::uint8_t REDIAL_FLAG_NOTE_SHOWN = 0x20;
constexpr std::uint8_t REDIAL_FLAG_NO_NETWORK = 0x40;

// The values of the end of a redial (0x6081 kind 9).
constexpr std::uint8_t REDIAL_END_NOT_ALLOWED = 10;  // the cause allows no redial
constexpr std::uint8_t REDIAL_END_STOPPED = 11;      // stopped without a call
constexpr std::uint8_t REDIAL_END_BY_USER = 12;      // the user or an incoming call stopped it

constexpr std::uint8_t REDIAL_ATTEMPTS_FIRST = 10;  // the attempt limit of most causes

// Panel notifications and commands of the two redial panels.
constexpr std::uint16_t REDIAL_NTF_NOTE_ENDED = 65;
constexpr std::uint16_t REDIAL_NTF_STOP_USER = 144;  // the end key on the countdown
constexpr std::uint16_t REDIAL_NTF_STOP = 146;       // the countdown's "Cancel"
constexpr std::uint16_t REDIAL_NTF_COUNTDOWN_OVER = 147;
constexpr std::uint16_t REDIAL_CMD_ATTEMPT = 145;
constexpr std::uint16_t REDIAL_CMD_STOPPED = 148;
constexpr std::uint16_t REDIAL_CMD_TIME = 149;
constexpr std::uint16_t REDIAL_CMD_NO_NETWORK = 150;
constexpr std::uint16_t REDIAL_CMD_NETWORK = 151;
// The countdown's waiting times in seconds: the first, the second to the
// fourth, and from the fifth on.
constexpr std::uint16_t REDIAL_WAIT_FIRST = 5;
constexpr std::uint16_t REDIAL_WAIT_SHORT = 61;
constexpr std::uint16_t REDIAL_WAIT_LONG = 181;
constexpr std::uint16_t REDIAL_TICKS_PER_SECOND = 200;
constexpr std::uint16_t REDIAL_NO_NETWORK_TICKS = 6000;  // 30 s
// The framework timers' user bytes.
constexpr std::uint8_t REDIAL_TIMER_NO_NETWORK = 1;
constexpr std::uint8_t REDIAL_TIMER_COUNTDOWN = 2;

// The ended redial's UI event and its argument.
constexpr std::uint16_t REDIAL_UI_EVENT = 0x38E;
constexpr std::uint32_t REDIAL_UI_EVENT_END = 127;

// The countdown panel: the heading, the waiting time left (or the lack of
// network service) and "Cancel" over the right soft key; the end key
// reports 144, the right soft key 146. The attempt panel paints nothing
// and takes no key (the outgoing call screen shows the attempt).
extern const PANEL_DEFINITION redial_wait_panel;
extern const PANEL_DEFINITION redial_attempt_panel;
constexpr std::uint16_t REDIAL_ITEM_HEADING = 1;
constexpr std::uint16_t REDIAL_ITEM_TIME = 2;
constexpr std::uint16_t REDIAL_ITEM_SOFT_KEY = 3;

// The failure note's text parameter: kind 5 (with the two words whose
// upper halves are 0xC046 and 0xC045) before the first attempt, kind 3
// afterwards.
struct RedialNoteParam {
    AttrWord kind;
    AttrWord property;
    AttrWord text;
    AttrWord extra[2];
};

// The current redial, owned by the application.
struct RedialRecord {
    std::uint8_t failure[3];  // cause kind (100 phone, 101 network), cause, call kind
    RedialNoteParam note;
    std::uint32_t no_network_timer;  // 0: none
    std::uint8_t attempts;           // made, at most 255
    std::uint8_t limit;              // 10, or 1 after some causes
};

struct RedialApplication {
    PanelApp app;
    std::uint8_t flags;      // state, note shown, no network
    RedialRecord* record;    // null when idle
    // The countdown the wait panel shows, one framework timer step a second.
    std::uint32_t countdown_timer;
    std::uint16_t seconds_left;
    ucs2_char time_text[24];
    // The panel wanted, the one open or opening, and whether it is opening.
    const PANEL_DEFINITION* panel_wanted;
    const PANEL_DEFINITION* panel_shown;
    std::uint8_t panel_opening;
};
extern const OocClass RedialApplication_Class;

struct ClearBlackListApp {
    PanelApp app;
    std::uint8_t panel;    // 0 none, 1 opening or open
    std::uint8_t cleared;  // the clear request went out for this panel
};
extern const OocClass ClearBlackListApp_Class;

// The key panel of ClearBlackListApp: every key press reports 0x156 with the
// key code and goes on to the panels behind it; it paints nothing.
extern const PANEL_DEFINITION blacklist_key_panel;
constexpr std::uint16_t REDIAL_NTF_KEY_PRESSED = 0x156;

// Start-table creation (one static instance each).
void RedialApplication_create(std::uint16_t object);
void ClearBlackListApp_create(std::uint16_t object);
RedialApplication* redial_app_get();
// ---- Test view (the UI task's) ----
// While held, a countdown that starts does not run on its own: each step
// is one second of it (the timer's expiry); the seconds left after the
// step, 0 once the countdown is over, -1 without a countdown.
void redial_app_hold_countdown(bool hold);
int redial_app_countdown_step();
ClearBlackListApp* clear_blacklist_get();
// Unregisters the instances (tests).
void redial_app_destroy();
void clear_blacklist_destroy();

inline std::uint8_t redial_state(const RedialApplication* a) { return a->flags & REDIAL_STATE_MASK; }

// The network server's registration answer or indication {t, id, status,
// count, sub-blocks {id, length, ...}}: 1 when its sub-block 0 says service
// (registration state 0 or 1), 0 when it says none, -1 without a readable
// sub-block 0. Reads only within `length`.
int redial_network_service(const std::uint8_t* payload, std::uint32_t length);
