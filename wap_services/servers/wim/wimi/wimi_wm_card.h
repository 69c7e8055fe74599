// The WIM interface's card path for the WIM server's card operations:
// the event records of a card delegate's queue, the card sessions (one
// operation context of the card command layer each, sharing the core's WIM
// context and its card tables), the operation records with the list of
// running card operations, and the card work those start: opening the WIM
// application, selecting an object, finding a key by its identifier, and
// writing and deleting certificates, with the timers of the operations.
//
// The commands leave through a sender the WIM server installs
// (wimi_card_sender_set); the card's answers come back by request tag
// (wimi_wm_card_response). The end of a session's work reaches the WIM
// server's card operations through the owner entries they install
// (wimi_card_owner_set): the open's answers go to its open result, the end
// of a write or delete to its event handler. Everything runs in the WIM
// server's task.
#pragma once

#include <cstdint>

struct WimiSlContext;

// ---- The lists of running operations ----
struct WimiOpEntry {
    WimiOpEntry* next;
    std::uint8_t handle;
    void* record;    // the operation's record, not owned
    void* callback;  // the entry of the callback table that answers, or null
};
// A new entry at the head (null when memory is short).
WimiOpEntry* wimi_op_list_add(WimiOpEntry** list, std::uint8_t handle, void* record, void* callback);
// The first entry with that handle, or null.
WimiOpEntry* wimi_op_list_find(WimiOpEntry* list, std::uint8_t handle);
// Unlinks and frees the entry (one not on the list: nothing).
void wimi_op_list_remove(WimiOpEntry** list, WimiOpEntry* entry);
// Frees every entry.
void wimi_op_list_clear(WimiOpEntry** list);

// ---- Card data ----
// A card answer for the session of request tag `slot`: the WIM server's
// transport status (0: the card answered) and the response with its status
// word. The data is the core's (freed here). An answer no session waits for
// is logged and dropped.
void wimi_wm_card_response(std::uint8_t slot, std::uint8_t status, std::uint16_t length, std::uint8_t* data);

// ---- Event records ----
// An event record of a card delegate's queue {event id, three arguments}.
struct WimiEvent {
    WimiEvent* next;  // the queue's link
    std::uint16_t id;
    std::uintptr_t a1;
    std::uintptr_t a2;
    std::uintptr_t a3;
};
// A new record (phone memory, freed with wim_pemba_free); null when no block
// is free.
WimiEvent* wimi_event_new(std::uint16_t id, std::uintptr_t a1, std::uintptr_t a2, std::uintptr_t a3);

// ---- Card sessions and operations ----
// A card session: one operation context on the core's WIM context.
struct WimiCardSession {
    std::uint8_t error;       // the session's error byte after a failed exchange
    std::uint8_t objectSlot;  // the object selected in the session
    std::uint8_t tag;         // the request tag its card answers come back with (1 up)
    std::uint8_t work;        // what it runs: 0 nothing, 1 the open, 2 a write, 3 a delete
    WimiSlContext* context;   // owned
    void* store;              // the running write's descriptors, owned
};
// What a certificate store on the card writes, all owned.
struct WimiCardStoreParams {
    std::uint8_t labelLength;
    std::uint8_t* label;
    std::uint8_t* keyIdHash;  // 20 bytes
    std::uint8_t* keyHash;    // 20 bytes
    std::uint8_t* hashB;      // 20 bytes or null
    std::uint8_t* hashA;      // 20 bytes or null
    std::uint16_t certLength;
    std::uint8_t* cert;
    std::uint8_t certType;    // the type written to the card
    std::uint8_t flagsZero;   // 1 when the certificate's flags are all zero
};
// A running card operation.
struct WimiCardOp {
    std::uint8_t type;         // 11 opening the WIM application, 22 storing, 23 deleting
    std::uint8_t active;       // 1 while the core works on it
    std::uint8_t timerId;
    WimiCardSession* session;  // owned
    WimiCardStoreParams* params;  // type 22, owned
    std::uint8_t objectIndex;  // type 23
};

// The core's list of running card operations.
WimiOpEntry** wimi_card_operations();
// Null when the core's WIM context is busy (its initialisation runs) or
// memory is short.
WimiCardSession* wimi_card_session_new();
// 161 for none, else 0. Its context's running work ends without an answer.
std::uint8_t wimi_card_session_free(WimiCardSession* session);
// A zeroed record with its active byte 1; null without memory.
WimiCardOp* wimi_card_op_new();
// Frees the record and what its type owns (the session is not its).
void wimi_card_op_free(WimiCardOp* op);
// Frees the operation's session and record and removes its entry.
void wimi_card_op_end(WimiOpEntry* entry);
// Starts opening the WIM application on the channel slot and reading its
// card tables: 0 started, else the command layer's code.
std::uint8_t wimi_card_app_open(WimiCardSession* session, std::uint8_t slot);
// 0, or 171 when the slot is not in use.
std::uint8_t wimi_card_slot_close(std::uint8_t slot);
// Feeds one card answer (transport status, response with its status word)
// to the session: 1 while the exchange goes on, 16 when it ended normally,
// other values on failure (the session's error byte then holds the
// context's result). The data stays the caller's.
std::uint8_t wimi_card_continue(WimiCardSession* session, std::uint8_t status, const std::uint8_t* data,
                                std::uint16_t length);
