// wapshortcut_appApplication: the WAP shortcut of the idle screen (object
// 0x93). Its panel waits on the screen; triggered while no call is up and
// the panel server's screen state allows it, it starts the start-URL
// application's address entry and, when that started, sounds a
// confirmation tone. The call server's indications keep its call flag
// current.
#pragma once

#include <cstdint>

#include "srvtone.h"
#include "panel_app.h"

struct PANEL_DEFINITION;

constexpr std::uint16_t WAPSHORTCUT_OBJECT = 0x93;

// Events to itself.
constexpr std::uint16_t WAPSHORTCUT_MENU_REQUEST = 0x8462;  // ignored
constexpr std::uint16_t WAPSHORTCUT_MENU_CLOSED = 0x8463;   // ignored
constexpr std::uint16_t WAPSHORTCUT_CALL_ALERT = 0x8464;    // call server 0x0105
constexpr std::uint16_t WAPSHORTCUT_CALL_UP = 0x8465;       // 0x0103
constexpr std::uint16_t WAPSHORTCUT_CALL_CHANGE = 0x8466;   // 0x0153
constexpr std::uint16_t WAPSHORTCUT_CALL_GONE = 0x8467;     // 0x0109
constexpr std::uint16_t WAPSHORTCUT_CALL_ENDED = 0x8468;    // 0x0104
constexpr std::uint16_t WAPSHORTCUT_SCREEN_STATE = 0x8469;  // panel server 0x0E54 (message)
// The shortcut panel's notification that triggers it, sent when its key
// (the browser key, which no other panel binds) is pressed.
constexpr std::uint16_t WAPSHORTCUT_TRIGGER = 144;
constexpr std::uint16_t WAPSHORTCUT_KEY = 0xE00F;

// States.
constexpr std::uint8_t WAPSHORTCUT_ASKING_CALLS = 2;
constexpr std::uint8_t WAPSHORTCUT_TONE = 3;
constexpr std::uint8_t WAPSHORTCUT_STARTING = 4;
constexpr std::uint8_t WAPSHORTCUT_WAITING = 6;

// The confirmation tone: value 16, tone 25.
constexpr std::uint16_t WAPSHORTCUT_TONE_VALUE = 16;
constexpr std::uint8_t WAPSHORTCUT_TONE_NUMBER = 25;

struct wapshortcut_appApplication {
    PanelApp base;
    void* savedPanel;           // the panel reopened after it closed
    OocWord savedArgument;
    std::uint8_t callCount;     // of the last call list answer
    std::uint8_t screen[3];     // bytes 5, 10 and 12 of the last screen state
    TonePlayReq tone;      // the prepared tone request
    std::uint8_t callActive;
    std::uint8_t allowed;       // the screen state allows the shortcut
    std::uint8_t startResult;
    std::uint8_t state;
    std::uint8_t panel;         // SM_PANEL_*
    std::uint8_t wanted;        // the state that asked for the panel
    std::uint16_t menuItem;     // of the last menu choice
    std::uint8_t menuValue;
};

extern const OocClass wapshortcut_appApplication_Class;
extern const PANEL_DEFINITION wapshortcut_panel;

void wapshortcut_appApplication_create(std::uint16_t object);
wapshortcut_appApplication* wapshortcut_appApplication_get();
