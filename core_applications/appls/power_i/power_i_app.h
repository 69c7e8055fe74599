// power_iApplication: the UI side of the phone's power states, which the
// terminal-control server (resource 0x15) keeps. One static instance lives
// in the UI task for the whole run. At start it asks the server for the
// state and puts up the power panel; it follows the server's state
// indications, asks for the switch-off (request 3) and switch-on (request 4)
// the user chooses, plays a tone when a switch-off has been accepted, and
// tells the host that the phone has started whenever a state indication
// arrives while the power panel is up.
#pragma once

#include <cstdint>

#include "panel_app.h"

struct PANEL_DEFINITION;

constexpr std::uint16_t POWER_I_APP_OBJECT = 0x88;  // UI task, group "UI_STARTUP"

// The terminal-control server's resource, requests and messages (keys:
// resource in the high byte, message id in the low byte).
constexpr std::uint8_t POWER_I_MTC_RESOURCE = 0x15;
constexpr std::uint8_t POWER_I_REQ_STATE = 0x02;     // answered 0x65, the state at byte 3
constexpr std::uint8_t POWER_I_REQ_OFF = 0x03;       // answered 0x66, the status at byte 2
constexpr std::uint8_t POWER_I_REQ_ON = 0x04;        // answered 0x67, the status at byte 2
constexpr std::uint16_t POWER_I_KEY_STATE_ANSWER = 0x1565;
constexpr std::uint16_t POWER_I_KEY_OFF_ANSWER = 0x1566;
constexpr std::uint16_t POWER_I_KEY_ON_ANSWER = 0x1567;
constexpr std::uint16_t POWER_I_KEY_STATE_IND = 0x15C0;  // {0, 0xC0, state, 3 ordered / 4 done}
// The menu server's messages to an item's owner: 0 an item chosen, 1 and 2
// requests and closings, of no effect here.
constexpr std::uint16_t POWER_I_KEY_MENU_CHOSEN = 0x1800;
constexpr std::uint16_t POWER_I_KEY_MENU_REQUEST = 0x1801;
constexpr std::uint16_t POWER_I_KEY_MENU_CLOSED = 0x1802;

// The tone played when a switch-off has been accepted (tone server 0x1F).
constexpr std::uint8_t POWER_I_TONE_RESOURCE = 0x1F;
constexpr std::uint16_t POWER_I_TONE = 19;

// Events of the application.
constexpr std::uint16_t POWER_I_EV_MENU_REQUEST = 0x8462;  // no effect
constexpr std::uint16_t POWER_I_EV_MENU_CLOSED = 0x8463;   // no effect
constexpr std::uint16_t POWER_I_EV_STATE_IND = 0x8464;     // a1 the new state

// Panel notifications.
constexpr std::uint16_t POWER_I_NOTIFY_YES = 144;    // choice 1; the closing panel's end
constexpr std::uint16_t POWER_I_NOTIFY_LEFT = 145;   // the timed panel left
constexpr std::uint16_t POWER_I_NOTIFY_NO = 146;     // choice 0

// Panel kinds (the wanted panel) and the parents they are opened under:
// the power panel in the panel server's fixed slot 9, the timed panel in
// slot 8, the closing panel under the default parent.
constexpr std::uint8_t POWER_I_PANEL_POWER = 2;
constexpr std::uint8_t POWER_I_PANEL_CLOSING = 6;
constexpr std::uint8_t POWER_I_PANEL_TIMED = 7;
constexpr OocWord POWER_I_PARENT_POWER = 9;
constexpr OocWord POWER_I_PARENT_TIMED = 8;
constexpr OocWord POWER_I_PARENT_CLOSING = 0;

// Wait states.
constexpr std::uint8_t POWER_I_WAIT_NONE = 0;
constexpr std::uint8_t POWER_I_WAIT_POWER_PANEL = 2;
constexpr std::uint8_t POWER_I_WAIT_STATE_ANSWER = 3;
constexpr std::uint8_t POWER_I_WAIT_OFF_ANSWER = 4;
constexpr std::uint8_t POWER_I_WAIT_STATE_ONLY = 5;
constexpr std::uint8_t POWER_I_WAIT_CLOSING_PANEL = 6;
constexpr std::uint8_t POWER_I_WAIT_TIMED_PANEL = 7;
constexpr std::uint8_t POWER_I_WAIT_ON_ANSWER = 8;

// The timed panel's time (ticks of 5 ms) and the timer's marks.
constexpr std::uint16_t POWER_I_TIMED_TICKS = 160;
constexpr std::uint8_t POWER_I_TIMER_USER = 1;
constexpr std::uint8_t POWER_I_TIMER_RUNNING = 7;

// MTC states of meaning here: 0 off; 2 the charging state, which a
// switch-off with the charger in leads to (the energy server's answer 1 to
// the server's power-off query); 3, like 0, lets the timed panel's end
// bring the power panel back instead of asking for the switch-off.
constexpr std::uint8_t POWER_I_MTC_OFF = 0;
constexpr std::uint8_t POWER_I_MTC_CHARGING = 2;
constexpr std::uint8_t POWER_I_MTC_STATE_3 = 3;

struct power_iApplication {
    PanelApp base;
    std::uint16_t choice;           // 1 after notification 144, 0 after 146
    void* pending_descriptor;       // kept by SM_PanelRequest
    OocWord pending_argument;
    std::uint8_t off_status;        // the status of the last answer to request 3
    std::uint8_t on_status;         // the status of the last answer to request 4
    std::uint8_t mtc_state;         // as the server reported it
    std::uint32_t timer;            // one-shot framework timer, user byte 1
    std::uint8_t timer_flag;        // 7 while it runs
    std::uint8_t wait_state;
    std::uint8_t panel_state;       // kept by SM_PanelRequest
    std::uint8_t panel_kind;        // the wanted panel: 2, 6 or 7; 0 none
    std::uint8_t wait_copy;         // the wait state when the power panel was put up
    std::uint8_t early_state;       // 1 when a state indication came before the state answer
};

extern const OocClass power_iApplication_Class;
// The three panels: none draws or takes a key.
extern const PANEL_DEFINITION power_i_power_panel;
extern const PANEL_DEFINITION power_i_timed_panel;
extern const PANEL_DEFINITION power_i_closing_panel;

// Start-table creation: the static instance under the object number.
void power_iApplication_create(std::uint16_t object);
power_iApplication* power_iApplication_get();

// ---- The environment, replaceable for tests and the fuzz target ----
struct PowerIPorts {
    std::uint16_t (*register_object)(void* object, std::uint16_t number);
    void (*subscribe)(void* object);
    // A request message to a resource; the port owns it.
    void (*send)(void* app, std::uint8_t resource, std::uint8_t* message);
    // The host hears that the phone has started.
    void (*phone_started)();
    std::uint32_t (*timer_create)(void* app);
    void (*timer_start)(std::uint32_t timer, std::uint16_t ticks);
    void (*timer_stop)(std::uint32_t timer);
};
extern const PowerIPorts power_i_ports_phone;
// null restores power_i_ports_phone.
void power_i_ports_use(const PowerIPorts* ports);
