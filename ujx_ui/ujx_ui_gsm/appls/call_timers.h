// The call timers application (callt_ui_ujx2Application, object 0xBC of
// the UI task): counts call time per line while calls are up, one second
// per clock tick of the time server, keeps the counters in the settings
// store (records 11 and 12), shows them formatted in the call timers menu
// and clears those of the shown line after the security code has been
// given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel_app.h"
#include "sm_runtime.h"
#include "ucs2.h"

constexpr std::uint16_t CALL_TIMERS_OBJECT = 0xBC;

// Resources it talks to.
constexpr std::uint8_t CALLT_RES_CALL = 0x01;
constexpr std::uint8_t CALLT_RES_MENU = 0x18;
constexpr std::uint8_t CALLT_RES_TIME = 0x19;
constexpr std::uint8_t CALLT_RES_RESTORE = 0x30;
constexpr std::uint8_t CALLT_RES_STORE = 0x7A;

// Settings store records.
constexpr std::uint8_t CALLT_RECORD_LINE = 0;
constexpr std::uint8_t CALLT_RECORD_COUNTERS = 11;
constexpr std::uint8_t CALLT_RECORD_TOTAL = 12;
constexpr std::size_t CALLT_COUNTERS_SIZE = 33;  // 8 x 32-bit big-endian and the tag

// Menu items.
constexpr std::uint16_t CALLT_ITEM_MENU = 50;
constexpr std::uint16_t CALLT_ITEM_CURRENT = 96;
constexpr std::uint16_t CALLT_ITEM_ALL = 97;
constexpr std::uint16_t CALLT_ITEM_RECEIVED = 98;
constexpr std::uint16_t CALLT_ITEM_DIALLED = 99;
constexpr std::uint16_t CALLT_ITEM_CLEAR = 100;
constexpr std::uint16_t CALLT_ITEM_TOTAL = 1370;

// Texts.
constexpr std::uint16_t CALLT_TXT_CURRENT = 1457;  // item 96 while a call is up
constexpr std::uint16_t CALLT_TXT_LAST = 2185;     // item 96 after the last call
constexpr std::uint16_t CALLT_TXT_NOT_ALLOWED = 2316;
constexpr std::uint16_t CALLT_TXT_SEPARATOR = 2426;
constexpr std::uint16_t CALLT_TXT_CLEARED = 2883;

// The counters, in the record's order.
enum : std::uint8_t {
    CALLT_RECEIVED_1 = 0,
    CALLT_RECEIVED_2,
    CALLT_DIALLED_1,
    CALLT_DIALLED_2,
    CALLT_CURRENT_1,
    CALLT_CURRENT_2,
    CALLT_ALL_1,
    CALLT_ALL_2,
    CALLT_COUNTERS
};

// Record tags.
constexpr std::uint8_t CALLT_TAG_PERIODIC = 0;
constexpr std::uint8_t CALLT_TAG_CLEARED = 4;

// Modes.
enum : std::uint8_t {
    CALLT_MODE_CREATED = 0,
    CALLT_MODE_RUNNING = 1,
    CALLT_MODE_READ_LINE = 2,
    CALLT_MODE_READ_COUNTERS = 3,
    CALLT_MODE_READ_TOTAL = 4,
};

// The displayed call of a multiparty call; no multiparty line.
constexpr std::uint8_t CALLT_MULTIPARTY_CALL = 126;
constexpr std::uint8_t CALLT_NO_LINE = 255;
constexpr unsigned CALLT_CALLS = 6;
// Seconds after which the counters are stored during a call.
constexpr std::uint32_t CALLT_STORE_PERIOD = 60;
// Where the total starts again from 0; the counters shown wrap here.
constexpr std::uint32_t CALLT_TOTAL_WRAP = 1640261632u;
constexpr std::uint32_t CALLT_FORMAT_WRAP = 3600000000u;
constexpr std::size_t CALLT_TEXT = 13;

// Events of its own.
constexpr std::uint16_t CALLT_EV_RESET = 0x8464;
constexpr std::uint16_t CALLT_EV_SELECTED = 0x8465;
constexpr std::uint16_t CALLT_EV_CONFERENCE = 0x8466;
constexpr std::uint16_t CALLT_EV_CONNECTED = 0x8467;
constexpr std::uint16_t CALLT_EV_RELEASING = 0x8468;
constexpr std::uint16_t CALLT_EV_RELEASED = 0x8469;
constexpr std::uint16_t CALLT_EV_SPLIT = 0x846A;
constexpr std::uint16_t CALLT_EV_SWAP = 0x846B;
constexpr std::uint16_t CALLT_EV_TERMINATED = 0x846C;
constexpr std::uint16_t CALLT_EV_CODE_DONE = 0x846D;
constexpr std::uint16_t CALLT_EV_CODE_ERROR = 0x846E;
constexpr std::uint16_t CALLT_EV_MENU = 0x846F;
constexpr std::uint16_t CALLT_EV_SETTING = 0x8470;
constexpr std::uint16_t CALLT_EV_TICK = 0x8471;

struct CallTimersCall {
    std::uint8_t id;         // 0: a free entry
    std::uint8_t line;       // 0 or 1
    std::uint8_t direction;  // 1 received, any other dialled
    std::uint8_t multiparty;
};

struct callt_ui_ujx2Application {
    PanelApp app;
    SM_StateStackN<2> stack;
    std::uint16_t spare;
    OocWord panel_words[2];
    std::uint32_t counters[CALLT_COUNTERS];
    std::uint8_t tag;
    CallTimersCall call;
    CallTimersCall calls[CALLT_CALLS];
    std::uint32_t total;
    ucs2_char current_text[CALLT_TEXT];
    ucs2_char all_text[CALLT_TEXT];
    ucs2_char dialled_text[CALLT_TEXT];
    ucs2_char received_text[CALLT_TEXT];
    std::uint8_t call_pair[2];
    std::uint16_t menu_item;
    std::uint8_t menu_kind;
    std::uint32_t store_countdown;
    std::uint16_t selected_item;
    std::uint16_t shown_item;
    std::uint8_t displayed_call;
    std::uint8_t selected_line;
    std::uint8_t multiparty_line;
    std::uint8_t displayed_line;
    std::uint8_t display_on;
    std::uint8_t reset_scope;
    std::uint8_t clear_requested;
    std::uint8_t security_cause;
    std::uint8_t mode;
};
extern const OocClass callt_ui_ujx2Application_Class;

// Start-table creation (object 0xBC): the one static instance.
void callt_ui_ujx2Application_create(std::uint16_t object);
callt_ui_ujx2Application* call_timers_get();
// Unregisters the instance (tests).
void call_timers_destroy();

// `seconds` (modulo 3,600,000,000) as hours:minutes:seconds, each part
// below 10 with a leading 0, the parts separated by `separator` (null: ':');
// cut to CALLT_TEXT - 1 characters, zero-terminated.
void call_timers_format(std::uint32_t seconds, const ucs2_char* separator, ucs2_char (&out)[CALLT_TEXT]);
