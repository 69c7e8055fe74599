// The advice of charge application (aoc_applApplication, object 0xB5 of the
// UI task): the call-cost menus over the charge server (resource 7). It
// shows the server's values in the menu, keeps the idle screen's charge
// indicators in step, and lets the user set or clear the charge limit,
// choose between units and currency and enter the currency and the price
// per unit. The values live in the server; the application keeps only
// their texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "note_panels.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint16_t AOC_APPL_OBJECT = 0xB5;

// Resources it talks to.
constexpr std::uint8_t AOC_APPL_RES_CALL = 0x01;
constexpr std::uint8_t AOC_APPL_RES_SERVER = 0x07;
constexpr std::uint8_t AOC_APPL_RES_MENU = 0x18;
constexpr std::uint8_t AOC_APPL_RES_STORE = 0x7A;
constexpr std::uint8_t AOC_APPL_RECORD_NUMBER_FORMAT = 6;
constexpr std::uint8_t AOC_APPL_COMMA_FORMAT = 8;

// Menu items of the call-cost menus.
constexpr std::uint16_t AOC_ITEM_COSTS = 51;         // hidden until the card's values are read
constexpr std::uint16_t AOC_ITEM_MENU = 82;          // the call-cost menu
constexpr std::uint16_t AOC_ITEM_LIMIT = 84;         // the charge limit menu
constexpr std::uint16_t AOC_ITEM_SHOW_IN = 86;       // units or currency
constexpr std::uint16_t AOC_ITEM_CURRENCY = 87;
constexpr std::uint16_t AOC_ITEM_UNITS = 88;
constexpr std::uint16_t AOC_ITEM_LAST_CALL = 101;
constexpr std::uint16_t AOC_ITEM_ALL_CALLS = 102;
constexpr std::uint16_t AOC_ITEM_LIMIT_ON = 103;
constexpr std::uint16_t AOC_ITEM_LIMIT_OFF = 104;
constexpr std::uint16_t AOC_ITEM_CLEAR = 105;

// Texts.
constexpr std::uint16_t AOC_TXT_CHARGE_INDICATOR = 205;
constexpr std::uint16_t AOC_TXT_ALL_CURRENCY = 1472;
constexpr std::uint16_t AOC_TXT_ALL_UNITS = 1474;
constexpr std::uint16_t AOC_TXT_LIMIT_SET = 1663;
constexpr std::uint16_t AOC_TXT_LIMIT_CLEARED = 1664;
constexpr std::uint16_t AOC_TXT_LIMIT_PROMPT_CURRENCY = 1665;
constexpr std::uint16_t AOC_TXT_CAUSE_3C = 1672;
constexpr std::uint16_t AOC_TXT_CLEARED = 1809;
constexpr std::uint16_t AOC_TXT_SHOW_CURRENCY = 1828;
constexpr std::uint16_t AOC_TXT_SHOW_UNITS = 1829;
constexpr std::uint16_t AOC_TXT_CURRENCY_SET = 1830;
constexpr std::uint16_t AOC_TXT_UNITS_SET = 1831;
constexpr std::uint16_t AOC_TXT_CURRENCY_PROMPT = 1833;
constexpr std::uint16_t AOC_TXT_REFUSED = 2158;
constexpr std::uint16_t AOC_TXT_LAST_CURRENCY = 2184;
constexpr std::uint16_t AOC_TXT_LAST_UNITS = 2186;
constexpr std::uint16_t AOC_TXT_LIMIT_ON = 2193;
constexpr std::uint16_t AOC_TXT_LIMIT_PROMPT_UNITS = 2279;
constexpr std::uint16_t AOC_TXT_NO_NETWORK = 2302;
constexpr std::uint16_t AOC_TXT_NOT_ALLOWED = 2316;
constexpr std::uint16_t AOC_TXT_NOT_DONE = 2317;
constexpr std::uint16_t AOC_TXT_PIN2_BLOCKED = 2387;
constexpr std::uint16_t AOC_TXT_NOT_FOUND = 2535;
constexpr std::uint16_t AOC_TXT_CLEAR = 2765;
constexpr std::uint16_t AOC_TXT_PRICE_PROMPT = 2947;
constexpr std::uint16_t AOC_TXT_LIMIT_OFF = 2948;

