// irctrlappApplication (object 0x7A of the UI task): switches infrared on
// at the user's request and shows the infrared state. A request to switch
// on (a key sequence's match 0x0E66, the menu's activation 0x1800 of kind
// 3, or the value 12 of the 0x4A06 indication) asks the IrDA media module
// to start (resource 0xD7, message 0x03 for media 0x14); its reply 0x04
// gives a note, and the media module's link status indications 0x0B keep
// the infrared indicator in step: steady while the link is up, blinking
// while it is down, removed at a media reset. While the accessory server
// (resource 0x1C) reports the use value 8 (a data cable on the port),
// switching on is refused with a note. When a start is over the menu
// server is told (0x06). No panels of its own; one static instance.
#pragma once

#include <cstdint>

#include "note_panels.h"
#include "ooc.h"
#include "panel_app.h"
#include "ui_types.h"

constexpr std::uint16_t IRCTRLAPP_OBJECT = 0x7A;

// The application's own events.
constexpr std::uint16_t IRCTRL_EV_USE_VALUE = 0x8464;    // a1: the 4-byte record
constexpr std::uint16_t IRCTRL_EV_SWITCH_ON = 0x8465;    // a key sequence's match
constexpr std::uint16_t IRCTRL_EV_LINK_STATUS = 0x8466;  // a1: the 0xD70B message
constexpr std::uint16_t IRCTRL_EV_VALUE_4A = 0x8467;     // a1: the 16-bit value
constexpr std::uint16_t IRCTRL_EV_MENU_ON = 0x8468;      // the menu item activated
constexpr std::uint16_t IRCTRL_EV_START_REPLY = 0x8469;  // a1: the 0xD704 message

// Resources and messages it uses.
constexpr std::uint8_t IRCTRL_ACC_RESOURCE = 0x1C;
constexpr std::uint8_t IRCTRL_ACC_MODE_READ_REQ = 0x10, IRCTRL_ACC_MODE_READ_RESP = 0x11,
                       IRCTRL_ACC_MODE_IND = 0x12;
constexpr std::uint8_t IRCTRL_MENU_RESOURCE = 0x18, IRCTRL_MENU_LEAVE = 0x06;
constexpr std::uint8_t IRCTRL_MEDIA_RESOURCE = 0xD7;
constexpr std::uint16_t IRCTRL_KEY_SEQUENCE_IND = 0x0E66;
constexpr std::uint16_t IRCTRL_KEY_MENU = 0x1800;
constexpr std::uint16_t IRCTRL_KEY_ACC_MODE = 0x1C12, IRCTRL_KEY_ACC_READ = 0x1C11;
constexpr std::uint16_t IRCTRL_KEY_4A06 = 0x4A06;
constexpr std::uint16_t IRCTRL_KEY_START_REPLY = 0xD704, IRCTRL_KEY_LINK_STATUS = 0xD70B;
// The use value that blocks switching on (the port taken by a data cable)
// and the 0x4A06 value that switches on.
constexpr std::uint8_t IRCTRL_USE_BLOCKED = 8;
constexpr std::uint16_t IRCTRL_VALUE_SWITCH_ON = 12;

// The start reply's results.
constexpr std::uint8_t IRCTRL_START_DONE = 0, IRCTRL_START_ALREADY = 4, IRCTRL_START_REFUSED = 12;

// Texts.
constexpr std::uint16_t IRCTRL_TXT_FAILED = 2160;   // not started, or the request not sent
constexpr std::uint16_t IRCTRL_TXT_BLOCKED = 2161;  // the use value 8
constexpr std::uint16_t IRCTRL_TXT_STARTED = 2162;
constexpr std::uint16_t IRCTRL_TXT_ALREADY = 2163;  // the start reply's result 4

// The infrared indicator (the indicator service's id 9), its blink
// attribute 0 while the link is up and 1 while it is down.
constexpr std::uint16_t IRCTRL_INDICATOR_ID = 9;

// The status word.
constexpr std::uint16_t IRCTRL_STATUS_LINK_DOWN = 1, IRCTRL_STATUS_LINK_UP = 2, IRCTRL_STATUS_RESET = 4;

// States.
enum : std::uint8_t {
    IRCTRL_CREATED = 0,
    IRCTRL_WAIT_ACC = 1,    // the accessory server's first answer
    IRCTRL_WAIT_START = 2,  // the media module's start reply
    IRCTRL_READY = 3,
};

struct irctrlappApplication {
    PanelApp app;
    std::uint8_t* message;        // the last message or data handed in by an event
    std::uint8_t use_record[4];   // from 0x1C12: byte 2 the use value
    std::uint16_t value_4a;       // from 0x4A06
    std::uint16_t status;         // IRCTRL_STATUS_*
    std::uint8_t state;
    text_param note;              // the text of the note shown last
};
extern const OocClass irctrlappApplication_Class;

// Start-table creation: the one static instance under `object`.
void irctrlappApplication_create(std::uint16_t object);
irctrlappApplication* irctrlappApplication_get();
// Unregisters the instance (tests).
void irctrlappApplication_destroy();
// The sender of the media module's start request, irda_mm_start_request_send
// unless a test puts its own (null puts it back).
using IrctrlStartSender = std::uint8_t (*)(void* object, std::uint8_t transaction, std::uint8_t media,
                                           std::uint8_t value);
void irctrl_start_sender_set(IrctrlStartSender send);
// The indicator's descriptor and its two values (link up steady, link
// down blinking).
const PANEL_CHILD_ENTRY* irctrl_indicator();
const AttrWord* irctrl_indicator_value(bool link_up);
