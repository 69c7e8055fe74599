// The versit server of VERSIT_TASK (object 0x2D, resource 0x5D): the OBEX
// server's user for the IrMC folder tree "/telecom", host of the vCard store
// (card/srvvcf.h) and the vCalendar store (calendar/srvvcs.h), owner of the
// seven WDP ports on which cards and notes arrive by short message, and the
// receiver of the applications' requests on resource 0x5D.
//
// Every message reaches the server's one entry (srvvxx_receive), which
// routes it to the root folder handler or to a store and frees it
// afterwards; the handlers only read the message.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "ooc.h"
#include "versit_buf.h"

constexpr std::uint16_t VERSIT_OBJECT = 0x2D;
constexpr std::uint8_t VERSIT_RESOURCE = 0x5D;

// Events of the server's class.
constexpr std::uint16_t SRVVXX_EV_ROOT = 0xC018;

// ---- The WDP ports ----
constexpr std::uint8_t SRVVXX_OWNER_VCARD = 1;
constexpr std::uint8_t SRVVXX_OWNER_VCAL = 2;
struct SrvvxxPort {
    std::uint16_t port;
    std::uint8_t owner;  // SRVVXX_OWNER_*
};
constexpr unsigned SRVVXX_PORTS = 7;
extern const SrvvxxPort versit_port_table[SRVVXX_PORTS];

// ---- The server's state ----
struct SrvvxxState {
    std::uint8_t root_session;    // the session the root handler serves, 0 none
    std::uint8_t folder_listing;  // the last GET's Type was "x-obex/folder-listing"
    std::uint8_t started;         // the stores exist
    std::uint8_t bind_position;   // port index of the outstanding bind
    std::uint8_t bound_count;     // ports bound so far
    std::uint8_t handles[SRVVXX_PORTS];
    VersitBuffer listing;
};
extern SrvvxxState srvvxx_state;

// The server object; the sender of every request of the server and its
// stores. Null before srvvxx_create.
extern void* srvvxx_self;

// The start table's create function: the object registered under `object`
// with resource 0x5D and its subscriptions set. The stores are created at
// the state-control server's "started" indication.
void srvvxx_create(std::uint16_t object);

// The 0xC009 entry: routes the message and frees it.
OocWord srvvxx_receive(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
// The root folder handler (0xC018), called by the router with the same
// arguments.
OocWord srvvxx_root_request(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);

// The class of the server object.
extern const OocClass srvvxxApplication_Class;

// The stores' 0xC009 handlers the router calls (srvvcf_message and
// srvvcs_message); a test may put its own in their place.
extern OocHandler srvvxx_vcard_handler;
extern OocHandler srvvxx_vcal_handler;

// The server banner of the version answer: 40 characters.
extern const char srvvxx_banner[41];

// Back to the state before srvvxx_create (tests and repeated starts of the
// phone OS in one process): the stores and the template slots forgotten.
void srvvxx_reset();
