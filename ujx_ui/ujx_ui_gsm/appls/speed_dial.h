// Speed dialling (dial_speedApplication, object 0xBB of the UI task): a
// single digit 2 to 9 in the idle editor, held for 0.8 s or confirmed with
// the call action, the menu's call selection or an accessory's call button,
// dials the number stored under that key. The location is read from the
// phonebook (memory 0xFF, list 14, location = the digit; a location may
// refer to another entry), the number is shown for 1.5 s and handed to
// Dial GSM Common. An empty location offers to store a number through the
// speed dials (spdmemApplication, for the key), and the new number is
// dialled. The
// application also owns the speed-dialling setting (settings store record
// 4) and its menu item 76.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kmf_params.h"
#include "panel.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "spdmem.h"
#include "ucs2.h"

constexpr std::uint16_t DIAL_SPEED_OBJECT = 0xBB;

// Resources it talks to.
constexpr std::uint8_t SPD_RES_CALL = 0x01;
constexpr std::uint8_t SPD_RES_PHONEBOOK = 0x03;
constexpr std::uint8_t SPD_RES_MENU = 0x18;
constexpr std::uint8_t SPD_RES_ACCESSORY = 0x1C;
constexpr std::uint8_t SPD_RES_STORE = 0x7A;

// The settings store's record: 1 speed dialling on, 0 off.
constexpr std::uint8_t SPD_RECORD_SETTING = 4;

// Menu items: the setting (76) and its choices; the menu's call selection.
constexpr std::uint16_t SPD_ITEM_SETTING = 76;
constexpr std::uint16_t SPD_ITEM_ON = 470;
constexpr std::uint16_t SPD_ITEM_OFF = 471;
constexpr std::uint8_t SPD_ITEM_TEXT_SLOT = 2;    // item 76's text
constexpr std::uint8_t SPD_CHOICE_SLOT = 3;       // byte 4 of a choice's selection
constexpr std::uint16_t SPD_MENU_CALL_SELECTION = 2224;

// Texts.
constexpr std::uint16_t SPD_TXT_OFF = 2334;        // item 76 while off
constexpr std::uint16_t SPD_TXT_NOTE_OFF = 2335;
constexpr std::uint16_t SPD_TXT_ON = 2336;         // item 76 while on
constexpr std::uint16_t SPD_TXT_NOTE_ON = 2337;
constexpr std::uint16_t SPD_TXT_NO_NUMBER = 2310;  // the location has an empty number
constexpr std::uint16_t SPD_TXT_NOT_READ = 2491;   // the location could not be read
constexpr std::uint16_t SPD_TXT_QUERY = 2799;      // assign a number to the empty key?
constexpr std::uint16_t SPD_TXT_QUERY_YES = 2746;
constexpr std::uint16_t SPD_TXT_QUERY_NO = 2765;

// Timer lengths in ticks.
constexpr std::uint16_t SPD_HOLD_TICKS = 160;  // a digit held
constexpr std::uint16_t SPD_SHOW_TICKS = 300;  // the number shown before it is dialled
constexpr std::uint16_t SPD_PAUSE_TICKS = 2;   // after an assignment, after an editor change

// The phonebook's speed-dial locations.
constexpr std::uint8_t SPD_PB_MEMORY = 0xFF;
constexpr std::uint8_t SPD_PB_LIST = 14;
// Sub-blocks of the read answer (the message parameters' ids).
constexpr std::uint8_t SPD_SB_RECORD = 1;
constexpr std::uint8_t SPD_SB_NAME = 7;
constexpr std::uint8_t SPD_SB_NUMBER = 11;
constexpr std::uint8_t SPD_SB_STATUS = 15;
constexpr std::uint8_t SPD_SB_REFERENCE = 26;

// Lengths.
constexpr std::size_t SPD_TEXT_MAX = 50;          // name and number, characters
constexpr std::size_t SPD_QUERY_RECORD = 768;
constexpr std::uint8_t SPD_ASSIGNMENT_KIND = SPDMEM_MODE_KEY;

// States.
enum : std::uint8_t {
    SPD_STATE_CREATED = 0,
    SPD_STATE_READING_SETTING = 1,
    SPD_STATE_HELD = 2,
    SPD_STATE_ASSIGNING = 3,
    SPD_STATE_QUERY = 4,
    SPD_STATE_ASSIGNED_PAUSE = 5,
    SPD_STATE_LOOKUP = 6,
    SPD_STATE_DIALLING = 7,
    SPD_STATE_CALL = 8,
    SPD_STATE_SHOWING = 9,
    SPD_STATE_IDLE = 10,
    SPD_STATE_IDLE_PANEL = 11,
    SPD_STATE_DIGIT = 12,
    SPD_STATE_CALL_STATUS = 14,
    SPD_STATE_KEY_HELD = 15,
    SPD_STATE_CHANGE_PAUSE = 16,
};

// Events of its own, from the messages it takes.
constexpr std::uint16_t SPD_EV_INCOMING = 0x8464;    // call server 0x05
constexpr std::uint16_t SPD_EV_INITIATED = 0x8465;   // CALL_CREATE_INITIATED_IND
constexpr std::uint16_t SPD_EV_ACCESSORY = 0x8469;   // accessory 0x1C26 (byte 2)
constexpr std::uint16_t SPD_EV_SETTING = 0x846B;     // settings store 0x7A01 (bytes 2, 3)
constexpr std::uint16_t SPD_EV_RELEASED = 0x846C;    // CALL_RELEASE_RESP
constexpr std::uint16_t SPD_EV_TERMINATED = 0x846D;  // CALL_TERMINATED_RESP
constexpr std::uint16_t SPD_EV_MENU = 0x846E;        // menu server 0x1802 (item, byte 4, byte 5)

