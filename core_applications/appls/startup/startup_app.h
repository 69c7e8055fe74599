// startupApplication: the phone's start-up presentation. Made once when the
// UI task starts its objects, it plays the start-up tone and switches the
// lights on, waits for the self-test result and for the security server's
// start-up checks, then completes its own start and shows, one panel after
// the other, the start-up picture (settings item 37) and the two start-up
// texts (settings items 16 and 1). Tone, lights and the info query are left
// out in start-up mode 13 unless the last reset had reason 12.
#pragma once

#include <cstdint>

#include "panel_app.h"
#include "sec_msg.h"
#include "sm_runtime.h"
#include "ui_types.h"

constexpr std::uint16_t STARTUP_APP_OBJECT = 0x8D;

// Messages the application reads (resource << 8 | id).
constexpr std::uint16_t STARTUP_KEY_SEC_EVENT = 0x0810;   // security event indication
constexpr std::uint16_t STARTUP_KEY_SEC_STATE = 0x0812;   // security state answer
constexpr std::uint16_t STARTUP_KEY_INFO = 0x1B08;        // info answer
constexpr std::uint16_t STARTUP_KEY_ACCESSORY = 0x1C11;   // accessory answer
constexpr std::uint16_t STARTUP_KEY_SELF_TEST = 0x3501;   // self-test result
constexpr std::uint16_t STARTUP_KEY_ITEM = 0x7A03;        // settings item answer

// The event carrying a copy of a security event indication.
constexpr std::uint16_t STARTUP_EV_SEC_EVENT = 0x8464;

// Resources asked.
constexpr std::uint8_t STARTUP_RES_SECURITY = 0x08;
constexpr std::uint8_t STARTUP_RES_MENU = 0x18;
constexpr std::uint8_t STARTUP_RES_INFO = 0x1B;
constexpr std::uint8_t STARTUP_RES_ACCESSORY = 0x1C;
constexpr std::uint8_t STARTUP_RES_TONE = 0x1F;
constexpr std::uint8_t STARTUP_RES_SELF_TEST = 0x35;
constexpr std::uint8_t STARTUP_RES_LIGHT = 0x3A;
constexpr std::uint8_t STARTUP_RES_SETTINGS = 0x7A;

// Settings items shown.
constexpr std::uint8_t STARTUP_ITEM_TEXT_1 = 1;
constexpr std::uint8_t STARTUP_ITEM_TEXT_2 = 16;
constexpr std::uint8_t STARTUP_ITEM_PICTURE = 37;

// The menu item whose attribute flags the application sets once the picture
// or the item-16 text was shown, and the flags.
constexpr std::uint16_t STARTUP_MENU_ITEM = 0x0681;
constexpr std::uint8_t STARTUP_MENU_FLAGS = 0x24;

// The start-up mode without the presentation, and the reset reason that
// brings it back in that mode.
constexpr std::uint8_t STARTUP_MODE_QUIET = 13;
constexpr std::uint8_t STARTUP_RESET_REASON_SHOW = 12;

// The tone played and the wait after the security checks (ticks of 5 ms),
// also the wait for a missing info.
constexpr std::uint16_t STARTUP_TONE = 19;
constexpr std::uint16_t STARTUP_WAIT_TICKS = 100;

// Panel kinds (the wanted byte) and their content commands; the
// notifications the panels give: 144 ends the presentation, 147 goes on.
constexpr std::uint8_t STARTUP_PANEL_TEXT_2 = 4;
constexpr std::uint8_t STARTUP_PANEL_PICTURE = 6;
constexpr std::uint8_t STARTUP_PANEL_TEXT_1 = 16;
constexpr std::uint16_t STARTUP_CMD_PICTURE = 146;
constexpr std::uint16_t STARTUP_CMD_TEXT = 148;
constexpr std::uint16_t STARTUP_NOTIFY_END = 144;
constexpr std::uint16_t STARTUP_NOTIFY_NEXT = 147;

// Wait states.
enum : std::uint8_t {
    STARTUP_WAIT_ACCESSORY = 1,
    STARTUP_WAIT_ACCESSORY_DONE = 2,
    STARTUP_WAIT_TEXT_2 = 3,
    STARTUP_WAIT_TEXT_2_PANEL = 4,
    STARTUP_WAIT_PICTURE = 5,
    STARTUP_WAIT_PICTURE_PANEL = 6,
    STARTUP_WAIT_DONE = 7,
    STARTUP_WAIT_INFO = 8,
    STARTUP_WAIT_INFO_PRESENT = 9,
    STARTUP_WAIT_INFO_TIMER = 10,
    STARTUP_WAIT_SECURITY_TIMER = 11,
    STARTUP_WAIT_SEC_STATE = 12,
    STARTUP_WAIT_SEC_EVENT = 13,
    STARTUP_WAIT_SELF_TEST = 14,
    STARTUP_WAIT_TEXT_1 = 15,
    STARTUP_WAIT_TEXT_1_PANEL = 16,
};

