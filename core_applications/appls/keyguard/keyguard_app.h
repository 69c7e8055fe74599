// keyguardApplication: locks and unlocks the keypad. One static instance
// lives in the UI task for the phone's life. While the keypad is locked its
// own panels take the keys, the keypad-locked indicator is shown and the
// soft-notification service is told the keyguard is on. Soft key 1 and then
// '*' within 300 ticks unlocks; the last six keys typed while locked go to
// the call server's emergency check, and a match offers the number, which
// the send key dials. After a stored delay of idle time (00:10 to 60:00) the
// automatic keyguard locks the keypad, unless a call is active or an
// accessory blocks it. It serves the automatic keyguard's settings items
// (0x074A with on 0x074B, which opens the delay editor, and off 0x074C) and
// suspends the lock while a call or a calendar alarm needs the keys.
#pragma once

#include <cstdint>

#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint16_t KEYGUARD_OBJECT = 0x86;

// Menu items.
constexpr std::uint16_t KEYGUARD_ITEM_AUTO = 0x074A, KEYGUARD_ITEM_ON = 0x074B, KEYGUARD_ITEM_OFF = 0x074C;

// Text ids.
enum : std::uint16_t {
    KEYGUARD_TXT_EDITOR_TITLE = 2171,
    KEYGUARD_TXT_AUTO_OFF = 2172,
    KEYGUARD_TXT_AUTO_ON = 2173,
    KEYGUARD_TXT_DELAY_SET = 2176,
    KEYGUARD_TXT_EDITOR_TEXT2 = 2765,
    KEYGUARD_TXT_EDITOR_TEXT3 = 2731,
    KEYGUARD_TXT_AUTO_OFF_NOTE = 791,
    KEYGUARD_TXT_EDITOR_PROMPT = 792,
    KEYGUARD_TXT_TOO_LONG = 793,
    KEYGUARD_TXT_TOO_SHORT = 794,
};

// Indications and answers (resource << 8 | message id).
enum : std::uint16_t {
    KEYGUARD_KEY_CALL_ACTIVITY = 0x010C,
    KEYGUARD_KEY_CALL_STATUS = 0x0121,
    KEYGUARD_KEY_EMERGENCY = 0x0162,
    KEYGUARD_KEY_DISPLAY = 0x0E54,
    KEYGUARD_KEY_ALARM = 0x1397,
    KEYGUARD_KEY_MENU_SELECTED = 0x1800,
    KEYGUARD_KEY_MENU_1 = 0x1801,
    KEYGUARD_KEY_MENU_2 = 0x1802,
    KEYGUARD_KEY_ACCESSORY_ANSWER = 0x1C11,
    KEYGUARD_KEY_ACCESSORY = 0x1C12,
    KEYGUARD_KEY_ACCESSORY_HW = 0x1C26,
    KEYGUARD_KEY_HELP = 0x2C10,
    KEYGUARD_KEY_RESTORED = 0x4309,
};

// Own events.
enum : std::uint16_t {
    KEYGUARD_EV_MENU_1 = 0x8462,
    KEYGUARD_EV_MENU_2 = 0x8463,
    KEYGUARD_EV_CALL = 0x8464,
    KEYGUARD_EV_HELP = 0x8465,
    KEYGUARD_EV_ACCESSORY = 0x8466,
    KEYGUARD_EV_ALARM = 0x8467,
    KEYGUARD_EV_DISPLAY = 0x8468,
    KEYGUARD_EV_ACCESSORY_HW = 0x8469,
    KEYGUARD_EV_RESTORED = 0x846C,
};

// Panel notifications of the keyguard's panels and notes.
enum : std::uint16_t {
    KEYGUARD_NTF_NOTE_CLOSED = 0x41,
    KEYGUARD_NTF_KEY = 0x91,  // data: a KeyguardKeyData
    KEYGUARD_NTF_SOFT = 0x92,
    KEYGUARD_NTF_UNLOCK = 0x93,
    KEYGUARD_NTF_E001 = 0x94,
    KEYGUARD_NTF_ANY_KEY = 0x95,
    KEYGUARD_NTF_CANCEL = 0x97,
    KEYGUARD_NTF_HINT_NAV = 0x98,
    KEYGUARD_NTF_NAV = 0x99,
    KEYGUARD_NTF_END = 0x9A,
    KEYGUARD_NTF_E002_FIRST = 0x9B,
    KEYGUARD_NTF_E002_SECOND = 0x9C,
};
// The emergency panel's command: the digits to show (a UCS-2 string).
constexpr std::uint16_t KEYGUARD_CMD_DIGITS = 150;

// Key codes.
enum : std::uint16_t {
    KEYGUARD_KEY_NONE = 0xE000,
    KEYGUARD_KEY_F1 = 0xE001,
    KEYGUARD_KEY_F2 = 0xE002,
    KEYGUARD_KEY_SOFT1 = 0xE003,
    KEYGUARD_KEY_SOFT2 = 0xE004,
    KEYGUARD_KEY_SEND = 0xE005,
    KEYGUARD_KEY_END = 0xE006,
    KEYGUARD_KEY_UP = 0xE007,
    KEYGUARD_KEY_DOWN = 0xE008,
    KEYGUARD_KEY_LEFT = 0xE00D,
    KEYGUARD_KEY_RIGHT = 0xE00E,
};

// The data of a key notification (0x91): the key code at offset 2.
struct KeyguardKeyData {
    std::uint16_t reserved;
    std::uint16_t key;
};
static_assert(sizeof(KeyguardKeyData) == 4);

