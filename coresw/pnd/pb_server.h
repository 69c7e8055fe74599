// The phonebook server: the one object of class `Phonebook` (an ISBC
// request-handler server) that owns resource 0x03 in the phonebook task and
// turns every request of pb_protocol.h into a request handler driving the
// logical memories (pb_memif.h, pb_permem.h) step by step.
//
// This header is also the interface every request handler is built on:
//   - `PbHandler`, the handler base (a kind of IHandler) that zeroes its
//     derived fields at creation and gives back, when it is deleted, every
//     memory it acquired through the lookups below;
//   - the memory lookups over pb_wiring_tables() (by id with 0xFE, by
//     index, phone-and-SIM and reference memories by index, physical
//     memories by id);
//   - the default-memory setting and its effective value;
//   - the requester of a message and the reservation check;
//   - the answer helpers (status answer, send answer, record-changed
//     indication, re-sort trigger, requests to the server itself) and the
//     watchdog call every handler makes when it answers.
//
// A handler is a framework class derived from PbHandler_Class whose run
// event (IHANDLER_RUN, key) is a loop over IHandler::step: state 0 parses
// the request (IHandler::message) and prepares; each later state calls one
// memory operation; an operation answering PB_MEM_PENDING makes the run
// return the current state unchanged (SBC_STEP_WAIT or more), so the same
// operation is called again when its answer has arrived; the last state
// sends the answer (pb_answer_send), and the run returns SBC_STEP_DONE.
//
//   struct MyHandler { PbHandler base; std::uint8_t status; };
//   OocWord MyRun(void* o, std::uint16_t, OocWord key, OocWord, OocWord);
//   const OocEvent kMyEvents[] = {{IHANDLER_RUN, MyRun}, {0, nullptr}};
//   const OocClass MyHandler_Class = {&MyHandler_Class, &PbHandler_Class,
//                                     kMyEvents, 1, sizeof(MyHandler), "MyHandler"};
//
// What the base does around a run (isbc.cpp): a result of 0 or 1 ends the
// handler (it is deleted with its step contexts and, through PbHandler, the
// memories it still holds); 2 or more keeps it waiting, and the request
// message is freed then, so state 0 parses what it needs into the handler.
// Whatever a memory operation is called with again after a wait (status
// bytes, out records, PbRecoveryState) must live in the handler's fields.
// The memories keep their step contexts in the handler being run
// (pb_wiring_current_handler, ihandler_context_get/set).
//
// The server sends itself PB_PROPERTY_SET_REQ (the re-sort trigger,
// transaction 1) and PB_RECOVER_MEMORY_REQ; a handler answers only a
// requester other than 0 and the server itself (PB_SERVER_OBJECT), as the
// reservation handlers do, so that the server never answers itself.
//
// Routing: a handler's key goes into pb_server_routes.cpp (the entries of
// the handlers not built yet stand there commented out), its class beside
// the others at the end of this header.
//
// Kind-1 handlers (SBC_ROUTE_PER_REQUEST) answer pb_handler_requester_proxy
// (IHandler::requester, kept by the base while the handler waits). Kind-0
// handlers (SBC_ROUTE_PERSISTENT) get every further message of their key
// while they wait, with no reference kept to an earlier sender: such a
// handler keeps what it needs of each request itself (pb_handler_take_sender).
//
// Everything here runs in the phonebook task only.
#pragma once

#include <cstdint>

#include "isbc.h"
#include "kmf_params.h"
#include "os.h"
#include "pb_memif.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_wiring.h"

// ---- The server object ----

// `Phonebook` adds no fields to ISBC. Its own events: OOC_CONSTRUCT (the
// base's, then it registers itself with pb_wiring_server_set and as the SIM
// physical memory's sender), CL_START 0xC012 (sends PB_INIT_REQ with
// transaction 0 and sort language 0xFF to resource 0x03, itself),
// CL_DEACTIVATE 0xC014 (every memory marked not initialised and its
// reservation cleared, the Chinese collation freed, the ready flag cleared,
// the reservation timer stopped) and OOC_DELETE 0xC005 (unregisters; the
// instance is static and stays).
struct Phonebook {
    ISBC base;
};
extern const OocClass Phonebook_Class;

