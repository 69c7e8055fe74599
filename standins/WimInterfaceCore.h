// Stand-in for the WIM interface core, until the WIM card access is built:
// the operations the WIM server starts and its access layer gates, over the
// availability byte. The start asks for the card channel through the
// callback it is given (the server's card delegate) and stays at 255 until
// the server's card operations open the WIM application (0) or fail to (6).
// The card-path operations those call answer as a test sets, over real
// operation records and a real list of running card operations. The gated
// operations answer as a test sets: at
// once, through the callback table inside the call, or held pending until
// the test completes them through the table. Sign text refuses the option
// bytes the core refuses. A test may give the card WIMs, a signing PIN's
// label and reference and a signature for the answers to carry. The lists
// of waiting operations are real lists.
//
// Everything runs in the WIM server's task; the test view reads and sets
// from the test's thread while that task is held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WimWimListNode;
struct WimDetailsRecord;
struct WimPinListRecord;
struct WimiSignContent;

// ---- The core's state ----
// 14 at power-on (not started), 255 while the core starts, 0 ready, other
// values after a failed card application (6 after a refused card open).
extern std::uint8_t wimi_wm_availability;

using WimiCardOpenCallback = void (*)(std::uint8_t handle, std::uint8_t status);
using WimiPlainCallback = void (*)(std::uint8_t handle);
using WimiResultCallback = void (*)(std::uint8_t handle, std::uint8_t status, std::uint16_t length,
                                    std::uint8_t* data);

// 16 while the byte is 0 or 255; otherwise 255, then the card open through
// `cardOpen` (handle, 0); 0.
std::uint8_t wimi_wm_start(WimiCardOpenCallback cardOpen, std::uint8_t handle);
// Ends the held operation without an answer, sets 14, then `stopDone`.
void wimi_wm_stop(WimiPlainCallback stopDone, std::uint8_t handle);

// ---- The lists of waiting operations ----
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
// The core's list of waiting sign operations: made by init, emptied by
// release.
void wimi_wm_operations_init();
void wimi_wm_operations_release();
WimiOpEntry* wimi_wm_operations();

// ---- Card path ----
// Card data for the operation on the slot; the data is the core's (freed
// here). Recorded for tests.
void wimi_wm_card_response(std::uint8_t slot, std::uint8_t status, std::uint16_t length, std::uint8_t* data);

// ---- Card path: the core's event records, card sessions and operations ----
// The stand-in answers as a test sets (wimi_core_standin_card_set); the
// operations' records and the list of running card operations are real.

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

