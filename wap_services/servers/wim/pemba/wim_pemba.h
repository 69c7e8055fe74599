// The WIM service layer: what the WIM server, the WIM interface core, the
// WIM store and the WIM user interface use in place of the phone OS, the
// framework's timers and the permanent memory manager. Memory with a size
// limit, WIM timers whose expiries reach the WIM server object, the freers
// of the records that WIM operations hand around, and the permanent-memory
// wrappers that answer WIM statuses.
//
// Records hold pointer-sized pointers; the byte and 16-bit fields keep the
// sizes the WIM messages give them. Texts are UTF-8; where a text is held
// with a length, a NUL follows the bytes and the length does not count it.
#pragma once

#include <cstdint>

#include "wimi_ds.h"  // WimiCertInfo, WimiPublicKey, WimiSignContent

// ---- WIM statuses ----
// The status byte of WIM answers and of this layer's permanent-memory
// wrappers. Values the WIM interface core adds travel as they are.
constexpr std::uint8_t WIM_STATUS_OK = 0;
constexpr std::uint8_t WIM_STATUS_PENDING = 1;           // the answer follows by callback
constexpr std::uint8_t WIM_STATUS_NO_GROUP = 2;          // permanent memory: no such group
constexpr std::uint8_t WIM_STATUS_NO_SPACE = 6;          // permanent memory: no room
constexpr std::uint8_t WIM_STATUS_NOT_FOUND = 7;         // record missing, unknown context or session
constexpr std::uint8_t WIM_STATUS_STORE_REFUSED = 9;     // the session store refused
constexpr std::uint8_t WIM_STATUS_BAD_ARGUMENT = 11;
constexpr std::uint8_t WIM_STATUS_NO_MEMORY = 12;
constexpr std::uint8_t WIM_STATUS_ALREADY_STORED = 13;   // the certificate is stored already
constexpr std::uint8_t WIM_STATUS_NOT_STARTED = 14;      // the WIM interface core is not started
constexpr std::uint8_t WIM_STATUS_MALFORMED = 15;        // malformed chain of certificates
constexpr std::uint8_t WIM_STATUS_NOT_SUPPORTED = 16;    // not supported, not found, failure
constexpr std::uint8_t WIM_STATUS_PMM_FAILED = 20;       // permanent memory: a status without a WIM meaning
constexpr std::uint8_t WIM_STATUS_DELETE_FAILED = 21;    // permanent memory: the delete failed
constexpr std::uint8_t WIM_STATUS_BAD_INDEX = 22;        // record index outside the group
constexpr std::uint8_t WIM_STATUS_RANGE = 23;            // offset or length outside the record
constexpr std::uint8_t WIM_STATUS_NOT_SERVED = 255;      // requester on another device; nothing ran

// ---- Records ----

// Length record {16-bit length, pointer}: PINs, codes, texts and results in
// the 0x71 messages (0x04 to 0x0C, 0x10/0x11, 0x28 to 0x2B). Freed together
// with its bytes.
struct WimData {
    std::uint16_t length;
    std::uint8_t* data;  // owned
};

// Short record {length byte, pointer}: the second item of a PIN status answer
// (0x03 [16..19]).
struct WimShortData {
    std::uint8_t length;
    std::uint8_t* data;  // owned
};

// Size of a reference of the WIM interface core (a WIM, a PIN, a key or a
// certificate).
constexpr std::uint32_t WIM_REFERENCE_SIZE = 22;

// List node of the PIN lists (0x00/0x01: {label length, label, the PIN's
// 22-byte reference, next}), the certificate lists (0x14/0x15 and the chain
// verification's candidates: {label length, label, the certificate's
// reference, next}) and the WIM store's lists. `key` is the sort key of
// wim_pemba_list_insert_sorted.
struct WimListNode {
    std::uint8_t kind;
    std::uint8_t flags;
    std::uint8_t key;
    std::uint8_t labelLength;
    std::uint8_t* label;      // owned, UTF-8, not terminated
    std::uint8_t* reference;  // owned, the second buffer: a 22-byte reference
    WimListNode* next;
};

// PIN-list record of a WIM (answer 0x01 [4..7]): the WIM's label, then its
// PIN nodes.
struct WimPinListRecord {
    std::uint16_t labelLength;
    std::uint8_t* label;  // owned
    WimListNode* pins;    // owned list
};

