// alsApplication (object 0xB4 of the UI task): the alternate line service.
// At start it finds out whether the subscription has two voice lines (the
// SIM's CPHS information and customer service profile, or the info
// server's product entry 0x47), keeps the result and the selected line in
// the settings store (items 17 and 0), shows the line as an idle-screen
// indicator and in the line selection menu (items 294 to 297), switches
// the line from the menu or by a one-key entry in the idle editor, and
// locks the selection behind the PIN2 (asked of the security server).
// With the service on the SIM the line and the lock live on the card too.
#pragma once

#include <cstdint>

#include "note_panels.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint16_t ALS_APP_OBJECT = 0xB4;

// Menu items.
constexpr std::uint16_t ALS_ITEM_MENU = 294, ALS_ITEM_LINE1 = 295, ALS_ITEM_LINE2 = 296, ALS_ITEM_LOCK = 297;
// The slots the items report their selections with (byte 4 of message 0x00).
constexpr std::uint8_t ALS_SLOT_MENU = 2, ALS_SLOT_LINE1 = 3, ALS_SLOT_LINE2 = 4, ALS_SLOT_LOCK = 5;

// Settings store items.
constexpr std::uint8_t ALS_STORE_LINE = 0;     // 0 line 1, 1 line 2
constexpr std::uint8_t ALS_STORE_SERVICE = 17; // 0 none, 1 line on the SIM, 2 line in the phone

// Texts.
constexpr std::uint16_t ALS_TXT_LINE2_SELECTED_ITEM = 1475;  // item 294's second text with line 2
constexpr std::uint16_t ALS_TXT_UNLOCKED = 1476;
constexpr std::uint16_t ALS_TXT_LOCKED = 1477;
constexpr std::uint16_t ALS_TXT_LOCK = 1478;    // item 297 while not locked
constexpr std::uint16_t ALS_TXT_UNLOCK = 1480;  // item 297 while locked
constexpr std::uint16_t ALS_TXT_NOT_ALLOWED = 1481;
constexpr std::uint16_t ALS_TXT_LINE1_SELECTED_ITEM = 1482;  // item 294's second text with line 1
constexpr std::uint16_t ALS_TXT_LINE2_NOTE = 1483;
constexpr std::uint16_t ALS_TXT_LINE1_NOTE = 2411;

// The line indicator's graphics.
constexpr std::uint32_t ALS_GRAPHIC_LINE1 = 0x80000016, ALS_GRAPHIC_LINE2 = 0x80000017;

// Panel notifications.
constexpr std::uint16_t ALS_NOTIFY_CONFIRMED = 0x91;
constexpr std::uint16_t ALS_NOTIFY_SWITCH_KEY = 0x92;
// "Back" on the lock confirmation panel: as a PIN2 query left, the line
// panel again.
constexpr std::uint16_t ALS_NOTIFY_BACK = 0x93;

// The application's own events.
constexpr std::uint16_t ALS_EV_MENU_REQUEST = 0x8462;
constexpr std::uint16_t ALS_EV_MENU_CHANGE = 0x8463;
constexpr std::uint16_t ALS_EV_WRITE_ANSWER = 0x8464;
constexpr std::uint16_t ALS_EV_RESTORED = 0x8465;
constexpr std::uint16_t ALS_EV_LINE_CHANGED = 0x8466;

// States.
enum : std::uint8_t {
    ALS_CONSTRUCTED = 0,
    ALS_SIM_CHECK = 1,
    ALS_PIN2_QUERY = 2,
    ALS_LOCK_CONFIRM = 3,
    ALS_CPHS_CHECK = 4,
    ALS_PROFILE_CHECK = 5,
    ALS_LOCK_CHECK = 6,
    ALS_LINE_FETCH = 7,
    ALS_SIM_LINE_CHECK = 8,
    ALS_INFO_CHECK = 9,
    ALS_LOCK_WRITING = 10,
    ALS_SIM_LINE_FETCH = 11,
    ALS_SIM_LINE_WRITING = 12,
    ALS_STORING = 13,
    ALS_LINE_READY = 14,
    ALS_DORMANT = 15,
};

// The lock confirmation and the line panel; their layouts and keys are the
// UI platform's (the confirmation reports 0x91, the line panel 0x92).
extern const PANEL_DEFINITION LINE_CONFIRM_PANEL;
extern const PANEL_DEFINITION LINE_KEY_PANEL;
// The line indicator of the indicator service (indicator 4).
const PANEL_CHILD_ENTRY* LINE_INDICATOR();

struct alsApplication {
    PanelApp app;
    SM_StateStackN<3> stack;
    std::uint16_t write_selector;
    void* pending_descriptor;
    OocWord pending_argument;
    std::uint8_t answer[48];   // the SIM answer of the state
    std::uint8_t store[2];     // the settings store write: item, value
    std::uint8_t line_read[3]; // item, status, value
    std::uint8_t change[4];    // the last change indication
    ucs2_char editor_text[49];
    std::uint32_t sim_line_flags;
    std::uint8_t lock_value;
    std::uint8_t pin2_flag;
    std::uint8_t lock_flag;
    std::uint8_t service_flag;
    std::uint8_t line_bit_value;
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_owner;
    std::uint8_t menu_gate;
};
extern const OocClass alsApplication_Class;

// Whether the info server's settings answer (0x03) holds entry 0x47 with
// the value 0x01 0x01; every entry is read only within `length` bytes.
bool als_product_entry_on(const std::uint8_t* answer, std::uint32_t length);

// Start-table creation (object 0xB4): the one static instance.
void alsApplication_create(std::uint16_t object);
alsApplication* alsApplication_get();
// Unregisters the instance (tests).
void alsApplication_destroy();