// Its panels' notifications.
constexpr std::uint16_t SPD_NTF_CALL = 144;      // dial_call_panel: the call action
constexpr std::uint16_t SPD_NTF_HOLD = 146;      // idle panel: a key is held
constexpr std::uint16_t SPD_NTF_DOWN = 147;      // idle panel: a key went down
constexpr std::uint16_t SPD_NTF_UP = 148;        // idle panel: the key is up
constexpr std::uint16_t SPD_NTF_RELEASED = 151;  // hold panel: the key was let go
constexpr std::uint16_t SPD_NTF_CANCEL = 152;    // number panel: cancelled
// The number panel's items (panel commands with the value).
constexpr std::uint16_t SPD_ITEM_NAME = 154;
constexpr std::uint16_t SPD_ITEM_NUMBER = 155;
constexpr std::uint16_t SPD_ITEM_GRAPHIC = 156;

// The delegates it starts and their answers.
constexpr std::uint16_t SPD_CONFQ_QUESTION = 0x9082;
constexpr std::uint16_t SPD_CONFQ_ANSWER = 0x9085;
constexpr OocWord SPD_CONFQ_YES = 1;
// The speed dials (spdmem.h): started with SPDMEM_START and an SpdStart in
// mode 4 for the key, they answer SPDMEM_RESULT with 1 once a number is on
// the key.
constexpr std::uint16_t SPDMEM_ANSWER = SPDMEM_RESULT;
constexpr OocWord SPDMEM_STORED = SPDMEM_DONE;
constexpr std::uint16_t SPD_DELEGATE_END = 0x8460;

// The speed dials' start record: mode 4 (SPD_ASSIGNMENT_KIND) and the key.
using SpeedDialAssignment = SpdStart;

// A location as the phonebook answered it (speed_dial_answer_read).
enum : std::uint8_t {
    SPD_READ_NUMBER = 1,     // a number (or the reference to follow)
    SPD_READ_EMPTY_LOCATION = 16,  // the status sub-block says the location is empty
    SPD_READ_EMPTY_NUMBER = 17,
    SPD_READ_NO_RECORD = 18,
};
struct SpeedDialRead {
    std::uint8_t result;
    bool reference;                 // the record refers to another entry
    std::uint8_t ref_memory, ref_list, ref_number_id;
    std::uint16_t ref_location;
    ucs2_char name[SPD_TEXT_MAX + 1];
    ucs2_char number[SPD_TEXT_MAX + 1];
    std::uint8_t number_type;
};
// Reads a phonebook read answer (outside input: nothing outside the message
// is read, the texts are cut at SPD_TEXT_MAX). With `number_id` non-zero
// only the number sub-block of that id counts (a followed reference).
void speed_dial_answer_read(const std::uint8_t* payload, std::uint8_t number_id, SpeedDialRead* out);
// The number-type graphic (0x80000000 plus a built-in graphic).
std::uint32_t speed_dial_graphic(std::uint8_t number_type);

struct dial_speedApplication {
    PanelApp app;
    SM_StateStackN<3> stack;
    void* pending_panel;
    OocWord panel_argument;
    void* query;        // the confirmation query while it runs
    void* memory_app;   // the speed-dial memory application while it runs
    void* blank;        // the blank delegate holding the screen during the lookup
    OocWord* query_record;           // SPD_QUERY_RECORD bytes while the query runs
    SpeedDialAssignment* assignment; // while the memory application runs
    ucs2_char* name;    // SPD_TEXT_MAX + 1 characters
    ucs2_char* number;  // SPD_TEXT_MAX + 1 characters
    std::uint32_t graphic;
    std::uint16_t text_limit;
    std::uint8_t setting_value;  // record 4 as last known; 255 before the first reading
    std::uint8_t answer;         // the last delegate or dial answer
    std::uint8_t number_type;
    std::uint8_t enabled;        // as chosen in the menu
    // The reference the first answer gave (followed by the second read).
    std::uint8_t referred;       // 1 when the location referred to an entry
    std::uint8_t ref_memory, ref_list, ref_number_id;
    std::uint16_t ref_location;
    std::uint8_t digit;          // the key of the lookup, 2 to 9
    std::uint8_t reads;          // phonebook reads sent for this lookup
    std::uint32_t timer;
    std::uint8_t timer_use;      // the state that started the timer (2, 5, 9 or 16)
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_owner;
};
extern const OocClass dial_speedApplication_Class;

// Its panels; their layouts belong to the UI platform.
extern const PANEL_DEFINITION speed_dial_idle_panel;
extern const PANEL_DEFINITION speed_dial_hold_panel;
extern const PANEL_DEFINITION speed_dial_lookup_panel;
extern const PANEL_DEFINITION speed_dial_number_panel;

// Start-table creation (object 0xBB): the one static instance.
void dial_speedApplication_create(std::uint16_t object);
dial_speedApplication* dial_speed_get();
// Unregisters the instance (tests).
void dial_speed_destroy();

// The delegates it starts, provided by the contacts and messaging
// applications (0x9082 / 0x9085 and 0x9A60 / 0x9A61 above); null when none
// could be made.
void* confq_delegApplication_create(OocWord unused, void* caller);