// The creation entry of object 0x45 in the phonebook task's start table:
// the first call creates the instance (0xC003 on Phonebook_Class), a later
// one constructs the same instance again (0xC004); then the version block
// 2, 2, 1, 1, 9, 19 "Initial version" is set. Answers the instance, or null
// when it could not be registered.
void* Phonebook_create(std::uint16_t object);
// The instance (the task's timer builds PB_RESERVE_TIMER_REQ and sends it
// through its SBC_REQUEST_SEND event); null before the first creation.
void* pnd_server_object_get();

// The routing table (pb_server_routes.cpp): the record header {.., 0x03,
// 0x45} and every key of the protocol the server routes.
extern const SbcRouteTable pb_server_route_table;
// The subscription list {0xFFFF, 0x09EF, 0x09ED, 0x0810, 0x7A01, 0x3001, 0}.
extern const std::uint16_t* const pb_server_subscriptions[];

// Keys of the indications the server follows.
constexpr std::uint16_t PB_KEY_SIM_FILE_IND = 0x09EF;     // SIM list event: byte 2 list code, byte 3 event
constexpr std::uint16_t PB_KEY_SIM_CHANGED_IND = 0x09ED;  // SIM files changed
constexpr std::uint16_t PB_KEY_SECURITY_IND = 0x0810;     // security state indication (7 bytes)
constexpr std::uint16_t PB_KEY_SECURITY_RESP = 0x0812;    // answer to the status query (5 bytes)
constexpr std::uint16_t PB_KEY_SETTING_IND = 0x7A01;      // settings item changed
constexpr std::uint16_t PB_KEY_FACTORY_IND = 0x3001;      // factory reset
// The security server and the SIM server whose indications are taken.
constexpr std::uint8_t PB_SECURITY_RESOURCE = 0x08;
constexpr std::uint8_t PB_SECURITY_QUERY = 0x11;
constexpr std::uint8_t PB_SIM_RESOURCE = 0x09;
// SIM list events (byte 3 of 0x09EF).
constexpr std::uint8_t PB_SIM_EVENT_CHANGED = 0x0B;
constexpr std::uint8_t PB_SIM_EVENT_UNAVAILABLE = 0x24;
constexpr std::uint8_t PB_SIM_EVENT_AVAILABLE = 0x4F;

// ---- Module data ----

struct PbServerData {
    std::uint8_t default_setting;    // 0x05, 0x06, 0x15 or any id of the table
    std::uint8_t default_effective;  // the setting, 0x05 for 0x15
    std::uint16_t timer_owner;       // object whose reservations timer 111 runs for, 0 none
    std::uint8_t reinit_running;     // a SIM memory is being initialised again
    std::uint8_t ready_sent;         // PB_READY_IND sent in this activation
};
// The module data (the default setting starts as 0x15, effective 0x05).
PbServerData* pb_server_data();

// The reservation timer and its period; the auxiliary data record of the
// default memory setting.
constexpr os_timer_id PB_RESERVE_TIMER = 111;
constexpr std::uint16_t PB_RESERVE_TICKS = 3000;
constexpr std::uint16_t PB_DEFAULT_MEMORY_KEY = 6;

// ---- The handler base ----

constexpr unsigned PB_HANDLER_HELD_MAX = 4;

struct PbHandler {
    IHandler base;
    // Memories acquired (kind 1 or 2) through the lookups with this
    // handler; released (kind 0) when the handler is deleted.
    PbLogicalMemory* held[PB_HANDLER_HELD_MAX];
    std::uint8_t held_count;
};
// Base class of the phonebook's request handlers: OOC_CONSTRUCT zeroes the
// fields after IHandler; OOC_FINALIZE releases the held memories.
extern const OocClass PbHandler_Class;

