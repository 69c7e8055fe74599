// OBEX headers as they travel between the OBEX server and its local users in
// the messages of resource 0x36: the header item and its byte form, the
// three head layouts with the records that hold an unpacked message, and the
// session's header set with its conversion to and from header items.
#pragma once

#include <cstdint>
#include <cstring>

// ---- Counted values ----
// A counted UCS-2 text: element 0 the number of units that follow (the
// terminating zero included), then the units.
using ObexText = std::uint16_t;
// Counted bytes: a 16-bit length in host order, then the bytes.
using ObexBytes = std::uint8_t;

inline std::uint16_t obex_bytes_length(const ObexBytes* b) {
    std::uint16_t n = 0;
    if (b) std::memcpy(&n, b, sizeof n);
    return n;
}
inline void obex_bytes_length_set(ObexBytes* b, std::uint16_t n) { std::memcpy(b, &n, sizeof n); }
inline std::uint8_t* obex_bytes_data(ObexBytes* b) { return b + 2; }
inline const std::uint8_t* obex_bytes_data(const ObexBytes* b) { return b + 2; }
// A new phone memory block holding `n` counted bytes (copied from `data`
// when not null), or null.
ObexBytes* obex_bytes_new(const void* data, std::uint16_t n);
// A new counted text of `units` units (copied when not null), or null.
ObexText* obex_text_new(const std::uint16_t* units, std::uint16_t count);

// ---- Header items ----
constexpr std::uint8_t OBEX_ITEM_NAME_UCS2 = 0x08;
constexpr std::uint8_t OBEX_ITEM_DESCRIPTION_UCS2 = 0x09;

struct ObexHeaderItem {
    std::uint8_t id;
    std::uint16_t item_size;     // 8 + the value length rounded up to a multiple of 4
    std::uint16_t value_length;  // bytes of value
    std::uint8_t* value;         // owned; 0x08/0x09: UCS-2 units; 0xC0..0xFF: one host-order uint32
};

// Writes one item in its byte form at `destination` (item_size bytes).
void obex_item_pack(const ObexHeaderItem* item, std::uint8_t* destination);
// Reads one item from at most `available` bytes; the bytes it took (its
// recomputed size), or 0 when the item does not fit or no memory is free.
std::uint32_t obex_item_unpack(const std::uint8_t* source, std::uint32_t available, ObexHeaderItem* item);
std::uint16_t obex_item_size(ObexHeaderItem* item);
void obex_item_free(ObexHeaderItem* item);

// ---- Message records ----
constexpr std::uint8_t OBEX_RESOURCE = 0x36;
constexpr std::uint8_t OBEX_IND_TRANSACTION = 0x25;
constexpr std::uint32_t OBEX_SHORT_HEAD = 4, OBEX_STANDARD_HEAD = 8, OBEX_CONNECT_HEAD = 12;

// Short layout: 0 transaction, 1 message id, 2 session, 3 item count.
struct ObexShortRec {
    std::uint8_t head[4];
    ObexHeaderItem* items;
};
// Standard layout: 0 transaction, 1 message id, 2 session (connection type
// for 0x01), 3..6 the message's fields, 7 item count. The connect request,
// status, data and flags records are this one layout.
struct ObexStdRec {
    std::uint8_t head[8];
    ObexHeaderItem* items;
};
// Connect layout (12 bytes): 0 transaction, 1 message id, 2 session, 3
// service code, 4-5 and 6-7 16-bit values (big-endian in the payload), 8
// result, 11 item count.
struct ObexConnectRec {
    std::uint8_t transaction, message, session, service;
    std::uint16_t value1, value2;
    std::uint8_t result, count;
    ObexHeaderItem* items;
};
inline std::uint8_t obex_rec_count(const ObexShortRec* r) { return r->head[3]; }
inline std::uint8_t obex_rec_count(const ObexStdRec* r) { return r->head[7]; }

// Pack returns a new KMF message (payload pointer) of head size + the item
// sizes with the head copied, byte 1 the message id; null when no memory.
// Unpack reads at most `length` payload bytes; false (the record's items
// freed and cleared) when the head or an item does not fit.
std::uint8_t* obex_short_pack(std::uint8_t message, const ObexShortRec* rec);
bool obex_short_unpack(const std::uint8_t* payload, std::uint32_t length, ObexShortRec* rec);
ObexShortRec* obex_short_new();
void obex_short_free(ObexShortRec** rec);

std::uint8_t* obex_std_pack(std::uint8_t message, const ObexStdRec* rec);
bool obex_std_unpack(const std::uint8_t* payload, std::uint32_t length, ObexStdRec* rec);
ObexStdRec* obex_std_new();
void obex_std_free(ObexStdRec** rec);

std::uint8_t* obex_connect_pack(std::uint8_t message, const ObexConnectRec* rec);
bool obex_connect_unpack(const std::uint8_t* payload, std::uint32_t length, ObexConnectRec* rec);
ObexConnectRec* obex_connect_new();
void obex_connect_free(ObexConnectRec** rec);

// The four standard-layout record types by their messages' names.
using ObexConnectReqRec = ObexStdRec;
using ObexStatusRec = ObexStdRec;
using ObexDataRec = ObexStdRec;
using ObexFlagsRec = ObexStdRec;

// ---- The header set ----
struct ObexHeaderSet {
    ObexText* name;          // 0x01
    ObexText* description;   // 0x05
    ObexBytes* target;       // 0x46
    ObexBytes* app_params;   // 0x4C
    ObexBytes* http;         // 0x47
    ObexBytes* body;         // 0x48, 0x49
    ObexBytes* who;          // 0x4A
    ObexBytes* type;         // 0x42
    ObexBytes* time;         // 0x44
    std::uint32_t time4;     // 0xC4
    std::uint32_t count;     // 0xC0
    std::uint32_t length;    // 0xC3
    std::uint32_t connection_id;  // 0xCB
    std::uint16_t max_packet;
    std::uint8_t version;
    std::uint8_t flags;
    std::uint8_t constants;
    std::uint8_t code;
};

constexpr std::uint8_t OBEX_SELECT_ALL = 1, OBEX_SELECT_BODY = 2, OBEX_SELECT_NO_BODY = 3;

void obex_header_set_reset(ObexHeaderSet* set);
unsigned obex_header_set_count(const ObexHeaderSet* set);
// A new array of `count` items (null when count is 0 or no memory).
ObexHeaderItem* obex_header_set_to_items(unsigned count, ObexHeaderSet* set, std::uint8_t selection);
void obex_header_set_from_items(ObexHeaderSet* set, unsigned count, const ObexHeaderItem* items);
// Frees `count` items' values and the array.
void obex_items_free(ObexHeaderItem* items, unsigned count);
