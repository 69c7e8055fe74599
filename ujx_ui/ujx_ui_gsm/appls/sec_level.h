// The security settings application (second_sec_levelApplication, object
// 0xC7 of the UI task): the PIN code request (menu item 80) and the
// security level (item 79). It keeps both items' value texts current from
// start-up on, switches the PIN request after the PIN has been entered and
// changes the level after the security code has been entered, through the
// security server (resource 8); the SIM server (resource 9) tells whether
// the card lets the PIN request be switched off.
#pragma once

#include <cstdint>

#include "note_panels.h"
#include "panel_app.h"
#include "sec_msg.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint16_t SEC_LEVEL_OBJECT = 0xC7;

// Resources it talks to.
constexpr std::uint8_t SEC_LEVEL_RES_SIM = 9;
constexpr std::uint8_t SEC_LEVEL_RES_MENU = 0x18;
constexpr std::uint8_t SEC_LEVEL_RES_RESTORE = 0x30;

// Menu items: the level and the PIN request of the security settings, the
// universal PIN's item, the on/off list and the level list.
constexpr std::uint16_t SEC_ITEM_LEVEL = 79;
constexpr std::uint16_t SEC_ITEM_PIN_REQUEST = 80;
constexpr std::uint16_t SEC_ITEM_UPIN = 1869;
constexpr std::uint16_t SEC_ITEM_ON = 999;
constexpr std::uint16_t SEC_ITEM_OFF = 1000;
constexpr std::uint16_t SEC_ITEM_LEVEL_0 = 1001;
constexpr std::uint16_t SEC_ITEM_LEVEL_3 = 1002;
constexpr std::uint16_t SEC_ITEM_LEVEL_2 = 1003;
// The activation types (byte 4 of the item chosen) of items 79 and 80.
constexpr std::uint8_t SEC_ACTIVATION_LEVEL = 4;
constexpr std::uint8_t SEC_ACTIVATION_PIN_REQUEST = 8;

// Texts.
constexpr std::uint16_t SEC_TXT_PIN_PROMPT = 2385;
constexpr std::uint16_t SEC_TXT_CODE_PROMPT = 2495;
constexpr std::uint16_t SEC_TXT_LEVEL_0 = 2503, SEC_TXT_LEVEL_2 = 2505, SEC_TXT_LEVEL_3 = 2501;
constexpr std::uint16_t SEC_TXT_REQUEST_OFF = 2396, SEC_TXT_REQUEST_ON = 2398;
constexpr std::uint16_t SEC_TXT_NOTE_OFF = 2397, SEC_TXT_NOTE_ON = 2399;
constexpr std::uint16_t SEC_TXT_NOTE_LEVEL_0 = 2504, SEC_TXT_NOTE_LEVEL_2 = 2506, SEC_TXT_NOTE_LEVEL_3 = 2502;
constexpr std::uint16_t SEC_TXT_WRONG_CODE = 1781;
constexpr std::uint16_t SEC_TXT_BLOCKED = 1698;
constexpr std::uint16_t SEC_TXT_NOT_ALLOWED = 2316;

// Events of its own.
constexpr std::uint16_t SEC_LEVEL_EV_IGNORED = 0x8462;
constexpr std::uint16_t SEC_LEVEL_EV_CANCEL = 0x8463;
constexpr std::uint16_t SEC_LEVEL_EV_SECURITY = 0x8464;  // (sec_event_ind*)
constexpr std::uint16_t SEC_LEVEL_EV_RESTORE = 0x8465;   // (extent)

// Modes.
enum : std::uint8_t {
    SEC_MODE_CREATED = 0,
    SEC_MODE_SERVICE_TABLE = 1,
    SEC_MODE_CODE_IN_USE = 2,
    SEC_MODE_WAIT_PIN_EVENT = 3,
    SEC_MODE_LEVEL = 4,
    SEC_MODE_VERIFY = 5,
    SEC_MODE_MENU = 6,
    SEC_MODE_ENTRY = 7,
    SEC_MODE_SIM_STATE = 8,
    SEC_MODE_CHANGE = 10,
    SEC_MODE_REQUEST_STATE = 11,
};

// Step ids of the step stack.
enum : std::uint16_t {
    SEC_STEP_VERIFY = 1,
    SEC_STEP_STARTUP = 2,
    SEC_STEP_CODE_IN_USE = 3,
    SEC_STEP_STARTUP_REQUEST = 4,
    SEC_STEP_ITEM_REQUEST = 5,
    SEC_STEP_STARTUP_LEVEL = 6,
    SEC_STEP_SERVICE_TABLE = 7,
};

// The wanted-panel id of the code entry.
constexpr std::uint8_t SEC_PANEL_CODE_ENTRY = 7;
// PIN type not known yet.
constexpr std::uint8_t SEC_PIN_TYPE_UNKNOWN = 99;

struct second_sec_levelApplication {
    PanelApp app;
    SM_StateStackN<2> steps;
    void* pending_descriptor;
    OocWord pending_argument;
    std::uint8_t sim_answer[16];
    bool sim_answer_kept;
    sec_event_ind last_event;
    sec_resp state_error;
    sec_resp state_answer;
    std::uint32_t shown_level;
    sec_resp verify_error, verify_done;
    const ucs2_char* prompt;
    ucs2_char* entered;  // the PIN buffer or the security code buffer
    sec_state_info_resp security_state;
    std::uint16_t chosen_item;
    text_param note_params;
    std::uint8_t max_length;
    std::uint8_t pin_type;
    std::uint8_t request_on;
    std::uint8_t entry_type;
    std::uint8_t restore_extent;
    std::uint8_t mode;
    std::uint8_t panel_id;
    std::uint8_t panel_state;
    std::uint8_t recorded_mode;
};
extern const OocClass second_sec_levelApplication_Class;

// Start-table creation (object 0xC7): the one static instance.
void second_sec_levelApplication_create(std::uint16_t object);
second_sec_levelApplication* sec_level_get();
// Unregisters the instance (tests).
void sec_level_destroy();
// The literal text of the universal PIN's prompt and items.
extern const ucs2_char SEC_MISSING_TEXT[];