// The editors (open panel ids) and their panels.
constexpr std::uint8_t AOC_EDITOR_LIMIT_UNITS = 22;
constexpr std::uint8_t AOC_EDITOR_LIMIT_CURRENCY = 23;
constexpr std::uint8_t AOC_EDITOR_CURRENCY = 25;
constexpr std::uint8_t AOC_EDITOR_PRICE = 27;
extern const PANEL_DEFINITION AOC_NUMBER_PANEL;  // limit and price
extern const PANEL_DEFINITION AOC_TEXT_PANEL;    // currency

// Panel commands and notifications of the entry panels.
constexpr std::uint16_t AOC_CMD_PROMPT = 0x160;
constexpr std::uint16_t AOC_CMD_MAX_LENGTH = 0x162;
constexpr std::uint16_t AOC_CMD_INPUT_MODE = 0x168;
constexpr std::uint16_t AOC_CMD_TEXT = 0x16C;
constexpr std::uint16_t AOC_CMD_CASE = 0x16D;
constexpr std::uint16_t AOC_CMD_CLEAR_KEY = 0x16F;
constexpr std::uint16_t AOC_NTF_CLOSED = 346;
constexpr std::uint16_t AOC_NTF_END = 349;
constexpr std::uint16_t AOC_NTF_BACK = 355;
constexpr std::uint16_t AOC_NTF_ACCEPT = 356;
constexpr std::uint16_t AOC_NTF_DECIMAL = 358;
constexpr std::uint16_t AOC_NTF_OK = 370;
constexpr std::uint16_t AOC_NTF_TEXT = 373;

// Menu modes.
constexpr std::uint8_t AOC_MODE_MAIN = 5;
constexpr std::uint8_t AOC_MODE_LIMIT = 8;
constexpr std::uint8_t AOC_MODE_SHOW_IN = 19;

// States.
enum : std::uint8_t {
    AOC_ST_CREATED = 0,
    AOC_ST_LIMIT_STATUS = 1,
    AOC_ST_VALUES_AFTER_LIMIT = 2,
    AOC_ST_LIMIT_MENU_CHANGED = 3,
    AOC_ST_MENUS_LEFT = 4,
    AOC_ST_MAIN = 5,
    AOC_ST_LIMIT_CLEARED = 6,
    AOC_ST_LIMIT_WRITTEN = 7,
    AOC_ST_LIMIT_MENU = 8,
    AOC_ST_VALUES_AFTER_CHANGE = 9,
    AOC_ST_STARTED = 10,
    AOC_ST_IDLE = 11,
    AOC_ST_FULL_READ = 12,
    AOC_ST_READ_ALL = 13,
    AOC_ST_CURRENCY_STATUS = 14,
    AOC_ST_INFO = 15,
    AOC_ST_PRICE_CLEARED = 16,
    AOC_ST_CURRENCY_WRITTEN = 17,
    AOC_ST_PRICE_WRITTEN = 18,
    AOC_ST_SHOW_IN_MENU = 19,
    AOC_ST_VALUES_AFTER_INFO = 20,
    AOC_ST_VALUES_FOR_LIMIT = 21,
    AOC_ST_LIMIT_UNITS_EDITOR = 22,
    AOC_ST_LIMIT_CURRENCY_EDITOR = 23,
    AOC_ST_FORMAT_FOR_CURRENCY = 24,
    AOC_ST_CURRENCY_EDITOR = 25,
    AOC_ST_FORMAT_FOR_PRICE = 26,
    AOC_ST_PRICE_EDITOR = 27,
    AOC_ST_VALUES_FOR_PRICE = 28,
};