// WIM-list node (answer 0x0F [4..7]): one WIM the core knows.
struct WimWimListNode {
    std::uint8_t labelLength;
    std::uint8_t* label;      // owned, UTF-8, not terminated
    std::uint8_t* reference;  // owned, the WIM's 22-byte reference
    WimWimListNode* next;
};

// WIM details record (0x10, answered by 0x11): two detail bytes, the core's
// owned buffer and the WIM's three text details.
struct WimDetailsRecord {
    std::uint8_t detail[2];
    std::uint8_t* buffer;  // owned
    WimData text[3];       // each owned
};

// PIN status record of the core (0x02, answered by 0x03, and callback entry
// 2): two state bytes, a value, the core's owned buffer, the PIN's label and
// a second item.
struct WimPinStatusRecord {
    std::uint8_t state;
    std::uint8_t secondState;
    std::uint8_t value;
    std::uint8_t* buffer;       // owned
    std::uint16_t labelLength;
    std::uint8_t* label;        // owned, UTF-8
    std::uint8_t itemLength;
    std::uint8_t* item;         // owned
};

// Certificate filter record (0x14 [8..11], and the chain verification's
// search for a root): key-id type, a 16-bit value (65 from the sign-text
// flow), the key id's length, a 32-bit value (0), a reference and the key id.
struct WimCertFilter {
    std::uint8_t keyIdType;
    std::uint16_t value;
    std::uint16_t keyIdLength;
    std::uint32_t value32;
    std::uint8_t* reference;  // owned, or null
    std::uint8_t* keyId;      // owned, or null
};

// Certificate save record (0x18): built by the server from the request, the
// four pointers taken over from it, and handed to the store's save.
struct WimCertSaveRecord {
    std::uint8_t type;          // 1 X.509, 2 WTLS, 4 stored as received
    std::uint16_t flags;        // bit 0: a user certificate (it belongs to a key)
    std::uint16_t length;       // the certificate's length
    std::uint8_t labelLength;
    std::uint8_t* keyHash;      // owned: the 20-byte key hash ([56])
    std::uint8_t* data;         // owned: the certificate ([68])
    std::uint8_t* label;        // owned: the label ([64])
    std::uint8_t* reference;    // owned: the storage place's reference ([60])
    std::uint8_t keyIdHashLength;
    std::uint8_t* keyIdHash;    // owned copy of the key-identifier hash, or null
    std::uint8_t subjectHashLength;
    std::uint8_t* subjectHash;  // owned copy of the subject-name hash, or null
    std::uint8_t* issuerHash;   // owned: the issuer-name hash the store's parse adds, null until then
};

// Stored-certificate read record: the loaded form of a certificate record
// of the WIM store (its 12 header bytes and one buffer per part).
struct WimCertReadRecord {
    std::uint32_t identifier;
    std::uint8_t issuerHashLength;
    std::uint8_t subjectHashLength;
    std::uint16_t labelLength;
    std::uint16_t dataLength;
    std::uint8_t* issuerHash;   // owned, part A
    std::uint8_t* subjectHash;  // owned, part B
    std::uint8_t* label;        // owned, part C
    std::uint8_t* data;         // owned, part D: the certificate
};

// Signing record (0x28 signed content, 0x2A data signature): the data's
// length, the key's reference, a counted copy of the PIN and a copy of the
// data. The WIM interface's signed-text builder holds the same record.
using WimSignRecord = WimiSignContent;

// Node of a singly linked list that owns nothing but its nodes (the chain
// verification's lists); other node types that start with their next
// pointer are freed the same way.
struct WimChainNode {
    WimChainNode* next;
};

// ---- Memory ----
// Blocks above this size are refused.
constexpr std::uint32_t WIM_PEMBA_MAX_BLOCK = 50000;

