// GSM Incoming call (object 0xB9 of the UI task): presents a call that
// arrives while no other exists (the ringing panel) and shows a call that
// arrives during another one for three seconds (the waiting call panel). It
// looks the caller up in the phonebook (name, picture, caller group,
// personal ringing tone), rings as the profile allows, and answers by the
// send key, by any key, by the accessory's hook and automatically; rejects
// by the end key or the soft key; offers an options list. Once the call is
// answered InCallApp has the screen; the call goes to the call register
// when it ends unanswered or is answered.
//
// The start table's create function is gsm_incoming_call_create
// (call_screens.h).
#pragma once

#include <cstdint>

#include "call_screens.h"
#include "gdi.h"
#include "panel.h"
#include "panel_app.h"
#include "ucs2.h"

// States of the application.
enum : std::uint8_t {
    INCOMING_IDLE = 0,
    INCOMING_RINGING = 1,
    INCOMING_OPTIONS = 2,
    INCOMING_WAITING = 3,
    INCOMING_WAITING_CLOSING = 4,
    INCOMING_RELEASED = 5,
    INCOMING_LOOKING_UP = 6,
    INCOMING_ANSWERED = 7,
    INCOMING_ENDED = 8,
};

// Panel states.
enum : std::uint8_t {
    INCOMING_PANEL_NONE = 0,
    INCOMING_PANEL_OPEN = 1,
    INCOMING_PANEL_REPLACED = 2,  // the options list took its place
    INCOMING_PANEL_CLOSE = 3,
    INCOMING_PANEL_CLOSED = 4,
    INCOMING_PANEL_REFUSED = 5,   // an answer was refused
};

// Presentation of the caller's identity (a later one overrides).
enum : std::uint8_t {
    INCOMING_PRESENT_NOTHING = 0,
    INCOMING_PRESENT_MARKED = 1,
    INCOMING_PRESENT_NUMBER = 2,
    INCOMING_PRESENT_UNAVAILABLE = 3,
    INCOMING_PRESENT_NAME = 4,
};

// The record of the presented call (made at the incoming call indication,
// freed once the call register has its entry).
struct IncomingCallRecord {
    ucs2_char* number;       // caller number, or null
    ucs2_char* name;         // caller name, or null
    ucs2_char* shown;        // number or name with the suffix, or null
    const ucs2_char* second; // second line text (a text id)
    ucs2_char suffix[3];     // 0x3E when marked, else empty
    GDI_PICTURE picture;     // caller picture in the display's format (bits null: none)
    std::uint8_t* image;     // the picture's block (owned)
    std::uint8_t kind;       // the call server's call mode
    std::uint8_t presentation;  // INCOMING_PRESENT_*
    std::uint8_t group;      // caller group 0 none, 1..5
    std::uint8_t number_type;
    std::uint8_t zero_typed; // '0' was the last key
    std::uint8_t group_graphic;
    std::uint8_t keys[3];    // phonebook lookup keys; all 0: none
};