// Releases one held memory now (kind 0) and forgets it; false when the
// handler does not hold it.
bool pb_handler_release(PbHandler* handler, PbLogicalMemory* memory);
// Releases every held memory.
void pb_handler_release_all(PbHandler* handler);
// Records an acquisition made without the lookups (released with the rest).
bool pb_handler_hold(PbHandler* handler, PbLogicalMemory* memory);

// The proxy a kind-1 handler answers: the creating request's sender.
void* pb_handler_requester_proxy(const IHandler* handler);
// For kind-0 handlers: a kept reference of the sender of the message being
// handled (give it back with pb_proxy_release), null without one.
void* pb_handler_take_sender(IHandler* handler);
void pb_proxy_release(void* proxy);
// The parsed request (IHandler::message); null when it does not parse (the
// caller frees a non-null tree with kmf_msg_node_free).
kmf_msg_node* pb_request_parse(const std::uint8_t* message);

// ---- The requester ----

// The object number of a sender (a proxy or a local object), 0 without one.
std::uint16_t pb_requester_get(void* sender);
// The sender's device byte (0 this device); 0xFF without a sender.
std::uint8_t pb_requester_device(void* sender);
// True when the sender is the object registered for `resource` on this
// device (the outside indications' check).
bool pb_sender_is_server_of(void* sender, std::uint8_t resource);

// ---- Memory lookups ----

// The access kind of a lookup that every memory grants without a change.
constexpr std::uint8_t PB_MEM_QUERY = 255;
// Acquiring sends PB_MEM_ACCESS with the kind; the memory is used only when
// it answers 1 (PB_ACCESS_GRANTED), and that answer is the status. With a
// handler, kinds 1 and 2 granted are held by it (released when it ends).

// By id: 0xFE is the effective default memory. Without acquiring: 1 for a
// memory found, 0x31 for none. `*memory` is null unless the status is 1.
std::uint8_t pb_mem_by_id(std::uint8_t id, std::uint8_t kind, bool acquire, PbLogicalMemory** memory,
                          PbHandler* handler = nullptr);
// By table index, acquiring with the kind (PB_MEM_QUERY, 255, is a query
// every memory grants, so a loop with it visits every memory); 0x31 at the
// end of the table, which ends the loops over every memory.
std::uint8_t pb_mem_by_index(std::uint8_t index, std::uint8_t kind, PbLogicalMemory** memory,
                             PbHandler* handler = nullptr);
// The phone-and-SIM memories by index 0..1, the reference memory by index
// 0, acquiring with the kind; 0x31 for any other index.
std::uint8_t pb_mem_phone_sim_by_index(std::uint8_t index, std::uint8_t kind, PbLogicalMemory** memory,
                                       PbHandler* handler = nullptr);
std::uint8_t pb_mem_reference_by_index(std::uint8_t index, std::uint8_t kind, PbLogicalMemory** memory,
                                       PbHandler* handler = nullptr);
// The table entry of an id (no acquiring, 0xFE not resolved), null for none.
PbLogicalMemory* pb_mem_find(std::uint8_t id);
// The table index of a memory, -1 when it is not in the table.
int pb_mem_index_of(const PbLogicalMemory* memory);
// A physical memory by id (2 permanent memory, 1 SIM); null for none.
PbPhysMem* pb_phys_by_id(std::uint8_t id);
// PB_MEM_ACCESS on a memory.
std::uint8_t pb_mem_access(PbLogicalMemory* memory, std::uint8_t kind);

// ---- The default memory ----

// The setting (a read and the property get take this: 0x15 means phone and
// SIM together) and the effective value (0x05 for a setting of 0x15; the
// lookups and the reservation check take this).
std::uint8_t pb_default_memory_get();
std::uint8_t pb_default_memory_effective();
// Loads the setting from the permanent memory (data record key 6, one
// byte); a failed read gives 0x15.
void pb_default_memory_load();
// Sets and stores the setting: 0x15 or an id of the table, else false and
// nothing changes.
bool pb_default_memory_set(std::uint8_t value);