// A phone memory block, or null when none can be had or `size` is above
// WIM_PEMBA_MAX_BLOCK (every caller treats null as status 12).
void* wim_pemba_malloc(std::uint32_t size);
// The same, zero-filled.
void* wim_pemba_calloc(std::uint32_t size);
// A new block holding a copy of `length` bytes; null for a missing or empty
// input.
void* wim_pemba_memdup(const void* data, std::uint32_t length);
// Frees the block; null is accepted.
void wim_pemba_free(void* block);
// Frees the block `*blockPointer` holds, if any, and clears the pointer
// (`blockPointer` is the address of any object pointer).
void wim_pemba_free_clear(void* blockPointer);
// Zeroes `size` bytes of the block, then frees it (PIN and code copies).
void wim_pemba_wipe_free(void* block, std::uint32_t size);
// Copies only when both pointers are given and `size` is not 0.
void wim_pemba_memcpy(void* target, const void* source, std::uint32_t size);
// 0 when both are given, the lengths are equal and so are the bytes; not 0
// otherwise.
int wim_pemba_memcmp(const void* first, std::uint32_t firstLength, const void* second, std::uint32_t secondLength);
// Two records {length byte, type byte, bytes} (references, identities): true
// when both are given and the type, the length and the bytes are equal. At
// most 20 bytes are compared, the room a 22-byte reference has.
bool wim_pemba_name_equal(const std::uint8_t* first, const std::uint8_t* second);

// ---- Sorted lists of WimListNode ----
// Inserts `node` before the first node whose key is not smaller than its own.
void wim_pemba_list_insert_sorted(WimListNode** head, WimListNode* node);
// Takes the first node off the list (null for an empty list).
WimListNode* wim_pemba_list_pop(WimListNode** head);
// Moves every node of `*source` into `*target` by sorted insert; an empty
// target takes the source list as it is. `*source` is empty afterwards.
void wim_pemba_list_merge(WimListNode** target, WimListNode** source);

// ---- Record freers ----
// Every node of the list with its label and reference; null is accepted. The
// three names are one operation for the PIN lists, the certificate lists and
// the store's lists.
void wim_pemba_free_node_list(WimListNode* list);
void wim_pemba_free_pair_list(WimListNode* list);
void wim_pemba_free_store_list(WimListNode* list);
// A WIM's PIN-list record with its label and PIN nodes; null is accepted.
void wim_pemba_free_pin_list_record(WimPinListRecord* record);
// Every node of a WIM list with its label and reference; null is accepted.
void wim_pemba_free_wim_list(WimWimListNode* list);
// The owned parts of a public key record (the signature and, for key type 2,
// modulus and exponent), cleared; the record itself stays.
void wim_pemba_free_typed_record(WimiPublicKey* key);
// The record with its buffer and three texts; null is accepted.
void wim_pemba_free_details_record(WimDetailsRecord* record);
// The record with its buffer, label and second item; null is accepted.
void wim_pemba_free_pin_status_record(WimPinStatusRecord* record);
// The record with its reference and key id; null is accepted.
void wim_pemba_free_filter_record(WimCertFilter* record);
// A parsed-certificate record with its five name and value buffers and its
// further buffers; null is accepted.
void wim_pemba_free_record(WimiCertInfo* record);
// The record `*holder` holds with its seven buffers; the holder is cleared.
void wim_pemba_free_save_record(WimCertSaveRecord** holder);
// The record `*holder` holds with its four buffers; the holder is cleared.
void wim_pemba_free_read_record(WimCertReadRecord** holder);
// The signing record `*holder` holds with its three buffers (the PIN copy
// zeroed first); the holder is cleared. `holder` is a WimSignRecord**.
void wim_pemba_free_sub_record(void* holder);
// Every node of the list `*holder` holds (any node type whose first member
// is its next pointer); the holder is cleared.
void wim_pemba_free_chain(void* holder);

// ---- Timers (wim_pemba_timer.cpp) ----
// WIM timers are framework timers of the application-protocol task whose
// client is the WIM server object: expiries reach the server as 0x1A1A and
// it hands them to wim_pemba_timer_expired. Ids are bytes, so at most
// WIM_PEMBA_TIMER_MAX timers exist at once; one more is refused like a
// shortage of memory.
constexpr unsigned WIM_PEMBA_TIMER_MAX = 256;

// An expiry function: the user data of a timer made with it, or for a plain
// timer its id (wim_pemba_timer_id_of).
using WimTimerExpiry = void (*)(void* argument);
inline std::uint8_t wim_pemba_timer_id_of(void* argument) {
    return static_cast<std::uint8_t>(reinterpret_cast<std::uintptr_t>(argument));
}

