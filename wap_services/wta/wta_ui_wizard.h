// WTA_Ui_Wizard: the part of the WTA UI client (WTA_Manager_Application,
// object 0x6C) that carries out the WTA server's UI requests: confirmation
// questions, the WTA panel, notes, the browser to the background and back,
// a blank screen and the browser's close. Each request type has a machine
// of its own; every answer is a WTA_UI_RESP that the application's reply
// helper sends to the server through a reference it is given and then
// releases.
//
// The application creates the wizard with itself as owner and its reply
// helper, and hands it:
//   0xC008 (sender reference, payload): a WTA_UI_REQ; the reference is a
//           duplicate the application made and belongs to the wizard;
//   0xC007 (sender, payload, key): any other WTA message;
//   0x7226, 0x7227, 0x7228, 0x9085 and 0x4222: its panel, note, dialog and
//           browser events (arguments as received); their result is 0.
// The wizard frees every message it is handed. Deleted with 0xC005.
#pragma once

#include <cstdint>

#include "ooc.h"

// The answer to a UI request: its context and type as the request gave
// them, and the result.
struct WtaUiAnswer {
    OocWord context;
    std::uint32_t type;
    std::uint32_t result;
};

// The owner's reply helper: sends {transaction, 11, answer} to the server
// through `target` and then releases `target` (0xC00B), also when `answer`
// is null.
using WtaUiReplyFn = void (*)(void* target, const WtaUiAnswer* answer, std::uint8_t transaction);

extern const OocClass WTA_Ui_Wizard_Class;

// Results of the answers.
constexpr std::uint32_t WTA_UI_RESULT_DONE = 0;
constexpr std::uint32_t WTA_UI_RESULT_REFUSED = 1;
constexpr std::uint32_t WTA_UI_RESULT_FIRST_KEY = 2;   // confirmation: key A, the first choice (answer 2)
constexpr std::uint32_t WTA_UI_RESULT_SECOND_KEY = 3;  // confirmation: key B (answer 1); panel: value 254
constexpr std::uint32_t WTA_UI_RESULT_END_KEY = 4;     // confirmation: answer 5; panel: value 244; note: end key

// Events the wizard takes besides the framework's.
constexpr std::uint16_t WTA_WIZ_EV_UI_REQUEST = 0xC008;   // (sender reference, payload)
constexpr std::uint16_t WTA_WIZ_EV_MESSAGE = 0xC007;      // (sender, payload, key)
constexpr std::uint16_t WTA_WIZ_EV_PANEL_OPENED = 0x7226;
constexpr std::uint16_t WTA_WIZ_EV_NOTIFIED = 0x7227;     // (value, value)
constexpr std::uint16_t WTA_WIZ_EV_PANEL_CLOSED = 0x7228;
constexpr std::uint16_t WTA_WIZ_EV_CONFQ_ANSWER = 0x9085;  // (answer)
constexpr std::uint16_t WTA_WIZ_EV_BROWSER_CLOSED = 0x4222;
constexpr std::uint16_t WTA_WIZ_EV_BLANK_LEFT = 0x9078;
constexpr std::uint16_t WTA_WIZ_EV_BLANK_KEY = 0x9079;
constexpr std::uint16_t WTA_WIZ_EV_BLANK_RIGHT = 0x907A;

// A new wizard for `owner` (the WTA UI application: the PanelApp that opens
// the panel and shows the notes); its answers go through `reply`. Null
// without memory.
void* WTA_Ui_Wizard_new(void* owner, WtaUiReplyFn reply);

// A WTA_UI_REQ (payload) with the reference to its sender; the wizard owns
// both from here.
void wta_ui_wizard_request(void* wizard, void* sender, std::uint8_t* message);
// Any other WTA message (payload, key); the wizard frees it.
void wta_ui_wizard_message(void* wizard, void* sender, std::uint8_t* message, std::uint16_t key);
// A UI event; the result is 1 when a machine consumed it (the event
// table's handler returns 0).
OocWord wta_ui_wizard_event(void* wizard, std::uint16_t event, OocWord a1, OocWord a2);
