// ack_snzApplication: the screen of a ringing alarm clock and of a pending
// snooze. The alarm clock creates it (one instance at most) and starts it
// with a 12-byte start record; it follows the clock through the time
// server's time indications while it rings, shows the alarm as a soft
// notification and as a full-screen ringing panel, arms a snooze 600 s
// after the time shown, switches a snoozed alarm off, lets the user make an
// emergency call from the snooze screen and reports one outcome to its
// owner before it frees itself.
#pragma once

#include <cstdint>

#include "gen_app.h"
#include "ooc.h"
#include "panel.h"
#include "sm_runtime.h"
#include "ucs2.h"
#include "ui_types.h"

// ---- Events ----
constexpr std::uint16_t ACK_SNZ_STOP = 0x6340;    // from the owner, no arguments
constexpr std::uint16_t ACK_SNZ_START = 0x6341;   // from the owner: (const AckSnzStart*)
constexpr std::uint16_t ACK_SNZ_REPORT = 0x6342;  // to the owner: (const AckSnzReport*)
// Its own: the call server's call state, the time indication, the alarm
// expired (each with the message).
constexpr std::uint16_t ACK_SNZ_CALL_STATE = 0x8464;
constexpr std::uint16_t ACK_SNZ_TIME_IND = 0x8465;
constexpr std::uint16_t ACK_SNZ_EXPIRED = 0x8466;

// ---- The start record (12 bytes) ----
enum : std::uint32_t { ACK_MODE_RING = 0, ACK_MODE_SNOOZE = 1 };
enum : std::uint32_t { ACK_START_NORMAL = 0, ACK_START_BY_ALARM = 1, ACK_START_OTHER = 2 };
struct AckSnzStart {
    std::uint32_t mode;  // 0 the alarm rings now, other a snooze is pending
    std::uint8_t hour, minute, second, spare;
    std::uint32_t start_mode;  // ACK_START_*
};
static_assert(sizeof(AckSnzStart) == 12);

// ---- The report (4 bytes) ----
enum : std::uint8_t { ACK_OUTCOME_STOPPED = 0, ACK_OUTCOME_SNOOZE_ENDED = 1, ACK_OUTCOME_NOT_STARTED = 2 };
struct AckSnzReport {
    std::uint8_t outcome;
    std::uint8_t zero[3];
};
static_assert(sizeof(AckSnzReport) == 4);

// ---- Wait states ----
enum : std::uint8_t {
    ACK_SNZ_ENDING = 0,
    ACK_SNZ_W_NOTIF_LONG = 1,   // notification B, the 60-second call check
    ACK_SNZ_W_RINGING = 2,      // ringing panel kind 2
    ACK_SNZ_W_NOTIF = 3,        // notification only (a call)
    ACK_SNZ_W_RINGING_4 = 4,    // ringing panel kind 4
    ACK_SNZ_W_OFF = 5,          // the alarm-off reply awaited
    ACK_SNZ_W_SUBSCRIBE = 6,    // the subscription reply awaited
    ACK_SNZ_W_SNOOZE = 7,       // the snooze reply awaited
    ACK_SNZ_W_NOTIF_SHORT = 8,  // a notification shown, the 180-tick timer
    ACK_SNZ_W_NOTIF_FIRST = 9,  // notification A shown, the 180-tick timer
    ACK_SNZ_W_SNOOZING = 10,    // the snooze panel
    ACK_SNZ_W_EMERGENCY = 12,   // the emergency delegate's end awaited
    ACK_SNZ_W_CREATED = 13,     // the start record awaited
};

// Panel kinds.
enum : std::uint8_t { ACK_PANEL_RINGING = 2, ACK_PANEL_RINGING_4 = 4, ACK_PANEL_SNOOZE = 10 };
// Timer purposes (the timer state).
enum : std::uint8_t { ACK_TIMER_MINUTE = 1, ACK_TIMER_SHORT = 8, ACK_TIMER_FIRST = 9 };
constexpr std::uint16_t ACK_TICKS_SHORT = 180;
constexpr std::uint16_t ACK_TICKS_MINUTE = 12000;

// Panel notifications of the ringing and snooze panels and panel commands.
enum : std::uint16_t {
    ACK_NTF_STOP = 144,        // ringing: stop
    ACK_NTF_END = 145,         // ringing: the end key
    ACK_NTF_CLEAR = 146,       // ringing: the clear key
    ACK_NTF_SNOOZE = 150,      // ringing: snooze
    ACK_NTF_EMERGENCY = 151,   // snooze panel: emergency call
    ACK_NTF_OFF = 152,         // snooze panel: alarm off
    ACK_NTF_OTHER_KEY = 295,   // ringing: another key
    ACK_NTF_SIDE_KEY = 297,    // ringing: a side key
    ACK_CMD_RINGING_TEXT = 149,  // ringing panel: the text (value: the text)
    ACK_CMD_SNOOZE_TEXT = 148,   // snooze panel: the text (value: the text)
};
// Soft notification codes.
enum : std::uint16_t { ACK_SN_DISMISSED_A = 60, ACK_SN_ACCEPTED = 61, ACK_SN_DISMISSED_B = 62, ACK_SN_SHOWN = 63 };

// The text buffer's units (100 bytes).
constexpr unsigned ACK_SNZ_TEXT_UNITS = 50;
// The notification descriptor: {5, text attribute, text, 0xC00C0001, 0xC0060004}.
struct AckSnzNotif {
    AttrWord words[5];
};

// ---- The instance ----
struct ack_snzApplication {
    GenApp g;                    // g.state is the wait state
    SM_StateStackN<4> stack;
    void* emergency;             // the emergency call delegate while it runs
    ucs2_char* text;             // ACK_SNZ_TEXT_UNITS, while ringing
    AckSnzNotif* notif;          // while ringing
    std::uint8_t work_hour, work_minute, work_second;
    std::uint8_t snooze_hour, snooze_minute, snooze_second;
    std::uint8_t ringing;
    AckSnzStart start;
    AckSnzReport report;
    std::uint8_t call_active;
    std::uint8_t stop_requested;
    std::uint8_t snooze_kind;    // 0, 1 or 2
    std::uint32_t start_mode;
    const PANEL_DEFINITION* layout;  // the notification in use, null none
    std::uint8_t emergency_running;
    std::uint8_t subscribed;
    std::uint8_t emergency_result;
    std::uint8_t timer_state;
    std::uint8_t panel_kind;
    // The subscription request went out for a stop (0), a snooze (1), a
    // start (2).
    std::uint8_t unsubscribe_for;
    std::uint8_t panel_up;       // a panel requested and not closed
    ucs2_char snooze_text[40];   // the snooze panel's time
};

extern const OocClass ack_snzApplication_Class;

// A new screen for `owner`, or null while one exists (or without memory).
void* ack_snzApplication_create(OocWord object, void* owner);

// The notification layouts: A ringing, B compact.
const PANEL_DEFINITION* ack_snz_layout_a();
const PANEL_DEFINITION* ack_snz_layout_b();
// The ringing and snooze panels.
extern const PANEL_DEFINITION ack_ringing_panel;
extern const PANEL_DEFINITION ack_snooze_panel;

// The time `seconds` after h:m:s, wrapping at 24 hours.
void ack_time_add(std::uint8_t* h, std::uint8_t* m, std::uint8_t* s, std::uint32_t seconds);

// Test view: the live instance, or null.
ack_snzApplication* ack_snz_current();
