// The hands-free application (ihf_gsm_ujx2Application): switches the
// loudspeaker on and off during calls through a layer of the audio server.
// The in-call application makes it at its own start and tells it to start,
// stop and toggle; it counts the calls from the call server's indications,
// follows the accessories, and tells the in-call application when the
// loudspeaker went on (IHF_On) or off (IHF_Off). One instance, in the UI
// task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel.h"
#include "panel_app.h"

// Events from the in-call application and reports to it.
constexpr std::uint16_t IHF_Toggle = 0x7460;
constexpr std::uint16_t IHF_Stop = 0x7461;
constexpr std::uint16_t IHF_Start = 0x7462;
constexpr std::uint16_t IHF_Off = 0x7463;
constexpr std::uint16_t IHF_On = 0x7465;
constexpr std::uint16_t IHF_Kill = 0x8460;

// Resources it talks to.
constexpr std::uint8_t IHF_RES_CALL = 0x01;
constexpr std::uint8_t IHF_RES_AUDIO = 0x0B;
constexpr std::uint8_t IHF_RES_KEYBOARD = 0x0C;
constexpr std::uint8_t IHF_RES_ACCESSORY = 0x1C;
constexpr std::uint8_t IHF_RES_TONE = 0x1F;

// The tone played when the loudspeaker goes on; the notes' texts.
constexpr std::uint16_t IHF_TONE_ON = 20;
constexpr std::uint16_t IHF_TXT_OFF = 714;
constexpr std::uint16_t IHF_TXT_ON = 716;
constexpr std::uint16_t IHF_TXT_INDICATOR = 715;
// The indicator it sets while the loudspeaker is on.
constexpr std::uint16_t IHF_INDICATOR_ID = 0x0D;

// The panels' notifications and commands.
constexpr std::uint16_t IHF_NOTIFY_OFF_KEY = 0x90;
constexpr std::uint16_t IHF_NOTIFY_ON_KEY = 0x91;
constexpr std::uint16_t IHF_NOTIFY_HIDE = 0x93;
constexpr std::uint16_t IHF_NOTIFY_SWITCH = 0x94;
constexpr std::uint16_t IHF_CMD_OPENED = 0x92;
constexpr std::uint16_t IHF_CMD_OFF = 0x95;
constexpr std::uint16_t IHF_CMD_ON_CAR = 0x96;      // accessory modes 0x20, 0x21
constexpr std::uint16_t IHF_CMD_ON = 0x97;          // the other modes
constexpr std::uint16_t IHF_CMD_ON_HANDSFREE = 0x98;  // 0x40, 0x41, 0x80, 0x81
constexpr std::uint16_t IHF_CMD_ON_HEADSET = 0x99;  // 0x10, 0x11

// States.
enum : std::uint8_t {
    IHF_STATE_FAILED = 1,
    IHF_STATE_CALLS = 2,
    IHF_STATE_ACCESSORY = 3,  // accessory mode 4
    IHF_STATE_STOPPED = 4,
    IHF_STATE_NO_CALL = 5,
    IHF_STATE_SWITCHING = 6,
    IHF_STATE_ACCESSORY_WAIT = 7,
    IHF_STATE_KEYPAD_WAIT = 9,
    IHF_STATE_AUDIO_WAIT = 10,
};

// Event kinds: what caused the current step.
enum : std::uint16_t {
    IHF_KIND_ON_KEY = 1,
    IHF_KIND_OFF_KEY = 2,
    IHF_KIND_ATTACHED = 3,
    IHF_KIND_DETACHED = 4,
    IHF_KIND_CALL_07 = 5,
    IHF_KIND_CALL_05 = 6,
    IHF_KIND_CALL_54 = 7,
    IHF_KIND_CALL_53 = 8,
    IHF_KIND_CALL_02 = 9,
};

// Layer state and loudspeaker flag values.
constexpr std::uint8_t IHF_NOT_SET = 13, IHF_SET = 0;
constexpr std::uint8_t IHF_ON = 13, IHF_OFF = 0;
constexpr std::uint8_t IHF_STACK = 2;

struct ihf_gsm_ujx2Application {
    PanelApp app;
    std::uint8_t stack_depth;
    std::uint8_t stack_capacity;
    std::uint16_t stack[IHF_STACK];
    std::uint16_t event_kind;
    void* pending_descriptor;
    OocWord pending_argument;
    void* requester;
    std::uint8_t accessory_status[4];  // the accessory server's 0x12
    std::uint8_t call_message[24];     // CALL 0x05 or 0x53
    std::uint8_t accessory_answer[4];  // the accessory server's 0x11
    std::uint8_t keypad_answer[8];     // the keyboard server's 0x02
    std::uint8_t audio_answer[4];      // the audio server's 0x01
    std::uint8_t accessory_mode;       // the latest of the answer's and the indications'
    std::uint8_t loudspeaker_requested;
    std::uint8_t call_count;
    std::uint8_t layer_state;
    std::uint8_t loudspeaker_on;
    std::uint8_t audio_handle;
    std::uint8_t first_setup_seen;
    std::uint8_t outgoing_pending;
    std::uint8_t last_accessory_mode;
    std::uint8_t state;
    std::uint8_t panel_state;
    std::uint8_t panel_owner;  // the state whose panel is requested, 0 none
    std::uint8_t ending;       // killed: freed once the panel has closed
};
extern const OocClass ihf_gsm_ujx2Application_Class;

// The panels: one while there are calls, one while there is none. Neither
// draws anything of its own.
extern const PANEL_DEFINITION ihf_hands_free_panel;
extern const PANEL_DEFINITION ihf_idle_panel;

// The in-call application's creation: the one instance (made on the first
// call; later calls give it again), `requester` told IHF_On and IHF_Off.
// Null when it cannot be registered.
void* ihf_gsm_ujx2Application_create(void* requester);
// The instance, or null (tests).
ihf_gsm_ujx2Application* hands_free_get();
