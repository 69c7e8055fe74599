// Request-handler server base: a server whose requests take several message
// exchanges derives from ISBC and gives a route table. Each message key names
// a handler class (derived from IHandler) or a plain function; the base
// creates a handler per request (or one persistent handler), runs it, routes
// the answers to its own requests back to it by transaction id, serialises
// handlers on named locks and answers the version request and unknown
// messages. SBCContext is the base of small per-handler state objects.
//
// Everything runs in the server's own task.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "ooc.h"

// ---- Events ----

// ISBC methods: looked up along the class chain and called directly, so a
// derived server may replace any of them.
constexpr std::uint16_t SBC_RESPONSE_SEND = 0xC018;      // (requester proxy, message)
constexpr std::uint16_t SBC_REQUEST_SEND = 0xC019;       // (resource, message, answer function)
constexpr std::uint16_t SBC_REQUEST_SEND_LINK = 0xC01A;  // (resource, message, answer function)
constexpr std::uint16_t SBC_INDICATION_SEND = 0xC01B;    // (message)
constexpr std::uint16_t SBC_MESSAGE_EXPECT = 0xC01C;     // (resource, message id, transaction id)
constexpr std::uint16_t SBC_LOCK = 0xC01D;               // (lock id, operation)
constexpr std::uint16_t SBC_UNHANDLED = 0xC01E;          // (requester proxy, message, key)

// IHandler methods.
constexpr std::uint16_t IHANDLER_RUN = 0x8000;          // (key) -> step result
constexpr std::uint16_t IHANDLER_CONTEXT_GET = 0x8001;  // (context class) -> context
constexpr std::uint16_t IHANDLER_CONTEXT_SET = 0x8002;  // (context class, context) -> context

// Route types.
constexpr std::uint8_t SBC_ROUTE_PERSISTENT = 0;  // one handler serves consecutive requests
constexpr std::uint8_t SBC_ROUTE_PER_REQUEST = 1;  // a new handler for every request
constexpr std::uint8_t SBC_ROUTE_FUNCTION = 2;    // a plain function, no handler

// Dispatch-mode additions.
constexpr std::uint8_t SBC_MODE_AWAITED = 0x20;  // woken by an awaited message
constexpr std::uint8_t SBC_MODE_LOCK = 0x60;     // woken by a lock notice

// Lock operations.
constexpr std::uint8_t SBC_LOCK_TEST = 0;
constexpr std::uint8_t SBC_LOCK_ACQUIRE = 1;
constexpr std::uint8_t SBC_LOCK_TRY = 2;
constexpr std::uint8_t SBC_LOCK_RELEASE = 3;
constexpr std::uint8_t SBC_LOCK_RELEASE_2 = 4;

// The lock notice a server sends itself: {0, 0xF1, lock id, 3}.
constexpr std::uint8_t SBC_LOCK_NOTICE_ID = 0xF1;

// `sbc_request_send` without an awaited-message record.
#define SBC_NO_ANSWER (reinterpret_cast<SbcFunction>(static_cast<std::intptr_t>(-1)))

// The step results of a handler: 1 or less done, 2 or more continue.
constexpr std::int16_t SBC_STEP_DONE = 1;
constexpr std::int16_t SBC_STEP_WAIT = 2;

// ---- Records ----

// A type-2 route's function and a request's answer function:
// (requester proxy, message, key). Neither owns the message.
using SbcFunction = OocWord (*)(void* proxy, std::uint8_t* message, std::uint16_t key);

// A route entry: the handler class (types 0 and 1) or the function (type 2).
struct PbReqRoute {
    const void* handler;  // const OocClass* or SbcFunction; null ends the table
    std::uint16_t key;    // resource << 8 | message id
    std::uint8_t type;
    std::uint8_t pad;
};

// The route table: a header whose bytes 6 and 7 are the server's resource
// and object number, and the entries that follow it.
struct SbcRouteTable {
    std::uint8_t header[8];
    const PbReqRoute* routes;
};

// A node of the base's singly linked lists.
struct SbcListNode {
    SbcListNode* next;
    void* data;
};

// A pending record: what waits in the server's pending list.
struct SbcPending {
    void* owner;           // the handler (or function) current when made
    SbcFunction answer;    // awaited messages: the answer function, or none
    std::uint8_t a;        // awaited: resource; lock: lock id
    std::uint8_t b;        // awaited: transaction id
    std::uint8_t c;        // awaited: message id
    std::uint8_t flags;    // bits 0-1 route type, 2-3 kind, 4-6 by kind
};

