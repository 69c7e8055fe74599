// helpApplication: the static UI application of resource 0x2C that shows
// short help texts for other objects. A request names a text of the
// built-in help table (HELP_INDEX_REQ) or carries the text (HELP_TEXT_REQ);
// the answer gives a result code and, when the text may be shown, the text
// stays in the help panel until the user dismisses it or its time-out ends
// it. The user switches help texts on and off through a menu item of the
// menu server; the setting is one byte in permanent memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "panel_app.h"
#include "pmm_defrec.h"
#include "sm_runtime.h"

constexpr std::uint16_t HELP_APP_OBJECT = 0x43;
constexpr std::uint8_t HELP_RESOURCE = 0x2C;

// ---- Messages of resource 0x2C (multi-byte fields big-endian) ----

constexpr std::uint8_t HELP_INDEX_REQ = 0x01;
constexpr std::uint8_t HELP_TEXT_REQ = 0x02;
constexpr std::uint8_t HELP_INDEX_RESP = 0x03;
constexpr std::uint8_t HELP_TEXT_RESP = 0x04;

struct HELP_INDEX_REQ_MSG {
    std::uint8_t transaction;
    std::uint8_t id;        // HELP_INDEX_REQ
    std::uint8_t index[2];  // 0 to 200
    std::uint8_t type;
};
// Followed by the text: UCS-2 big-endian, zero-terminated inside the payload.
struct HELP_TEXT_REQ_MSG {
    std::uint8_t transaction;
    std::uint8_t id;  // HELP_TEXT_REQ
    std::uint8_t type;
    std::uint8_t unused;
};
struct HELP_RESP_MSG {
    std::uint8_t transaction;  // 0
    std::uint8_t id;           // HELP_INDEX_RESP or HELP_TEXT_RESP
    std::uint8_t code;
    std::uint8_t zero;
};

// Help types.
constexpr std::uint8_t HELP_TYPE_WHEN_ON = 1;
constexpr std::uint8_t HELP_TYPE_ALWAYS = 2;

// Result codes.
constexpr std::uint8_t HELP_CODE_SHOWN = 0;
constexpr std::uint8_t HELP_CODE_NO_TEXT = 1;
constexpr std::uint8_t HELP_CODE_BAD_REQUEST = 2;
constexpr std::uint8_t HELP_CODE_TYPE_NOT_SHOWN = 3;
constexpr std::uint8_t HELP_CODE_CALL_REFUSED = 5;
constexpr std::uint8_t HELP_CODE_TEXTS_OFF = 6;
constexpr std::uint8_t HELP_CODE_SETTING_UNREADABLE = 7;

// The built-in help table: entries 0 to 200; 0 and 200 are empty (null).
constexpr unsigned HELP_TABLE_SIZE = 201;
constexpr std::uint16_t HELP_INDEX_MAX = 200;
extern const std::array<const std::uint16_t*, HELP_TABLE_SIZE> help_table;
// The help texts' language ids.
constexpr std::uint16_t HELP_TEXT_FIRST = 3238;
constexpr std::uint16_t HELP_TEXT_LAST = 3431;

// Texts of the setting: the notes and the menu item.
constexpr std::uint16_t HELP_TXT_NOTE_OFF = 707;
constexpr std::uint16_t HELP_TXT_NOTE_ON = 708;
constexpr std::uint16_t HELP_TXT_ITEM_OFF = 710;
constexpr std::uint16_t HELP_TXT_ITEM_ON = 711;

// Menu items of the menu server.
constexpr std::uint16_t HELP_MENU_ITEM = 0x07F3;
constexpr std::uint16_t HELP_MENU_CHOICE_ON = 0x07F4;
constexpr std::uint16_t HELP_MENU_CHOICE_OFF = 0x07F5;

// The help setting: group 0x29, record 0, one byte, default 1 (on).
constexpr std::uint8_t HELP_SETTING_GROUP = 0x29;
extern const pmm_defrec_set help_setting_set;
// The set's request callback: kind 0 (reset by the permanent data server)
// resets the set and answers 0; other kinds answer 1.
std::uint8_t help_setting_callback(std::uint8_t kind, pmm_defrec_request* request);

// ---- Events of the application ----

constexpr std::uint16_t HELP_EV_ROUTE = 0x8460;     // router of resource 0x2C's messages
constexpr std::uint16_t HELP_EV_REFRESH = 0x8462;   // resend the menu item's text
constexpr std::uint16_t HELP_EV_NOTHING = 0x8463;
constexpr std::uint16_t HELP_EV_TEXT_REQ = 0x8464;
constexpr std::uint16_t HELP_EV_INDEX_REQ = 0x8465;
constexpr std::uint16_t HELP_EV_RESET = 0x8466;     // permanent data was reset