// States.
enum : std::uint8_t {
    KG_CREATED = 0,
    KG_LOCKED_NOTE = 1,
    KG_LOCKED_NOTE_CLOSING = 2,
    KG_LOCKED = 3,
    KG_ALERT_RELEASE = 5,
    KG_ALERT = 6,
    KG_UNLOCKED_NOTE = 7,
    KG_HINT = 8,
    KG_HINT_NAV = 9,
    KG_HINT_TO_UNLOCK = 10,
    KG_HINT_SOFT = 11,
    KG_HINT_KEY = 12,
    KG_LOCK_PENDING = 13,
    KG_RELOCK_ACCESSORY = 14,
    KG_SUSPENDED = 15,
    KG_UNLOCK_WINDOW = 16,
    KG_UNLOCK_FAILED = 17,
    KG_UNLOCK_REPEATED = 18,
    KG_LOCK_ACCESSORY = 19,
    KG_EMERGENCY = 20,
    KG_AUTO_ACCESSORY = 22,
    KG_DELAY_EDITOR = 23,
    KG_ARMED_PAUSED = 24,
    KG_ARMED = 25,
    KG_CALL_CHECK = 26,
    KG_EMERGENCY_CHECK = 27,
};

// Timer values in ticks of 5 ms.
constexpr std::uint16_t KEYGUARD_TICKS_NOTE = 300, KEYGUARD_TICKS_LOCKED = 500, KEYGUARD_TICKS_AGED = 64640,
                        KEYGUARD_TICKS_RELEASE = 200, KEYGUARD_TICKS_EMERGENCY = 800, KEYGUARD_TICKS_RUN = 60000;

constexpr unsigned KEYGUARD_HISTORY = 6;
constexpr unsigned KEYGUARD_DISPLAY_BYTES = 52;

// The stored delay decoded: minutes and seconds of 4 ASCII digits "MMSS"
// (a one-digit value is followed by a zero byte). False for anything else.
bool keyguard_delay_decode(const std::uint8_t* bytes, std::uint32_t length, std::uint8_t* minutes,
                           std::uint8_t* seconds);
// The ticks of an automatic delay: (minutes * 60 + seconds) * 200.
std::uint32_t keyguard_delay_ticks(unsigned minutes, unsigned seconds);
// An entered delay checked: 0 valid, 1 seconds corrected to 59, 2 too
// long (60:00 shown), 3 too short (00:10 shown); `digits` gets the four
// digits to store or show.
std::uint8_t keyguard_delay_validate(unsigned minutes, unsigned seconds, ucs2_char digits[5]);

struct multipart_number_req;
struct multipart_number_resp;

struct keyguardApplication {
    PanelApp base;
    SM_StateStackN<5> stack;
    void* pending_descriptor;
    OocWord pending_argument;
    void* editor;  // the delay editor while it runs
    // The values read of the last indication or answer that a trigger reads.
    std::uint8_t accessory_flags;
    std::uint8_t accessory_hw_flags;
    std::uint8_t call_active;
    std::uint8_t calls;
    std::uint8_t emergency_match;
    std::uint8_t emergency_length;
    std::uint8_t display[KEYGUARD_DISPLAY_BYTES];  // the last display context kept
    std::uint8_t current_display[KEYGUARD_DISPLAY_BYTES];
    std::uint16_t history[KEYGUARD_HISTORY + 1];  // key codes, oldest first, and 0
    ucs2_char digits[KEYGUARD_HISTORY + 1];       // the emergency digits, 0-terminated
    multipart_number_req* editor_request;         // while the delay editor runs
    multipart_number_resp* editor_result;
    ucs2_char delay_minutes[3];       // the delay shown to the editor
    ucs2_char delay_seconds[3];
    std::uint16_t delay_values[2];    // minutes, seconds of the editor's answer
    const ucs2_char* auto_subtitle;   // text id 2172 or 2173
    const KeyguardKeyData* key_data;
    std::uint16_t last_key;
    std::uint16_t locked_timeout;
    std::uint16_t auto_ticks;
    std::uint8_t auto_on;
    std::uint8_t accessory_flag;
    std::uint8_t alarm_pending;
    std::uint8_t released;
    std::uint8_t alert_kind;
    std::uint8_t navigation;
    std::uint8_t long_delay;
    std::uint8_t minutes, seconds;
    std::uint8_t remaining_minutes;
    std::uint8_t auto_allowed;
    std::uint8_t idle_seen;
    std::uint32_t timer;
    std::uint8_t timer_owner;
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_owner;
    std::uint8_t settings_state;
    // The delay's digits: stored (minutes then seconds) and shown.
    ucs2_char stored_digits[5];
    ucs2_char display_digits[7];
};

extern const OocClass keyguardApplication_Class;

// The panels and notes (UI data of the keyguard's).
struct PANEL_DEFINITION;
extern const PANEL_DEFINITION keyguard_lock_panel;
extern const PANEL_DEFINITION keyguard_unlocked_panel;
extern const PANEL_DEFINITION keyguard_emergency_panel;
extern const PANEL_DEFINITION keyguard_locked_note;
extern const PANEL_DEFINITION keyguard_unlocked_note;
extern const PANEL_DEFINITION keyguard_hint_note;
extern const PANEL_DEFINITION keyguard_star_note;
// The keypad-locked indicator of the idle screen: its id and attributes.
constexpr std::uint16_t KEYGUARD_INDICATOR = 0x03;
extern const OocWord keyguard_indicator_value[];
// The key data each bound key notifies.
const KeyguardKeyData* keyguard_key_data(std::uint16_t key);

// The text of the last confirmation or range note (a text id), null before
// one.
const ucs2_char* keyguard_last_note_text();

// Start-table creation: the static instance under the object number.
void keyguardApplication_create(std::uint16_t object);
keyguardApplication* keyguardApplication_get();