// The application's instance (one, static).
struct IncomingCallApp {
    PanelApp base;
    std::uint32_t guard_timer;      // any-key guard, 200 ticks
    std::uint32_t waiting_timer;    // waiting call shown, 600 ticks
    std::uint32_t auto_timer;       // automatic answer, 1000 ticks
    std::uint32_t deferred_timer;   // the deferred answer, 0 ticks
    IncomingCallRecord* call;
    void* options;                  // the running options list
    void* options_request;          // its request record
    std::uint8_t option_kinds[4];   // 0 answer, 1 reject, 2 infrared link, 3 loudspeaker answer
    std::uint32_t tone_file;        // personal ringing tone file, 0 none
    std::uint16_t tone_type;        // its type (7: no file check)
    std::uint16_t tune_handle;      // the playing tune (the tone server's answer)
    std::uint8_t tune_type;
    std::uint8_t tune_playing;
    std::uint16_t ring_tone;        // tone id of the phonebook or caller group; 0 the profile's
    std::uint8_t state;             // INCOMING_*
    std::uint8_t panel_state;       // INCOMING_PANEL_*
    std::uint8_t call_id;
    std::uint8_t alert_groups;      // profile setting 8
    std::uint8_t ringing_type;      // profile setting 2
    std::uint8_t setting6;          // settings store record 6
    std::uint8_t soft_mode;         // 1 silence, 2 reject
    std::uint8_t key_count;
    std::uint8_t any_key;           // settings store record 5
    std::uint8_t auto_answer;       // profile setting 9
    std::uint8_t ir_state;          // 0 none, 1 connecting, 2 connected
    std::uint8_t acc_link, acc_bit2, acc_hook, acc_present, acc_bit7;
    std::uint8_t call_ended;
    std::uint8_t setting0, setting17;
    std::uint8_t ir_requested;
    std::uint8_t call_count, status4_call, status1_call;
    std::uint8_t last_hook, hook_valid;
    std::uint8_t pending_lookups;
    std::uint8_t answered;
    std::uint8_t name_layout;
    std::uint8_t guard_running;     // the guard timer has not run out
    std::uint8_t audio_on;          // the accessory carries the call audio
    std::uint16_t soft_text;        // text id on the soft key
    std::uint16_t indicator_form;   // 0 none, 1 plain, 2 with image shown
};

extern const OocClass GsmIncomingCall_Class;

// Events of the application.
constexpr std::uint16_t INCOMING_PRESENT = 0x84E1;  // present the call after the status answer

// Panel notifications of the call panel.
constexpr std::uint16_t INCOMING_NTF_END = 148;
constexpr std::uint16_t INCOMING_NTF_SEND = 149;
constexpr std::uint16_t INCOMING_NTF_DIGIT = 150;    // (key)
constexpr std::uint16_t INCOMING_NTF_OPTIONS = 153;
constexpr std::uint16_t INCOMING_NTF_ANSWER = 158;
constexpr std::uint16_t INCOMING_NTF_OTHER2 = 159;
constexpr std::uint16_t INCOMING_NTF_OTHER = 163;
constexpr std::uint16_t INCOMING_NTF_SOFT = 167;

// Timers (framework timer user bytes).
constexpr std::uint8_t INCOMING_TIMER_GUARD = 1;
constexpr std::uint8_t INCOMING_TIMER_WAITING = 2;
constexpr std::uint8_t INCOMING_TIMER_AUTO = 3;
constexpr std::uint8_t INCOMING_TIMER_DEFERRED = 4;
constexpr std::uint16_t INCOMING_GUARD_TICKS = 200;
constexpr std::uint16_t INCOMING_WAITING_TICKS = 600;
constexpr std::uint16_t INCOMING_AUTO_TICKS = 1000;

// Tones and texts.
constexpr std::uint16_t INCOMING_WAITING_TONE = 55;

// The panels: the call panel and the waiting call panel (same widgets).
extern const PANEL_DEFINITION incoming_call_panel;
extern const PANEL_DEFINITION incoming_waiting_panel;
// Widgets of the panels.
constexpr std::uint16_t INCOMING_LINE1 = 1;
constexpr std::uint16_t INCOMING_LINE2 = 2;
constexpr std::uint16_t INCOMING_SOUND = 3;
// The soft key labels: the options key (left) and the right soft key.
constexpr std::uint16_t INCOMING_PROMPT = 4;
constexpr std::uint16_t INCOMING_SOFT = 5;
// The graphic of the call's kind or the caller's number type.
constexpr std::uint16_t INCOMING_GRAPHIC = 6;
// The caller's picture, or the caller group's graphic.
constexpr std::uint16_t INCOMING_PICTURE = 7;

// The instance once created, else null.
IncomingCallApp* gsm_incoming_call_instance();
