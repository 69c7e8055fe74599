// Stand-in for the in-call application (object 0xC2 of the UI task) until
// the call applications build it. It subscribes to the call server's
// indications (resource 0x01); at each it asks the call status
// (CALL_STATUS_REQ) and, while the answer lists a call, shows a panel of its
// own: the first call's number and "Connected" for a call in state 5
// (connected), "Calling" for any other. The answer with no call closes the
// panel. A short press of the power key (0xE001, the red key) on the panel
// asks the call server to release every call, {0, CALL_RELEASE_REQ, 0x7F,
// 0}, as the end-key application does. Deleted by the issue that builds the
// call applications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "call_msg.h"
#include "panel.h"
#include "panel_app.h"

constexpr std::uint16_t INCALL_APP_OBJECT = 0xC2;
constexpr std::uint16_t INCALL_APP_END_KEY = 0xE001;
constexpr std::uint8_t INCALL_APP_STATE_CONNECTED = 5;  // the call state shown as "Connected"

// The panel's widgets.
constexpr std::uint16_t INCALL_APP_NUMBER = 1;
constexpr std::uint16_t INCALL_APP_STATUS = 2;

enum : std::uint8_t {
    INCALL_APP_CLOSED = 0,
    INCALL_APP_OPENING = 1,
    INCALL_APP_OPEN = 2,
    INCALL_APP_CLOSING = 3,
};

struct InCallApp {
    PanelApp base;
    std::uint8_t state;         // INCALL_APP_*
    std::uint8_t reopen;        // open again once the closing panel has closed
    std::uint8_t close_opened;  // close the opening panel as soon as it has opened
    std::uint8_t transaction;   // of the last status request
    std::uint8_t connected;     // the shown call's state is INCALL_APP_STATE_CONNECTED
    ucs2_char number[CALL_SB_STATUS_NUMBER_UNITS];  // the shown call's, zero-terminated
};

extern const OocClass InCallApp_Class;
extern const PANEL_DEFINITION incall_app_panel;

// The start-table entry's create function: the instance lives in static
// memory; a second call while it is registered does nothing.
void incall_app_create(std::uint16_t object);
// The instance once created, else null (tests).
InCallApp* incall_app_instance();

// ---- Test view (any thread) ----
// The call server's indications heard so far (the last 256), each its
// payload as it came ({transaction, message id, ...}).
std::vector<std::vector<std::uint8_t>> incall_app_heard();
void incall_app_heard_reset();
