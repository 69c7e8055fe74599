// What the OBEX scenarios over infrared and the OBEX benchmark share: one
// boot of the phone OS with the link layer, the infrared stack's tasks, the
// IrDA media module, OBEX_TASK with the OBEX server, the info server of
// CORE_LO_TASK and a test task with a local OBEX user; the user's record of
// what reached it; the steps that start infrared and connect the test peer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "irda_peer.h"
#include "kernel_harness.h"
#include "obex_bridge.h"

namespace obexirda {

using irpeer::Bytes;

// ---- The local OBEX user ----
// It subscribes to the server's indications and answers, as a store under
// /telecom does: a Connect is accepted; a Put named under /telecom is taken
// (its body kept, every part answered 0x73); a SetPath to a folder under
// /telecom exists; a Disconnect is answered. Gets are not answered.

struct Seen {
    std::uint16_t key = 0;  // resource << 8 | message id
    Bytes payload;
    std::uint32_t at_ms = 0;  // phone time at its arrival
};
std::vector<Seen> seen();
// The first message with `key` recorded after the first `after`, waited for
// (bounded) while the peer polls.
std::optional<Seen> wait_seen(std::uint16_t key, std::size_t after, std::uint32_t limit_ms = 30000);
// The body of the Puts the user took, since the last clear.
Bytes put_body();
void put_body_clear();

// A header item of a resource-0x36 payload (its byte form read here, not by
// the server's code); the items after a head of `head` bytes (count last).
struct Item {
    std::uint8_t id = 0;
    Bytes value;
};
std::vector<Item> items_of(const Bytes& payload, std::size_t head);
// The Name of the items: the UCS-2 item 0x08 when there is one, else 0x01.
std::string name_of(const std::vector<Item>& items);

// ---- The boot ----

// The task table: irlink's (link layer, stack tasks, media module, RPC
// gateway) with OBEX_TASK and its timers, CORE_LO_TASK, the user's task and
// a recorder of the start-up group answers in the state control's place.
void tables(kt::Tables& t, void (*body)());
// From the scenario's thread: the media module and the link layer started,
// the routes of the test's objects, the OBEX server created and activated
// as its start-up group does. False (and a failed check) when not.
bool start();
// The info server's version text (item H), asked by the user object.
std::string info_version_text();
// Its serial number as the OBEX server asks it (production data item 0x41).
std::string info_serial_text();
// Infrared started through the media module; the peer discovers the phone
// and connects IrLAP. False when not.
bool start_infrared(irpeer::Station& peer);
// TinyTP to LSAP 2 and the server's pipe to the media module's end point
// connected. False when not.
bool obex_link(irpeer::Station& peer);

// A bound of `phone_ms` on the phone's clock (with a wall-clock guard for a
// clock that stands).
obexbridge::Bound phone_bound(std::uint32_t phone_ms);

}  // namespace obexirda
