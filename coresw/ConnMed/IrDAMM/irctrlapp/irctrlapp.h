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

#include "irctrlapp_ids.h"
#include "irctrl_msg.h"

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