// ---- Reservations ----

// The reservation check of every request on a memory or selector (0xFE,
// 0x15 phone and SIM, 0xFF every memory): PB_STATUS_OK or
// PB_STATUS_RESERVED. `key_sb` is the request's PB_SB_RESERVATION_KEY
// sub-block bytes, or null. A memory reserved by the requester (or passed
// by key) restarts the reservation timer.
std::uint8_t pb_reservation_check(void* sender, std::uint8_t memory, const std::uint8_t* key_sb);
// The same for a requester object number.
std::uint8_t pb_reservation_check_requester(std::uint16_t requester, std::uint8_t memory,
                                            const std::uint8_t* key_sb);
// The quiet flag of a memory: true when the handler sends no
// PB_RECORD_CHANGED_IND for its changes.
bool pb_memory_quiet(const PbLogicalMemory* memory);
// Timer 111 started (or restarted) with 3000 ticks, and stopped.
void pb_reserve_timer_start();
void pb_reserve_timer_stop();

// ---- Answers and the server's own messages ----

// A header node of the answer to `request_id` with the transaction id and
// one PB_SB_STATUS holding the status (pb_status_answer_new).
kmf_msg_node* pb_status_answer(std::uint8_t transaction, std::uint8_t request_id, std::uint8_t status);
// A bare header node of `message_id` with the transaction id.
kmf_msg_node* pb_answer_node(std::uint8_t transaction, std::uint8_t message_id);
// Serialises the node, sends it as the server's answer to the proxy, frees
// the node and calls the watchdog. A null proxy sends nothing (the node is
// freed all the same). False when the message could not be built.
bool pb_answer_send(void* proxy, kmf_msg_node* node);
// The same as an indication to every subscriber of resource 0x03.
bool pb_indication_send(kmf_msg_node* node);
// The node sent as a request to resource 0x03, the server itself, with no
// waiting context.
bool pb_self_request_send(kmf_msg_node* node);
// PB_RECORD_CHANGED_IND {change tag, memory, record key, location, request
// id}, with the field sub-block of `field` (a Field, FIELD_TO_SB) when not
// null.
bool pb_record_changed_send(std::uint8_t change_tag, std::uint8_t memory_id, std::uint32_t record_key,
                            std::uint16_t location, std::uint8_t request_id, void* field = nullptr);
// PB_MEMORY_RELEASED_IND naming the memory.
bool pb_memory_released_send(std::uint8_t memory_id);
// The re-sort trigger: PB_PROPERTY_SET_REQ with transaction 1 and one
// PB_SB_SORT_LANGUAGE holding the current sort language, to the server.
bool pb_resort_trigger();
// The MTC idle-task-alive setter: every handler that answers and every
// plain function calls it.
void pb_watchdog();

// ---- Handler classes and plain functions of the routing table ----
// Reservation: kind 0 (one object serves every request of its key while it
// waits).
extern const OocClass PbHandlerMemoryReserve_Class;      // 0x0315
extern const OocClass PbHandlerMemoryRelease_Class;      // 0x0317
extern const OocClass PbHandlerMemoryReleaseTimer_Class; // 0x0337, no answer
// Start-up, recovery and outside indications.
extern const OocClass PbHandlerInit_Class;               // 0x0311, kind 1, no answer
extern const OocClass PbHandlerRecoverMemory_Class;      // 0x032C, kind 0, no answer
extern const OocClass PbHandlerSetRecoveryState_Class;   // 0x032A, kind 1
extern const OocClass PbHandlerSimInd_Class;             // 0x09EF, 0x09ED, kind 0, no answer
extern const OocClass PbHandlerSecurityLevel_Class;      // 0x0810, 0x0812, kind 1, no answer