// Timer flag values: running for the info step or the security step.
constexpr std::uint8_t STARTUP_TIMER_INFO = 10;
constexpr std::uint8_t STARTUP_TIMER_SECURITY = 11;

// The text buffer of a start-up text: 45 UCS-2 units, the text and its
// terminator.
constexpr unsigned STARTUP_TEXT_UNITS = 45;

// The picture panel's record: the picture (an animation id of the UI
// resources) and 1.
struct StartupPictureRecord {
    std::uint32_t value;
    std::uint32_t one;
};
static_assert(sizeof(StartupPictureRecord) == 8);

// A text panel's record, an attribute list {3, text attribute, text}: it
// carries a pointer, so every word is pointer-sized.
struct StartupTextRecord {
    AttrWord count;   // 3
    AttrWord text_attribute;  // 0x3004, a long attribute
    AttrWord text;    // the text buffer
};

struct startupApplication {
    PanelApp base;
    SM_StateStackN<2> stack;
    void* pending_descriptor;
    OocWord pending_argument;
    StartupTextRecord* text_2_record;
    StartupPictureRecord* picture_record;
    StartupTextRecord* text_1_record;
    ucs2_char* text;  // STARTUP_TEXT_UNITS units: the text of item 16 or item 1
    std::uint32_t picture;
    sec_state_req security_request;
    sec_state_info_resp security_state;  // the answer (its first 5 bytes)
    sec_event_ind security_event;        // the indication (8 bytes)
    std::uint32_t timer;
    std::uint8_t shown;        // 1 once the picture or the item-16 text was put up
    std::uint8_t timer_flag;   // 10 or 11 while the timer runs
    std::uint8_t wait;         // wait state
    std::uint8_t panel_state;
    std::uint8_t wanted;       // panel kind
};

extern const OocClass startupApplication_Class;
struct PANEL_DEFINITION;
struct WidgetClass;
// The start-up panels: the picture (command 146 with the picture record as
// its second argument) and a text (command 148 with a text record). Both
// have an "OK" soft key; the soft keys and select go on (147), the end key
// ends the presentation (144).
extern const PANEL_DEFINITION startup_picture_panel;
extern const PANEL_DEFINITION startup_text_panel;
extern const WidgetClass StartupPicture_Class;
// What an open panel shows: the picture's animation id, the text (null
// when none).
std::uint32_t startup_panel_picture(const void* panel);
const ucs2_char* startup_panel_text(const void* panel);

// Start-table creation: the static instance under the object number.
void startupApplication_create(std::uint16_t object);
startupApplication* startupApplication_get();

// ---- The environment, replaceable for tests and the fuzz target ----
struct StartupPorts {
    std::uint16_t (*register_object)(void* object, std::uint16_t number);
    void (*subscribe)(void* object);
    // The request to the resource's server (the message is handed over).
    void (*send)(std::uint8_t resource, void* sender, std::uint8_t* message);
    // A command to the open panel (PanelApp_SendPanelCommand).
    void (*command)(void* app, std::uint16_t code, OocWord a1, OocWord a2, OocWord a3);
    // CM_ComMgr_StateAck: 2 defers the start, 0 completes it.
    void (*state_ack)(void* object, int ack);
    std::uint32_t (*timer_create)(void* client);
    void (*timer_start)(std::uint32_t handle, std::uint16_t ticks);
    void (*timer_stop)(std::uint32_t handle);
    std::uint8_t (*startup_mode)();
    std::uint8_t (*reset_reason)();
};
extern const StartupPorts startup_ports_phone;
// null restores startup_ports_phone.
void startup_ports_use(const StartupPorts* ports);
// The phone's start-up mode and reset reason as the phone's ports read them
// (the start table gives them; without them both read 0).
void startup_sources_set(std::uint8_t (*mode)(), std::uint8_t (*reset_reason)());
// Whether the start is held (acknowledged with 2 at the start, with 0 once
// the security step has passed) or taken at once, the presentation still
// waiting for the security step. Held by default; set before the start.
void startup_start_hold_set(bool hold);