// A card session context, copied from the core's WIM context: one per card
// operation.
struct WimiCardSession {
    std::uint8_t error;       // the session's error byte after a failed exchange
    std::uint8_t objectSlot;  // the object selected in the session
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
// Null when the core's WIM context is busy.
WimiCardSession* wimi_card_session_new();
// 161 for none, else 0.
std::uint8_t wimi_card_session_free(WimiCardSession* session);
// A zeroed record with its active byte 1; null without memory.
WimiCardOp* wimi_card_op_new();
// Frees the record and what its type owns (the session is not its).
void wimi_card_op_free(WimiCardOp* op);
// Frees the operation's session and record and removes its entry.
void wimi_card_op_end(WimiOpEntry* entry);
std::uint8_t wimi_card_app_open(WimiCardSession* session, std::uint8_t slot);
// 0, or 171 when the slot is not in use.
std::uint8_t wimi_card_slot_close(std::uint8_t slot);
// 1 while the exchange goes on, 16 when it ended normally, other values on
// failure. The data stays the caller's.
std::uint8_t wimi_card_continue(WimiCardSession* session, std::uint8_t status, const std::uint8_t* data,
                                std::uint16_t length);
// The core's WIM context goes (after a failed card open).
void wimi_card_wim_context_drop();
// The card object path of a certificate reference (a new block); 11 when
// byte 0 exceeds 20.
std::uint8_t wimi_ref_to_path(const std::uint8_t* reference, std::uint8_t** path, std::uint16_t* length);
std::uint8_t wimi_card_object_select(WimiCardSession* session, const std::uint8_t* path, std::uint16_t length);
// The selected object's index on the card, 255 when unknown.
std::uint8_t wimi_card_object_index_get(const WimiCardSession* session);
std::uint8_t wimi_card_object_change_check(std::uint8_t objectSlot, std::uint8_t* allowed);
std::uint8_t wimi_card_cert_write_start(WimiCardSession* session, const WimiCardStoreParams* params);
std::uint8_t wimi_card_object_delete_start(WimiCardSession* session, std::uint8_t index);
std::uint8_t wimi_card_op_timer_set(const std::uint8_t* path, std::uint16_t length, std::uint32_t milliseconds,
                                    std::uint8_t* timerId);
std::uint8_t wimi_card_key_find_by_id(const std::uint8_t* identifier, std::uint8_t* count, std::uint8_t* appSlot,
                                      std::uint8_t* keyIndex);
std::uint8_t wimi_card_app_select(std::uint8_t appSlot);
// The key's identifier (the core's bytes, not a copy) and its length.
std::uint8_t wimi_card_key_info_get(std::uint8_t index, const std::uint8_t** identifier, std::uint8_t* length);
std::uint8_t wimi_card_key_flags_get(std::uint8_t index, std::uint16_t* flags);

// ---- Test view of the card path ----
struct WimiCardAnswers {
    bool sessionFree = true;       // false: the WIM context is busy
    std::uint8_t sessionError = 0;  // the error byte new sessions carry
    std::uint8_t appOpen = 0;
    std::uint8_t slotClose = 0;
    std::uint8_t cont = 1;
    std::uint8_t refToPath = 0;
    std::uint8_t select = 0;
    std::uint8_t objectIndex = 3;
    std::uint8_t changeStatus = 0;
    std::uint8_t changeAllowed = 1;
    std::uint8_t writeStart = 0;
    std::uint8_t deleteStart = 0;
    std::uint8_t timerSet = 0;
    std::uint8_t keyFind = 0;
    std::uint8_t keyCount = 1;
    std::uint8_t keyIndex = 2;
    std::uint8_t appSelect = 0;
    std::uint8_t keyInfo = 0;
    std::vector<std::uint8_t> keyId{0xA1, 0xA2, 0xA3, 0xA4};
    std::uint16_t keyFlags = 0x0012;
    int eventsLeft = -1;  // event records before the allocator fails (-1: never)
};
void wimi_core_standin_card_set(const WimiCardAnswers& answers);
// Card sessions and operation records living now.
int wimi_core_standin_card_sessions();
int wimi_core_standin_card_ops();

// ---- Gated operations (Part of the core the access layer calls) ----
// References, counted PINs and codes, and signing records handed in are the
// core's: freed here (PINs and codes wiped first).
std::uint8_t wimi_wm_wim_close(std::uint8_t* reference);
std::uint8_t wimi_wm_wim_list_get(std::uint8_t selector, WimWimListNode** list, std::uint8_t* count);
std::uint8_t wimi_wm_wim_details_get(std::uint8_t* reference, WimDetailsRecord** details);
std::uint8_t wimi_wm_pin_list_get(std::uint8_t* reference, std::uint8_t* count, WimPinListRecord** list);
std::uint8_t wimi_wm_pin_status_get(std::uint8_t kind, std::uint8_t* reference, std::uint8_t handle,
                                    std::uint8_t operationId);
std::uint8_t wimi_wm_pin_verify(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle,
                                std::uint8_t pinId);
std::uint8_t wimi_wm_pin_change(std::uint8_t* reference, std::uint8_t* firstCode, std::uint8_t* secondCode,
                                std::uint8_t handle);
std::uint8_t wimi_wm_pin_unblock(std::uint8_t* reference, std::uint8_t* firstCode, std::uint8_t* secondCode,
                                 std::uint8_t handle);
std::uint8_t wimi_wm_pin_enable(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle);
std::uint8_t wimi_wm_pin_disable(std::uint8_t* reference, std::uint8_t* countedPin, std::uint8_t handle);
std::uint8_t wimi_wm_data_sign(WimiSignContent* record, WimiResultCallback callback, std::uint8_t handle);
// 11 for a first option byte other than 1 or 2 or options above 7 (the
// record freed, no challenge drawn); otherwise the 8-byte challenge through
// entry 15 of the server's table, then as a test sets.
std::uint8_t wimi_wm_sign_text(std::uint8_t handle, WimiSignContent* record, WimiResultCallback callback,
                               std::uint8_t firstOption, std::uint8_t secondOption, std::uint16_t options);

// ---- Test view ----
// How the gated operations answer: with `status` at once, or (`status` 1)
// held pending, or with `inside` true through the callback table inside the
// call (then the call returns 0). `value` is what a callback reports. The
// signing operations (data sign, sign text) never answer inside: their
// requests answer the returned status themselves.
void wimi_core_standin_answer(std::uint8_t status, bool inside = false, std::uint8_t value = 0);
// Answers the held operation through the server's callback table with
// `status` (and the operation's value); false when none is held.
bool wimi_core_standin_complete(std::uint8_t status, std::uint8_t value = 0);
// The core's calls in order: "start", "stop", "pin_verify", ... with the
// lengths of what they carried ("pin_verify 4" for a 4-digit PIN).
std::vector<std::string> wimi_core_standin_calls();
// Card responses the core received: {slot, status, length}.
struct WimiCardSeen {
    std::uint8_t slot;
    std::uint8_t status;
    std::uint16_t length;
};
std::vector<WimiCardSeen> wimi_core_standin_card_responses();
// Power-on state: availability 14, nothing held, nothing recorded, answers
// 0 at once, no WIM, PIN record or signature.
void wimi_core_standin_reset();

// The answer set by wimi_core_standin_answer (to put it back later).
struct WimiCoreAnswer {
    std::uint8_t status;
    bool inside;
    std::uint8_t value;
};
WimiCoreAnswer wimi_core_standin_answer_get();
// The WIMs the WIM list answers when its status is 0 (one node each: the
// label and a card reference of its position); none at power-on.
void wimi_core_standin_wims(const std::vector<std::string>& labels);
// PIN status answers through the table carry a record with this label and
// PIN reference (22 bytes; shorter is padded with zeros), states 0; with
// `present` false (power-on) they carry none.
void wimi_core_standin_pin_record(bool present, const std::string& label = {},
                                  const std::vector<std::uint8_t>& reference = {});
// Sign-text and data-sign answers of status 0 through the table carry a
// copy of these bytes; empty (power-on): no data.
void wimi_core_standin_signature(const std::vector<std::uint8_t>& bytes);