// Pending kinds (flags bits 2 and 3) and their bits.
constexpr std::uint8_t SBC_KIND_MASK = 0x0C;
constexpr std::uint8_t SBC_KIND_PERSISTENT = 0x04;
constexpr std::uint8_t SBC_KIND_AWAITED = 0x08;
constexpr std::uint8_t SBC_KIND_LOCK = 0x0C;
constexpr std::uint8_t SBC_ANY_RESOURCE = 0x10;
constexpr std::uint8_t SBC_ANY_MESSAGE = 0x20;
constexpr std::uint8_t SBC_ANY_TRANSACTION = 0x40;
constexpr std::uint8_t SBC_LOCK_HOLDER = 0x10;
constexpr std::uint8_t SBC_LOCK_NOTIFIED = 0x20;
constexpr std::uint8_t SBC_LOCK_QUEUED = 0x40;

// The server base's instance.
struct ISBC {
    ConnLayer cl;
    const SbcRouteTable* routes;
    SbcListNode* pending;       // list of SbcPending
    void* current;              // the handler (or function) of the dispatch now running
    std::uint8_t next_tid;      // 1..255
    std::uint8_t mode;          // the dispatch mode
    std::uint8_t version[6];
    const char* comment;        // fewer than 127 characters, or null
};

// A handler's instance; derived handlers add their fields after it.
struct IHandler {
    const OocClass* cls;
    void* requester;             // the requester's proxy (a kept reference once the handler waits)
    void* sender;                // the sender of the message being handled
    std::uint8_t* message;       // the message being handled, or null
    SbcListNode* contexts;       // list of SBCContext
    std::int16_t step;
    std::uint8_t tid;            // of the creating request
    std::uint8_t message_id;     // of the creating request
    // 1 once the handler holds its own reference of the requester's proxy;
    // until then the proxy is the framework's and lives only while the
    // creating request is dispatched.
    std::uint8_t requester_kept;
};

// A context's instance; derived contexts add their fields after it.
struct SBCContext {
    const OocClass* cls;
    std::uint16_t step;
};

extern const OocClass ISBC_Class;
extern const OocClass IHandler_Class;
extern const OocClass SBCContext_Class;

// ---- ISBC methods (object first; each goes through the class chain) ----

// Construction: ooc_new(cls, memory, route table, subscription list).

OocWord sbc_response_send(void* server, void* requester, std::uint8_t* message);
// 1 sent; 0 when no awaited-message record could be made (the caller keeps
// the message). `answer` SBC_NO_ANSWER records nothing.
OocWord sbc_request_send(void* server, std::uint8_t resource, std::uint8_t* message, SbcFunction answer);
OocWord sbc_request_send_link(void* server, std::uint8_t resource, std::uint8_t* message, SbcFunction answer);
OocWord sbc_indication_send(void* server, std::uint8_t* message);
// Arguments above 0xFF set the any-bits: 0x100 any resource, 0x200 any
// message id, 0x400 any transaction id.
OocWord sbc_message_expect(void* server, OocWord resource, OocWord message_id, OocWord tid);
OocWord sbc_lock(void* server, std::uint8_t lock_id, std::uint8_t operation);
OocWord sbc_unhandled(void* server, void* requester, std::uint8_t* message, std::uint16_t key);
void sbc_version_set(void* server, const std::uint8_t version[6], const char* comment);

// ---- IHandler methods ----

std::int16_t ihandler_run(void* handler, std::uint16_t key);
void* ihandler_context_get(void* handler, const OocClass* context_class);
void* ihandler_context_set(void* handler, const OocClass* context_class, void* context);

// ---- Lists ----

// Appends at the tail; the new node, or null without memory.
SbcListNode* sbc_list_append(SbcListNode** list, void* data);
// Match functions: (key, data) -> match.
using SbcMatch = bool (*)(const void* key, const void* data);
// The special match function that takes the first node.
#define SBC_MATCH_FIRST (reinterpret_cast<SbcMatch>(static_cast<std::intptr_t>(-2)))
// The first node whose data matches (data == key without a function).
SbcListNode* sbc_list_find(SbcListNode* list, SbcMatch match, const void* key);
// Removes the first matching node and answers its data, or null.
void* sbc_list_remove(SbcListNode** list, SbcMatch match, const void* key);