// The charge cache's places (bytes) and flags.
constexpr std::size_t AOC_CACHE_SIZE = 384;
constexpr std::size_t AOC_CACHE_METER = 0;
constexpr std::size_t AOC_CACHE_LAST_CALL = 62;
constexpr std::size_t AOC_CACHE_IDLE = 124;
constexpr std::size_t AOC_CACHE_LIMIT = 186;
constexpr std::size_t AOC_CACHE_CURRENCY = 248;
constexpr std::size_t AOC_CACHE_PRICE = 256;
constexpr std::size_t AOC_CACHE_CURRENCY_FLAG = 380;
constexpr std::size_t AOC_CACHE_LIMIT_FLAG = 381;
constexpr std::size_t AOC_CACHE_UPDATE_FLAG = 382;
constexpr std::size_t AOC_TEXT_UNITS = 31;      // a value text and its terminator
constexpr std::size_t AOC_APPL_CURRENCY_UNITS = 4;   // three characters and the terminator

// Events of its own.
constexpr std::uint16_t AOC_EV_MENU_OPENED = 0x8462;
constexpr std::uint16_t AOC_EV_MENU_LEFT = 0x8463;
constexpr std::uint16_t AOC_EV_LIMIT_STATUS = 0x8464;
constexpr std::uint16_t AOC_EV_VALUE_CHANGE = 0x8465;
constexpr std::uint16_t AOC_EV_RELEASED = 0x8466;
constexpr std::uint16_t AOC_EV_TERMINATED = 0x8467;
constexpr std::uint16_t AOC_EV_MENU_RECORD = 0x8468;
constexpr std::uint16_t AOC_EV_READ_ALL = 0x8469;
constexpr std::uint16_t AOC_EV_CURRENCY_STATUS = 0x846B;
constexpr std::uint16_t AOC_EV_CALL_EVENT = 0x846C;

// A status answer (0x15 to 0x18): failed, its id, the cause when failed.
struct AocStatus {
    std::uint8_t failed;
    std::uint8_t id;
    std::uint8_t cause;
};

// A message kept by the application: a copy of its payload.
struct AocKept {
    std::uint8_t* bytes;
    std::uint32_t size;
};

struct aoc_applApplication {
    PanelApp app;
    SM_StateStackN<3> stack;
    std::uint16_t spare;
    void* pending_descriptor;
    OocWord pending_argument;
    void* blank;
    AocKept value_change;
    AocKept last_answer;
    AocKept store_message;
    std::uint8_t* cache;
    ucs2_char* limit_text;
    ucs2_char* currency_text;
    ucs2_char* price_text;
    OocWord label_102, label_101;
    const ucs2_char* value_102;
    const ucs2_char* value_101;
    AocStatus server_status;
    std::uint8_t menu_record[4];
    std::uint8_t read_code;
    std::uint8_t write_code;
    ucs2_char write_text[AOC_TEXT_UNITS];
    std::uint8_t start_answer[4];
    std::uint8_t tick_record[4];
    AocStatus limit_status;
    std::uint8_t info_selector;
    const ucs2_char* editor_start;
    std::uint16_t selected_item;
    std::uint16_t menu_item;
    std::uint16_t edit_length;
    std::uint8_t selected_kind;
    std::uint8_t menu_kind;
    std::uint8_t menu_flag;  // byte 5 of the selection
    std::uint8_t origin_state;
    std::uint8_t separator_present;
    std::uint8_t price_edited;
    std::uint8_t comma_separator;
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_id;
    std::uint8_t menu_mode;
};
extern const OocClass aoc_applApplication_Class;

// Start-table creation (object 0xB5): the one static instance.
void aoc_applApplication_create(std::uint16_t object);
aoc_applApplication* aoc_appl_get();
// Unregisters the instance and frees what it holds (tests).
void aoc_appl_destroy();

// The charge cache's text at `offset`, empty before the first start.
std::u16string aoc_appl_cache_text(std::size_t offset);

// ---- Test view ----
// The panel commands sent to the open editor, in order: {code, value}
// (the value a text reference or a number).
struct AocPanelCommand {
    std::uint16_t code;
    OocWord value;
};
std::vector<AocPanelCommand> aoc_appl_panel_commands();
void aoc_appl_panel_commands_clear();
