// cipher_appApplication (object 0xBD of the UI task): the ciphering
// indicator. It asks the SIM whether the indicator is wanted (request 0x60,
// asked again every 20 ticks while the card cannot answer yet), then follows
// the network server's ciphering indications (0x0A20) and shows the
// indicator `indicator_cipher_off` (id 6) only once the connection has
// stayed unciphered for 200 ticks; a ciphered indication takes it away.
// No panels of its own.
#pragma once

#include <cstdint>

#include "panel.h"
#include "panel_app.h"

constexpr std::uint16_t CIPHER_APP_OBJECT = 0xBD;

// The SIM's ciphering indicator setting: request 0x60 with sub-id 0xFA,
// answer 0x61 (byte 3: 0x30 used, 0xFB not ready yet, else not used).
constexpr std::uint8_t CIPHER_SIM_REQ = 0x60, CIPHER_SIM_RESP = 0x61, CIPHER_SIM_SUB = 0xFA;
constexpr std::uint8_t CIPHER_SIM_USED = 0x30, CIPHER_SIM_NOT_READY = 0xFB;
// The delays, in ticks.
constexpr std::uint16_t CIPHER_SIM_RETRY_TICKS = 20, CIPHER_UNCIPHERED_TICKS = 200;
// The indicator's id.
constexpr std::uint16_t CIPHER_INDICATOR_ID = 6;

// The application's own events.
constexpr std::uint16_t CIPHER_EV_INDICATION = 0x8464;
constexpr std::uint16_t CIPHER_EV_SIM_ANSWER = 0x8465;

// Timer purposes.
enum : std::uint8_t { CIPHER_TIMER_NONE = 0, CIPHER_TIMER_DELAY = 4, CIPHER_TIMER_SIM_RETRY = 6 };

// States.
enum : std::uint8_t {
    CIPHER_CONSTRUCTED = 0,
    CIPHER_SHOWN = 1,       // the indicator is shown
    CIPHER_CIPHERED = 2,    // the indicator taken away
    CIPHER_NOT_USED = 3,    // the card does not want it: nothing more
    CIPHER_DELAY = 4,       // unciphered, the delay running
    CIPHER_SIM_WAIT = 5,    // waiting for the SIM's answer
    CIPHER_SIM_RETRY = 6,   // waiting to ask the SIM again
    CIPHER_USED = 7,        // wanted, no ciphering information yet
};

// The indicator (indicator 6 of the indicator service).
const PANEL_CHILD_ENTRY* indicator_cipher_off();

struct cipher_appApplication {
    PanelApp app;
    std::uint8_t* ciphering_message;  // the indication being handled
    std::uint8_t* sim_request;        // the request built for the SIM server
    std::uint8_t* sim_answer;         // the SIM's answer being handled
    std::uint32_t timer;              // framework timer (one-shot, user byte 1)
    std::uint8_t timer_purpose;
    std::uint8_t state;
};
extern const OocClass cipher_appApplication_Class;

// Start-table creation (object 0xBD): the one static instance.
void cipher_appApplication_create(std::uint16_t object);
cipher_appApplication* cipher_appApplication_get();
// Unregisters the instance (tests).
void cipher_appApplication_destroy();
