// rssi_gprsApplication: the signal-strength indicator of the idle display
// with the mark that tells whether the phone is attached to GPRS. One
// static instance lives in the UI task for the whole run; it opens its
// indicator panel at start and keeps it up to date from the network
// server's signal and attach indications, the info server's service
// indication and the panel server's display-state indication.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panel_app.h"
#include "sm_runtime.h"

constexpr std::uint16_t RSSI_GPRS_APP_OBJECT = 0x7D;

// Indications the application subscribes to.
constexpr std::uint16_t RSSI_GPRS_KEY_SERVICE = 0x1B06;   // info server
constexpr std::uint16_t RSSI_GPRS_KEY_DISPLAY = 0x0E54;   // panel server's display state
constexpr std::uint16_t RSSI_GPRS_KEY_ATTACH = 0x0A35;    // network server's attach state
constexpr std::uint16_t RSSI_GPRS_KEY_SIGNAL = 0x0A1E;    // network server's signal
constexpr std::uint16_t RSSI_GPRS_KEY_ATTACH_REPLY = 0x0A37;
constexpr std::uint16_t RSSI_GPRS_KEY_SERVICE_REPLY = 0x1B03;

// Events of the application.
constexpr std::uint16_t RSSI_GPRS_EV_SERVICE = 0x8464;
constexpr std::uint16_t RSSI_GPRS_EV_ATTACH = 0x8465;
constexpr std::uint16_t RSSI_GPRS_EV_DISPLAY = 0x8466;
constexpr std::uint16_t RSSI_GPRS_EV_SIGNAL = 0x8467;
constexpr std::uint16_t RSSI_GPRS_EV_ATTACH_REPLY = 0x8468;
constexpr std::uint16_t RSSI_GPRS_EV_SERVICE_REPLY = 0x8469;

// Commands of the indicator panel: the attached mark, the detached mark
// and the signal level (0 to 7), in this order on each redraw.
constexpr std::uint16_t RSSI_GPRS_CMD_DETACHED = 0x90;
constexpr std::uint16_t RSSI_GPRS_CMD_ATTACHED = 0x91;
constexpr std::uint16_t RSSI_GPRS_CMD_LEVEL = 0x92;

// The indicator panel's layout and the argument it is opened with.
constexpr std::uint16_t RSSI_GPRS_LAYOUT = 0x13A;
constexpr OocWord RSSI_GPRS_PANEL_ARGUMENT = 0x0C;

// Length of the display-state indication kept: transaction, id and 50
// flag bytes.
constexpr unsigned RSSI_GPRS_DISPLAY_BYTES = 52;

struct rssi_gprsApplication {
    PanelApp base;
    SM_StateStackN<3> stack;
    void* pending_descriptor;
    OocWord pending_argument;
    const std::uint8_t* signal_ind;  // while it is handled
    std::uint32_t detached_mark;
    std::uint32_t attached_mark;
    std::uint8_t display[RSSI_GPRS_DISPLAY_BYTES];
    std::uint8_t level;        // 0 to 7
    std::uint8_t attach;       // 1 attached
    std::uint8_t service;      // 0, 1 or 2
    std::uint8_t shown_level;  // the level last drawn
    std::uint8_t state;        // 0 constructed, 1 running
    std::uint8_t panel_state;
    std::uint8_t wanted;       // the panel shown: 1 the indicator panel
};

extern const OocClass rssi_gprsApplication_Class;
struct PANEL_DEFINITION;
// The indicator panel: the bars of the level (widget 1, zone 0x01) and the
// attach mark (widget 2, zone 0x02); commands 0x92, 0x91 and 0x90 set them.
extern const PANEL_DEFINITION rssi_gprs_panel;
struct WidgetClass;
extern const WidgetClass RssiGprsBars_Class;
extern const WidgetClass RssiGprsMark_Class;
// What an open indicator panel shows: the level of its bars, and 1 while
// its mark says attached.
std::uint8_t rssi_gprs_panel_level(const void* panel);
std::uint8_t rssi_gprs_panel_attached(const void* panel);

// The level of a signal strength (0 to 100; more counts as 100).
std::uint8_t rssi_gprs_level(std::uint8_t strength);

// Start-table creation: the static instance under the object number.
void rssi_gprsApplication_create(std::uint16_t object);
rssi_gprsApplication* rssi_gprsApplication_get();

// ---- The environment, replaceable for tests and the fuzz target ----
struct RssiGprsPorts {
    std::uint16_t (*register_object)(void* object, std::uint16_t number);
    void (*subscribe)(void* object);
    // A command to the open panel (PanelApp_SendPanelCommand).
    void (*command)(void* app, std::uint16_t code, OocWord a1, OocWord a2, OocWord a3);
};
extern const RssiGprsPorts rssi_gprs_ports_phone;
// null restores rssi_gprs_ports_phone.
void rssi_gprs_ports_use(const RssiGprsPorts* ports);