// Dialog states.
constexpr std::uint8_t HELP_STATE_CONSTRUCTED = 0;
constexpr std::uint8_t HELP_STATE_TIMED = 9;        // shown, time-out running
constexpr std::uint8_t HELP_STATE_PANEL = 8;        // help panel requested
constexpr std::uint8_t HELP_STATE_CALL = 10;        // waiting for the call server
constexpr std::uint8_t HELP_STATE_IDLE = 11;

// Commands of the help panel.
constexpr std::uint16_t HELP_CMD_ASK_SHOWN = 144;  // answered by 160 with the text shown
constexpr std::uint16_t HELP_CMD_146 = 146;
constexpr std::uint16_t HELP_CMD_147 = 147;
constexpr std::uint16_t HELP_CMD_148 = 148;
constexpr std::uint16_t HELP_CMD_TIMED_OUT = 149;
constexpr std::uint16_t HELP_CMD_DISMISSED = 150;
constexpr std::uint16_t HELP_CMD_SHOW = 151;       // answered by 156, 159 and 157
constexpr std::uint16_t HELP_CMD_STARTED = 152;
constexpr std::uint16_t HELP_CMD_TEXT = 153;
constexpr std::uint16_t HELP_CMD_LINE_TEXT = 154;
// Notifications of the help panel.
constexpr std::uint16_t HELP_NOTE_OK = 155;         // select key
constexpr std::uint16_t HELP_NOTE_STARTED = 156;
constexpr std::uint16_t HELP_NOTE_ALL_SHOWN = 157;
constexpr std::uint16_t HELP_NOTE_UP = 158;
constexpr std::uint16_t HELP_NOTE_FITS = 159;
constexpr std::uint16_t HELP_NOTE_SHOWN_TEXT = 160;
constexpr std::uint16_t HELP_NOTE_BACK = 161;       // back key
constexpr std::uint16_t HELP_NOTE_DOWN = 162;
constexpr std::uint16_t HELP_NOTE_OTHER = 163;      // right soft key
constexpr std::uint16_t HELP_TIMEOUT_TICKS = 1000;

// The request block of a kind: the text, a valid flag and the help type.
struct HelpRequestBlock {
    const std::uint16_t* text;
    std::uint8_t valid;
    std::uint8_t type;
};

struct helpApplication {
    PanelApp base;
    SM_StateStackN<2> stack;
    std::uint16_t result_kind;
    void* pending_descriptor;
    OocWord pending_argument;
    void* requester;                 // a kept reference (0xC00A) to the requester's proxy
    std::uint8_t* menu_message;      // while being sent
    const std::uint8_t* call_answer; // while being handled
    const std::uint8_t* request;     // while being handled
    HelpRequestBlock* text_request;
    HelpRequestBlock* index_request;
    std::uint8_t setting;            // 1 on, else off
    const std::uint16_t* help_text;  // a copy (text request) or a table entry
    OocWord line_text;
    const std::uint16_t* menu_text;  // text 711 or 710
    std::uint8_t code;
    std::uint8_t request_kind;       // 1 text request, 0 index request
    std::uint32_t timer;
    std::uint8_t timer_state;
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t wanted;
    std::uint8_t ready;              // 11 once idle for the first time
};

extern const OocClass helpApplication_Class;
// The help panel and the wait note (descriptors of ours).
struct PANEL_DEFINITION;
extern const PANEL_DEFINITION help_panel;
extern const PANEL_DEFINITION help_note_wait;  // the note named "NOTE_WAIT"

// Start-table creation: the static instance under the object number.
void helpApplication_create(std::uint16_t object);
helpApplication* helpApplication_get();

// ---- The environment, replaceable for tests and the fuzz target ----

struct HelpPorts {
    std::uint16_t (*register_object)(void* object, std::uint16_t number);
    void (*subscribe)(void* object);
    int (*send_to_resource)(std::uint8_t resource, void* sender, std::uint8_t* message);
    void* (*find_server)(std::uint8_t resource);  // a reference the caller releases
    std::uint32_t (*timer_create)(void* client);
    void (*timer_start)(std::uint32_t handle, std::uint16_t ticks);
    void (*timer_stop)(std::uint32_t handle);
    // 0 when read, another value on failure.
    std::uint8_t (*setting_read)(std::uint8_t* value);
    // 0 when written.
    std::uint8_t (*setting_write)(std::uint8_t value);
    // The phone's clock in ms, for the test view's log.
    std::uint32_t (*now_ms)();
};
// The framework's and the permanent memory's own.
extern const HelpPorts help_ports_phone;
// null restores help_ports_phone.
void help_ports_use(const HelpPorts* ports);
const HelpPorts& help_ports();

// ---- Test view ----
// What the application did, in order, each with the phone's clock in ms:
// "answer K C" (response K, code C), "command N", "note T", "menu3 T",
// "menu12 C", "timer start", "timer stop", "state S", "call", "drop".
struct HelpLogLine {
    std::uint32_t ms;
    std::string line;
};
std::vector<HelpLogLine> help_log();
void help_log_clear();
// Called after each line is logged, in the UI task.
void help_log_hook_set(void (*hook)());
