// The request framework's classes as the server object and the tests see
// them: nodes and lists with their operation tables, the request queue, the
// pending list with its transfer ids, the request classes, and the
// server's state (queue, pending list, card delegate, server object) that
// the server object sets. Everything runs in the application-protocol task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wim_request.h"

struct WIMNode;
struct WIMList;

// Every object's first word is its table of node operations.
struct WIMNodeOps {
    void (*destroy)(WIMNode* node);
    void (*unlink)(WIMNode* node);
    WIMNode* (*self)(WIMNode* node);
    WIMNode* (*first)(WIMNode* node);
    void (*set_previous)(WIMNode* node, WIMNode* previous);
    void (*set_next)(WIMNode* node, WIMNode* next);
};

struct WIMNode {
    const WIMNodeOps* ops;
    WIMNode* next;
    WIMNode* previous;
};

struct WIMListOps {
    void (*append)(WIMList* list, WIMNode* element);
};

// The request queue: its next link is the first element.
struct WIMList {
    WIMNode node;
    const WIMListOps* listOps;
};

// The multi-part transfers in flight, with the transfer-id counter.
struct WIMPendingList {
    WIMList list;
    std::uint8_t transferCounter;
};

// The request operations, in slot order.
struct WIMRequestOps {
    void (*process)(WIMRequest* request);
    void (*send_reply)(WIMRequest* request, std::uint8_t* reply);
    void (*abort)(WIMRequest* request);
    bool (*matches)(WIMRequest* request, std::uint8_t id);
    void (*release_complete)(WIMRequest* request, std::uint8_t id);
};

// The request classes by the message they are made for.
enum class WimRequestKind : std::uint8_t {
    Generic,         // every id not below
    Context,         // 0x02, 0x04, 0x16, 0x31, 0x39, 0x3B, 0x3D, 0x3F, 0x41, 0x43
    CertSave,        // 0x18
    CertRead,        // 0x1E
    CertVerify,      // 0x20
    ContextRelease,  // 0x45
    PartSave,        // 0x1A, a multi-part transfer of the pending list
    PartRead,        // 0x1C, a multi-part transfer of the pending list
};

struct WIMRequest {
    WIMNode node;
    const WIMRequestOps* ops;
    std::uint8_t* payload;  // owned until freed
    std::size_t payloadLength;
    void* server;
    void* proxy;  // a duplicate, owned
    std::uint8_t resource;
    std::uint8_t transaction;
    std::uint8_t handle;
    std::uint8_t operationId;
    std::uint8_t messageId;
    // The word the derived classes add: the context request's flag, the
    // release's make-not-resumable flag.
    std::uint8_t flag;
    WimRequestKind kind;
    // What the certificate read, chain verification and transfer classes
    // add (theirs to free, through the handlers' state_free).
    void* state;
};

// What the server's handlers give the request classes (wim_server sets it;
// until then every request answers service-not-identified).
struct WimRequestHandlers {
    void (*dispatch)(WIMRequest* request);         // generic and context classes
    void (*cert_save)(WIMRequest* request);        // 0x18
    void (*cert_save_hook)(WIMRequest* request, std::uint8_t status, std::uint8_t value);
    void (*context_release)(WIMRequest* request);  // 0x45
    void (*not_identified)(WIMRequest* request);   // classes whose work is not built
    void (*cert_read)(WIMRequest* request);        // 0x1E
    void (*cert_verify)(WIMRequest* request);      // 0x20
    // The completion hook of 0x1E and 0x20 (the data passes to it).
    void (*cert_data_hook)(WIMRequest* request, std::uint8_t status, std::uint8_t type, std::uint16_t length,
                           std::uint8_t* data);
    void (*part_save)(WIMRequest* request);        // 0x1A
    void (*part_read)(WIMRequest* request);        // 0x1C
    void (*part_save_hook)(WIMRequest* request, std::uint8_t status, std::uint8_t value);
    // Frees what a class added (`state`), before the common destroy.
    void (*state_free)(WIMRequest* request);
};
void wim_request_handlers_set(const WimRequestHandlers* handlers);

// ---- Nodes and lists ----
WIMList* wim_list_new();
WIMPendingList* wim_pending_list_new();
// The list's destroy: every element through its own destroy, then the list.
void wim_list_destroy(WIMList* list);
void wim_list_append(WIMList* list, WIMNode* element);
WIMNode* wim_list_first(WIMList* list);
// The next transfer id: 1, 2, ..., 255, 1, ...
std::uint8_t wim_pending_transfer_id_next(WIMPendingList* list);
// The pending entry with that operation id and message id, or null.
WIMRequest* wim_pending_find(WIMPendingList* list, std::uint8_t operationId, std::uint8_t messageId);
// A new transfer (PartSave for 0x1A, PartRead for 0x1C) for the message,
// with the list's next transfer id as its operation id, appended to the
// list; null when no memory is left (the caller still owns the payload).
WIMRequest* wim_pending_transfer_new(WIMPendingList* list, WimRequestKind kind, std::uint8_t* payload,
                                     std::size_t length, void* server, void* proxy);

// ---- Requests ----
// The request class for a message key (0x71 << 8 | message id).
WimRequestKind wim_request_kind_for(std::uint16_t key);
// A request of that class for the message (the proxy duplicated with
// 0xC00A); null when no memory is left (nothing is then taken: the caller
// still owns the payload).
WIMRequest* wim_request_new(WimRequestKind kind, std::uint8_t* payload, std::size_t length, void* server,
                            void* proxy);
void wim_request_destroy(WIMRequest* request);
void wim_request_process(WIMRequest* request);
void wim_request_abort(WIMRequest* request);
bool wim_request_matches(WIMRequest* request, std::uint8_t id);
WimRequestKind wim_request_kind(const WIMRequest* request);
std::uint8_t wim_request_flag(const WIMRequest* request);
void wim_request_flag_set(WIMRequest* request, std::uint8_t flag);
// True when a queued request other than `except` matches the id.
bool wim_request_queue_matches(std::uint8_t id, const WIMRequest* except);
// Queued requests (tests and the stop).
std::size_t wim_request_queue_count();

// ---- The server's state ----
// Set by the server object at start; the queue and pending list are owned
// by the server.
void wim_server_state_set(void* server, WIMList* queue, WIMPendingList* pending, void* cardDeleg);
void wim_server_object_set(void* server);
void wim_server_card_deleg_set(void* cardDeleg);
WIMList* wim_server_queue();
WIMPendingList* wim_server_pending();
// Aborts and destroys every queued request and pending transfer without a
// reply, and destroys both lists (the stop).
void wim_server_requests_drop();
