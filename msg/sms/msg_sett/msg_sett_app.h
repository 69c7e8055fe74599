// msg_sett_appApplication: the message engine's settings in two menus of
// the menu server. Menu 0x0752 holds the engine's settings object A (one
// setting: how a message is read), menu 0x0766 its settings object B, the
// MMS settings (reception, retrieval, advertisements, keeping sent
// messages). When the user opens one of the two menus the application
// fills in the current value text of each setting and marks its current
// value, greys out the settings that do not apply, and when a value is
// chosen writes it to the settings object, saves it and confirms with a
// note (a failed save shows the error note and keeps the old value).
//
// One static instance: the UI task's start table creates it on demand
// under object 0xD9 (no owner) when the menu server reports to it; it ends
// when the settings menu is left or closed, and a later creation uses the
// same storage again.
#pragma once

#include <cstdint>

#include "note_panels.h"
#include "ooc.h"
#include "panel_app.h"
#include "sm_runtime.h"

constexpr std::uint16_t MSG_SETT_APP_OBJECT = 0xD9;

// ---- Events ----
constexpr std::uint16_t MSG_SETT_APP_START = 0xC012;
constexpr std::uint16_t MSG_SETT_APP_DELETE = 0x8460;
constexpr std::uint16_t MSG_SETT_APP_VALUES_WANTED = 0x8462;  // (item id)
constexpr std::uint16_t MSG_SETT_APP_MENU_EVENT = 0x8463;     // (item id, kind)
constexpr std::uint16_t MSG_SETT_APP_NOTE_ENDED = 0x41;       // panel notification (0x41, end value, key)

// ---- Menu items ----
enum : std::uint16_t {
    MSG_SETT_MENU_A = 0x0752,
    MSG_SETT_ITEM_A = 0x06FC,
    MSG_SETT_A_LIST_FIRST = 0x06FD,   // value 2
    MSG_SETT_A_WHOLE = 0x06FE,        // value 3 (and any other than 2)
    MSG_SETT_MENU_B = 0x0766,
    MSG_SETT_ITEM_RECEPTION = 0x0767,
    MSG_SETT_RECEPTION_ALWAYS = 0x0768,  // 1
    MSG_SETT_RECEPTION_HOME = 0x0769,    // 2
    MSG_SETT_RECEPTION_NEVER = 0x076A,   // 0
    MSG_SETT_ITEM_RETRIEVAL = 0x076B,
    MSG_SETT_RETRIEVE = 0x076C,          // 1
    MSG_SETT_REJECT = 0x076D,            // 0
    MSG_SETT_ITEM_ADVERTS = 0x076E,
    MSG_SETT_ADVERTS_ON = 0x076F,        // 1
    MSG_SETT_ADVERTS_OFF = 0x0770,       // 0
    MSG_SETT_ITEM_KEEP_SENT = 0x0771,
    MSG_SETT_KEEP_SENT_OFF = 0x0772,     // 0
    MSG_SETT_KEEP_SENT_ON = 0x0773,      // 1
};

// Kinds of the menu server's selections (byte 4) and item events.
constexpr std::uint8_t MSG_SETT_KIND_CHOSEN = 2, MSG_SETT_KIND_BACK = 3, MSG_SETT_KIND_CLOSED = 8;

// ---- Texts ----
enum : std::uint16_t {
    MSG_SETT_TXT_A_LIST_FIRST = 0x0442,
    MSG_SETT_TXT_A_WHOLE = 0x043A,
    MSG_SETT_TXT_ALWAYS = 0x0362,
    MSG_SETT_TXT_HOME = 0x0360,
    MSG_SETT_TXT_NEVER = 0x0361,
    MSG_SETT_TXT_RETRIEVE = 0x035A,
    MSG_SETT_TXT_REJECT = 0x035B,
    MSG_SETT_TXT_KEEP_OFF = 0x026F,
    MSG_SETT_TXT_KEEP_ON = 0x0270,
    MSG_SETT_TXT_SAVED_A = 0x042D,
    MSG_SETT_TXT_SAVED_RECEPTION = 0x0349,
    MSG_SETT_TXT_SAVED_RETRIEVAL = 0x034B,
    MSG_SETT_TXT_SAVED_ADVERTS = 0x0348,
    MSG_SETT_TXT_SAVED_KEEP_OFF = 0x0344,
    MSG_SETT_TXT_SAVED_KEEP_ON = 0x0345,
    MSG_SETT_TXT_NOT_SAVED = 0x090D,
};

// The confirmation after a save and the error note of a failed one.
inline const PANEL_DEFINITION& msg_sett_confirmation_note() { return NOTE_WAIT; }
inline const PANEL_DEFINITION& msg_sett_error_note() { return NOTE_WARNING; }

// ---- States ----
enum : std::uint8_t {
    MSG_SETT_ENDED = 0,
    MSG_SETT_WAIT_MENU = 1,   // waiting for one of the two settings menus
    MSG_SETT_VALUE_MENU = 2,  // inside it, waiting for a value
    MSG_SETT_NOTE = 3,        // the note of a save shown
};
// Menu levels.
constexpr std::uint8_t MSG_SETT_LEVEL_MENUS = 1, MSG_SETT_LEVEL_VALUES = 2;
constexpr std::uint8_t MSG_SETT_B_ITEMS = 4;

struct msg_sett_appApplication {
    PanelApp app;
    SM_StateStackN<3> stack;
    std::uint16_t first_pass;     // after a note: its outcome (0 the end key, 1 otherwise)
    text_param note;              // the text of the note shown
    std::uint8_t* values;         // B's four values (engine heap), while menu B is filled in
    std::uint16_t* item_ids;      // B's four setting items (engine heap)
    std::uint32_t note_end;       // first end value of the last note
    std::uint8_t selection_kind;  // byte 4 of the last selection
    std::uint16_t selected_item;  // its item
    std::uint16_t a_item;
    std::uint8_t a_value;
    std::uint8_t item_index;      // 1-based, of the item being filled in / chosen
    std::uint8_t item_count;      // 1 for menu A, 4 for menu B
    std::uint8_t save_result;     // non-zero: the last save succeeded
    std::uint8_t state;
    std::uint8_t panel_state;     // SM_PANEL_*
    std::uint8_t menu_level;
    std::uint16_t menu;           // the settings menu open (0x0752 or 0x0766)
    void* pending_descriptor;     // a panel to reopen (SM_PanelClosed)
    OocWord pending_parent;
};

extern const OocClass msg_sett_appApplication_Class;

// The application under `object` (its static instance, constructed anew
// when it is not alive); the instance.
void* msg_sett_appApplication_create(std::uint16_t object);
// The start-table entry (create on demand, no owner).
void msg_sett_appApplication_start_entry(std::uint16_t object);
// The instance while it is alive (registered), else null.
msg_sett_appApplication* msg_sett_app_instance();

// The value item and the value text of a stored
// value of a setting (`setting` 0 for A, 1 to 4 for B's items); false for a
// setting outside them or a value of B's items 1 and 2 outside their lists.
// A's values other than 2 read as 0x06FE; B's flags (items 3 and 4) other
// than 0 read as on.
bool msg_sett_value_of(std::uint8_t setting, std::uint8_t value, std::uint16_t* value_item, std::uint16_t* text);
