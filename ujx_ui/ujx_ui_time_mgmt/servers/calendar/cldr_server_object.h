// The calendar server's framework object (class CalendarServer, one static
// instance in the UI task, resource 0x13), its request queue and its time
// driver. The parts below run without the framework too: a test gives them
// a server from srvcldr_server_parts_init and a recording ports table.
#pragma once

#include <cstdint>

#include "cldr_server.h"
#include "ooc.h"

extern const OocClass CalendarServer_Class;

// Creates the server object (the static instance) under the object number;
// null when it could not be created.
void* CalendarServer_create_instance(std::uint16_t object);
// The UI task start table's create function.
void CalendarServer_create(std::uint16_t object);
// The running server object, or null.
CalendarServer* srvcldr_server();

// The indications the server subscribes to (resource << 8 | id) after the
// 0xFFFF that marks a list of indication keys, ended by 0.
extern const std::uint16_t srvcldr_subscribed_keys[];

// One received message (the handler of 0xC009): `sender` is the sender's
// proxy, `key` resource << 8 | message id. The message is taken: queued as
// a request (resource 0x13) or freed after handling. The queue runs after
// it.
void srvcldr_message_handle(CalendarServer* server, void* sender, std::uint8_t* msg, std::uint16_t key);

// ---- The queue ----

// Appends a request at the tail (the requester's reference duplicated);
// the entry owns the message. False (the message freed) for a message too
// short to hold an id, or without memory.
bool srvcldr_request_queue(CalendarServer* server, void* requester, std::uint8_t* request);
// Dispatches the head entry.
void srvcldr_request_dispatch(CalendarServer* server);
// Frees the entry's message, releases the requester's reference, unlinks
// and frees the entry.
void srvcldr_request_remove(CalendarServer* server, CldrRequestEntry* entry);
// While no time request is pending and the head does not wait: dispatch.
void srvcldr_queue_run(CalendarServer* server);

// The common message reply of a request whose id the server does not serve
// (nothing for the dropped 0xF0 with byte 2 = 1).
void srvcldr_common_reply_send(CalendarServer* server, CldrRequestEntry* entry);

// ---- The low-range requests ----
//
// The seam where the low-range translation hooks into the dispatch: it is
// asked about the head entry first. Without a translation installed every
// request is taken as high-range (a low-range id then gets the common
// reply).
enum CldrLowrangeResult : std::uint8_t {
    CLDR_LOWRANGE_NOT = 0,         // not a low-range request: dispatched as it is
    CLDR_LOWRANGE_TRANSLATED = 1,  // entry->request replaced, entry->lowrange_id set
    CLDR_LOWRANGE_DONE = 2,        // answered or dropped by the translation: the entry is removed
};
using CldrLowrangeTranslate = CldrLowrangeResult (*)(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_lowrange_translate_set(CldrLowrangeTranslate translate);  // null: none

// ---- The time driver ----

// A message of the time server (resource 0x19), read, not taken.
void srvcldr_time_msg_handle(CalendarServer* server, const std::uint8_t* msg);
// The current date and time arrived / could not be had.
void srvcldr_time_available(CalendarServer* server, const CldrDateTime* now);
void srvcldr_time_unavailable(CalendarServer* server);

// ---- Indications of other servers ----

// MTC state 0xC0 (bytes 2 and 3): the pair 1, 4 arms alarm delivery once.
void srvcldr_mtc_state_handle(CalendarServer* server, const std::uint8_t* msg);
// Factory reset (0x3001): the two settings back to their defaults, and with
// byte 2 = 255 the notes of the three classes deleted, as requests to the
// server's own resource.
void srvcldr_factory_reset(CalendarServer* server, const std::uint8_t* msg);
// A stored item changed (0x430A): the date format indication 0xAA when the
// date and time settings changed.
void srvcldr_nvd_item_changed(CalendarServer* server, const std::uint8_t* msg);

// ---- Lifecycle (the events' work) ----
void srvcldr_server_start(CalendarServer* server);
void srvcldr_server_finalise(CalendarServer* server);
