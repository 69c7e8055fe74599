// The calendar server on resource 0x13: one static object of the UI task
// that keeps the notes (the store and its index), answers the requests of
// the resource one at a time in arrival order, follows the date and time
// through the time server (resource 0x19) and keeps the one time-server
// alarm of the earliest coming note alarm.
//
// The request handlers, the alarm scheduling and the time driver work on
// this object; they send through the server's ports (below), which the
// framework's connection layer serves and tests replace.
#pragma once

#include <cstdint>

#include "cldr_datetime.h"
#include "cldr_lists.h"
#include "cldr_store.h"
#include "cm_connlayer.h"

constexpr std::uint16_t CLDR_SERVER_OBJECT = 0x44;

// What the next date-and-time reply of the time server is for.
enum : std::uint32_t {
    CLDR_TREQ_NONE = 0,
    CLDR_TREQ_ALARM_SET = 1,     // an alarm set request is outstanding
    CLDR_TREQ_ALARM_CHECK = 3,   // look for a due alarm
    CLDR_TREQ_TIME_CHANGED = 4,  // purge old notes, recompute alarm references
    CLDR_TREQ_RESCHEDULE = 5,    // set the next alarm
    CLDR_TREQ_HOLD_START = 6,    // start the hold alarm
    CLDR_TREQ_HOLD_SET = 7,      // the hold alarm's set request is outstanding
    CLDR_TREQ_HOLD_CLEAR = 8,    // the previous hold alarm's clear request is outstanding
};

// One queued request.
struct CldrRequestEntry {
    void* requester;             // the requester's proxy (a reference held)
    std::uint8_t* request;       // the received message (owned)
    std::uint32_t waiting;       // 1 while it waits for the current time
    CldrRequestEntry* next;
    CldrRequestEntry* prev;
    std::uint8_t lowrange_id;    // the low-range request it was translated from, else 0
};

// The one alarm the server has set at the time server.
struct CldrAlarmRecord {
    CldrDateTime moment;         // the occurrence's alarm moment
    std::int32_t lead;           // seconds
    std::uint32_t server_time;   // seconds set at the time server; 0 none
    std::uint32_t note_id;
};

struct CalendarServer {
    ConnLayer base;
    CldrRequestEntry* queue;               // head; empty at start
    std::uint32_t pending_time_request;    // CLDR_TREQ_*
    CldrAlarmRecord* current_alarm;        // none or the one set
    CldrStore store;                       // reservation, index, counts, id counter, alarm marks
    std::uint8_t alarms_armed;
    std::uint8_t alarm_hold;
    std::uint32_t hold_alarm_time;         // seconds since the epoch; 0 none
    CldrNoteList* list;                    // the note list state and its work buffer
};

// ---- Ports ----
//
// Every message the server sends leaves through one of these: a reply to a
// queued request's requester (through the low-range translation when the
// entry came from a low-range request), a request to the time server, an
// indication to the subscribers of resource 0x13, and a request to its own
// resource (the factory reset). Each takes the message's payload and owns it.
struct CldrServerPorts {
    void (*reply)(CalendarServer* server, CldrRequestEntry* entry, std::uint8_t* reply);
    void (*time)(CalendarServer* server, std::uint8_t* request);
    void (*indication)(CalendarServer* server, std::uint8_t* indication);
    void (*own)(CalendarServer* server, std::uint8_t* request);
};
// Null restores the connection layer's.
void srvcldr_ports_set(const CldrServerPorts* ports);

void srvcldr_reply_send(CalendarServer* server, CldrRequestEntry* entry, std::uint8_t* reply);
void srvcldr_time_send(CalendarServer* server, std::uint8_t* request);
void srvcldr_indication_send(CalendarServer* server, std::uint8_t* indication);
void srvcldr_own_request_send(CalendarServer* server, std::uint8_t* request);
// Copies the request's transaction into the reply and sets the reply id to
// the request id plus one.
void srvcldr_reply_hdr_copy(const std::uint8_t* request, std::uint8_t* reply);

// A request of the family that its unpack refuses (too short, or lengths
// claiming more than it holds) is not handled: it is answered with status 4
// in a zeroed reply of its reply type.
bool srvcldr_request_readable(const std::uint8_t* request);
void srvcldr_request_refuse(CalendarServer* server, CldrRequestEntry* entry);

// A server object's parts as at construct, without the framework: empty
// queue, no alarm, a zeroed store and an empty invalid list (allocated).
void srvcldr_server_parts_init(CalendarServer* server);
void srvcldr_server_parts_free(CalendarServer* server);

// ---- Requests ----
//
// A handler answers the request at the head of the queue (its reply through
// srvcldr_reply_send, built with srvcldr_reply_hdr_copy); the dispatcher
// removes the entry afterwards. The note write (0x65), the old-notes
// deletion (0x8F) and the alarm acknowledgement (0x9A) first wait for the
// current time: the dispatcher marks them waiting, and the time driver
// completes them with the current date-time (`now`).
using CldrRequestHandler = void (*)(CalendarServer* server, CldrRequestEntry* entry);
struct CldrRequestHandlerEntry {
    std::uint8_t id;
    CldrRequestHandler run;
};
// The handlers of the high-range requests, ended by {0, nullptr}; the
// dispatcher reads it (tests may give it another table).
extern const CldrRequestHandlerEntry srvcldr_request_handlers[];
void srvcldr_request_handlers_set(const CldrRequestHandlerEntry* table);  // null: srvcldr_request_handlers

// Note write and maintenance: 0x6A, 0x6F, 0x95, 0x98, 0xA6 (handlers), the
// write and the old-notes deletion once the time is known.
void srvcldr_data_block_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_note_delete_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_note_id_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_note_check_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_notes_delete_all_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_note_write_run(CalendarServer* server, CldrRequestEntry* entry, const CldrDateTime* now);
void srvcldr_old_notes_delete_run(CalendarServer* server, CldrRequestEntry* entry, const CldrDateTime* now);

// Reading and browsing: 0x73, 0x7D, 0x9E, 0xA0, 0xA8, 0xAF, 0xB1, 0xB3.
void srvcldr_date_find_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_note_read_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_note_ids_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_todo_next_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_note_list_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_day_notes_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_occurrence_time_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_note_read_at_handle(CalendarServer* server, CldrRequestEntry* entry);

// Settings and alarm control: 0x83, 0x85, 0x87, 0x89, 0x8B, 0x8D, 0xAD
// (handlers); the hold 0xAB answers and gives the pending time request
// code the dispatcher sets (CLDR_TREQ_HOLD_CLEAR sends an alarm clear of
// the hold alarm time, any other a date-and-time read).
void srvcldr_auto_delete_set_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_auto_delete_get_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_date_format_set_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_date_format_get_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_week_start_set_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_week_start_get_handle(CalendarServer* server, CldrRequestEntry* entry);
void srvcldr_alarm_release_handle(CalendarServer* server, CldrRequestEntry* entry);
std::uint32_t srvcldr_alarm_hold_handle(CalendarServer* server, CldrRequestEntry* entry);