// The framework object that becomes the client of the timers made from now
// on (the WIM server hands itself at its start). Until one is given, and
// after null, no timer can be made.
void wim_pemba_timer_client_set(void* client);
// A timer with the next id, its expiry called with `userData`; the id is
// written to `*holder`. Returns the holder, or null when it is null, there
// is no client, no id is free or memory is short.
std::uint8_t* wim_pemba_timer_create(std::uint8_t* holder, void* userData, WimTimerExpiry expiry);
// The same, the expiry called with the id.
std::uint8_t* wim_pemba_timer_create_plain(std::uint8_t* id, WimTimerExpiry expiry);
// A new one-byte holder with its timer (wim_pemba_timer_create); null on
// failure.
std::uint8_t* wim_pemba_timer_holder_new(void* userData, WimTimerExpiry expiry);
// Starts (or restarts) the timer for `milliseconds` / 5 ticks, the whole
// time also above the framework's 0xFFFF ticks (armed in parts, the expiry
// after the last); an unknown id does nothing.
void wim_pemba_timer_start(std::uint8_t id, std::uint32_t milliseconds);
void wim_pemba_timer_holder_start(const std::uint8_t* holder, std::uint32_t milliseconds);
// Stops the timer; an unknown id is a failed assertion.
void wim_pemba_timer_stop(std::uint8_t id);
// Deletes the timer and its element; an unknown id is a failed assertion.
void wim_pemba_timer_delete(std::uint8_t id);
// Deletes the timer whose id the holder holds.
void wim_pemba_timer_holder_delete(const std::uint8_t* holder);
// Deletes that timer and frees the holder; null does nothing.
void wim_pemba_timer_holder_free(std::uint8_t* holder);
// A 0x1A1A expiry of the WIM server: runs the expiry of the timer with that
// framework handle. False when no WIM timer has it.
bool wim_pemba_timer_expired(std::uint32_t handle, std::uint8_t user);
// Deletes every timer (the server's finalise).
void wim_pemba_timer_release_all();
// The framework timer handle of a WIM timer, 0 for an unknown id (for
// CM_Timer_Remaining).
std::uint32_t wim_pemba_timer_handle_get(std::uint8_t id);

// ---- Time ----
// Seconds from 1970-01-01 to 2002-01-01, where the phone clock starts.
constexpr std::uint32_t WIM_PEMBA_EPOCH_OFFSET = 1009843200u;

// The current time in seconds since 1970-01-01 (only the epoch offset when
// the clock cannot be read), also stored in `*out` when one is given.
std::uint32_t wim_pemba_time_now(std::uint32_t* out);
// Signed seconds from 1970-01-01 00:00:00 to the given date and time.
std::int64_t wim_pemba_time_to_secs(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                                    std::uint8_t minute, std::uint8_t second);

// ---- Permanent memory (wim_pemba_pmm.cpp) ----
// The manager's operations with WIM statuses (wim_pemba_pmm_status_map).
std::uint8_t wim_pemba_pmm_status_map(std::uint8_t pmmStatus);
std::uint8_t wim_pemba_pmm_group_clear(std::uint8_t group);
std::uint8_t wim_pemba_pmm_record_create(std::uint8_t group, const void* data, std::uint32_t length,
                                         std::uint16_t* record);
// The next record after `*record` (PMM_CURSOR_NONE starts); 1 at the end.
std::uint8_t wim_pemba_pmm_record_next(std::uint8_t group, std::uint16_t* record);
std::uint8_t wim_pemba_pmm_max_records_get(std::uint8_t group, std::uint32_t* count);
std::uint8_t wim_pemba_pmm_max_records_get16(std::uint8_t group, std::uint16_t* count);
std::uint8_t wim_pemba_pmm_record_size_get(std::uint8_t group, std::uint16_t record, std::uint32_t* size);
std::uint8_t wim_pemba_pmm_group_free_get(std::uint8_t group, std::uint32_t* size);
std::uint8_t wim_pemba_pmm_record_read(std::uint8_t group, std::uint16_t record, std::uint32_t offset,
                                       std::uint32_t length, void* target);
std::uint8_t wim_pemba_pmm_record_delete(std::uint8_t group, std::uint16_t record);
// Writes a copy of `length` bytes of `source` as the record (the source
// stays the caller's; the copy is zeroed before it goes).
std::uint8_t wim_pemba_pmm_record_write(std::uint8_t group, std::uint16_t record, const void* source,
                                        std::uint32_t length);