// The core's WIM context goes (after a failed card open); its card tables
// go once the last session on them has gone.
void wimi_card_wim_context_drop();
// The card object path of a certificate reference (a new block): kind 2
// holds the path after its first two bytes, kind 1 is resolved through the
// WIM server (wimi_card_resolver_set). 11 when byte 0 exceeds 20, 7 when a
// kind-1 reference cannot be resolved.
std::uint8_t wimi_ref_to_path(const std::uint8_t* reference, std::uint8_t** path, std::uint16_t* length);
// The object of the path in the session: a certificate of the card by its
// file's path (its index), or the card's master file 3F00, where a store
// puts a new certificate (WIMI_CARD_SLOT_STORE). 0xA1 without context, 0xA4
// without path, 0xA5 when no object has that path.
constexpr std::uint8_t WIMI_CARD_SLOT_STORE = 0xFE;
std::uint8_t wimi_card_object_select(WimiCardSession* session, const std::uint8_t* path, std::uint16_t length);
// The selected object's index on the card, 255 when unknown.
std::uint8_t wimi_card_object_index_get(const WimiCardSession* session);
// Whether the object may be written or deleted (*allowed 1): a modifiable
// certificate, or the store place. 161 without WIM context, 164 for an
// unknown slot or no output.
std::uint8_t wimi_card_object_change_check(std::uint8_t objectSlot, std::uint8_t* allowed);
// Starts writing the certificate: a value that begins with "http://" or
// "https://" is kept as a URL in the directory entry, any other in a free
// area of a card file; a certificate whose flags are not all zero is a user
// certificate of the key its key identifier names. 0 started, 163 while the
// session runs other work, 170 when no card file has room, else the
// command layer's code. The parameters must stay until the write ends.
std::uint8_t wimi_card_cert_write_start(WimiCardSession* session, const WimiCardStoreParams* params);
// Starts deleting the certificate at `index`: 0, 163 busy, else the command
// layer's code (168 not modifiable).
std::uint8_t wimi_card_object_delete_start(WimiCardSession* session, std::uint8_t index);
// Restarts the operation timer of the path (or, without a path, the timer
// whose id *timerId holds) with `milliseconds`, or makes a new one for the
// path: 0 with its id in *timerId; 7 without output or an unknown timer, 12
// when no timer can be made. An expired timer goes.
std::uint8_t wimi_card_op_timer_set(const std::uint8_t* path, std::uint16_t length, std::uint32_t milliseconds,
                                    std::uint8_t* timerId);
// The keys whose identifier equals the 20-byte identifier: their count, and
// the application slot and index of the first.
std::uint8_t wimi_card_key_find_by_id(const std::uint8_t* identifier, std::uint8_t* count, std::uint8_t* appSlot,
                                      std::uint8_t* keyIndex);
// 0, 165 when the application is not open.
std::uint8_t wimi_card_app_select(std::uint8_t appSlot);
// The key's identifier (the core's bytes, not a copy) and its length.
std::uint8_t wimi_card_key_info_get(std::uint8_t index, const std::uint8_t** identifier, std::uint8_t* length);
// The key's usage flags.
std::uint8_t wimi_card_key_flags_get(std::uint8_t index, std::uint16_t* flags);

// ---- What the WIM server installs ----
// Sends a command to the card: the request tag its answer must come back
// with, the command bytes (they stay the caller's).
using WimiCardSend = void (*)(std::uint8_t tag, std::uint16_t length, const std::uint8_t* command);
void wimi_card_sender_set(WimiCardSend send);
WimiCardSend wimi_card_sender();
// The owner of the running card operations: the open's card answers (the
// operation's request handle, transport status, response), and the end of
// a write or delete (the command layer's action code: 41, 49 ended, 89, 97
// failed; the session's error byte holds the result).
struct WimiCardOwner {
    void (*open_result)(std::uint8_t handle, std::uint8_t status, std::uint16_t length, std::uint8_t* data);
    std::uint8_t (*event)(std::uint8_t code, WimiOpEntry* entry);
};
void wimi_card_owner_set(const WimiCardOwner* owner);
// Turns a kind-1 reference (the phone store's) into the kind-2 reference of
// its card object (22 bytes into `target`): 0 when it could.
using WimiCardResolve = std::uint8_t (*)(const std::uint8_t* reference, std::uint8_t* target);
void wimi_card_resolver_set(WimiCardResolve resolve);
// The core's WIM context (made on first use; null without memory), or
// the one given to wimi_card_wim_context_use.
WimiSlContext* wimi_card_wim_context();
// The sessions work on `root` (the interface's root context, whose tables
// the card initialisation filled) from now on; the card path does not own
// it and never frees it. Null: the card path makes its own again.
void wimi_card_wim_context_use(WimiSlContext* root);
// True: the card-access table installed by the WIM server serves the
// sessions too (it asks wimi_card_tag_of for their tags), and sessions no
// longer install their own table when they are made.
void wimi_card_access_shared(bool shared);
// Sends through the installed sender (dropped with a trace without one).
void wimi_card_send(std::uint8_t tag, std::uint16_t length, const std::uint8_t* command);
// The request tag of the card session working on `context`, 0 when none
// does.
std::uint8_t wimi_card_tag_of(const WimiSlContext* context);
// True while the session of `tag` waits for a card answer.
bool wimi_card_tag_waiting(std::uint8_t tag);
// Card sessions and operation records living now.
int wimi_card_sessions_alive();
int wimi_card_ops_alive();
