// OBEX headers in the messages of resource 0x36: header items and their byte
// form, the message records of the three head layouts, and the session's
// header set with its conversion to and from items.
//
// Every value, record and item array lives in a phone memory block
// (os_block_alloc); the payloads come from other tasks, so unpacking reads
// only the bytes it is given and refuses an item whose value runs past them.
#include "obex_headers.h"

#include <algorithm>

#include "SimTrace.h"
#include "kmf_msg.h"
#include "obex_server.h"
#include "os_mem.h"

namespace {

// Trace items of this file (component 0xFC).
enum : std::uint32_t {
    kTraceItemPack = 1,
    kTraceItemUnpack,
    kTracePack,
    kTraceUnpack,
    kTraceRecordFree,
    kTraceSetReset,
    kTraceSetCount,
    kTraceToItems,
    kTraceFromItems,
    kTraceRefused,
};

void Trace(std::uint32_t item) { obex_trace(OBEX_TRACE_ITEMS | item); }

// A KMF payload is at most this long (its length field is 16 bits and
// counts two bytes of the header).
constexpr std::uint32_t kMaxPayload = 0xFFFF - 2;

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

bool IsUcs2(std::uint8_t id) { return id == OBEX_ITEM_NAME_UCS2 || id == OBEX_ITEM_DESCRIPTION_UCS2; }
bool Is32(std::uint8_t id) { return (id & 0xC0) == 0xC0; }

// The item's size in a payload, without the 16-bit wrap.
std::uint32_t WireSize(std::uint32_t value_length) { return 8 + ((value_length + 3) & ~3u); }

// A zeroed block of at least 4 bytes (a value block; 32-bit values and
// empty values alike can be read as a word).
std::uint8_t* ValueBlock(std::uint32_t bytes) {
    const std::uint32_t n = std::max<std::uint32_t>(bytes, 4);
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(n));
    if (p) std::memset(p, 0, n);
    return p;
}

void* ZeroedBlock(std::uint32_t bytes) {
    void* p = os_block_alloc(bytes);
    if (p) std::memset(p, 0, bytes);
    return p;
}

void Refused(const char* what) {
    Trace(kTraceRefused);
    SimTraceWriteFolded("obex_items", what);
}

// ---- Records: one body for the three layouts ----

// Packs a head of `head_size` bytes and `count` items into a new message.
std::uint8_t* PackMessage(const std::uint8_t* head, std::uint32_t head_size, std::uint8_t count,
                          const ObexHeaderItem* items) {
    Trace(kTracePack);
    if (count != 0 && !items) return nullptr;
    std::uint32_t total = head_size;
    for (unsigned i = 0; i < count; ++i) total += WireSize(items[i].value ? items[i].value_length : 0);
    if (total > kMaxPayload) {
        SimTraceWriteFolded("obex_items", "obex: a 0x36 message too long to pack: not made");
        return nullptr;
    }
    std::uint8_t* msg = CM_KMFMes_Alloc(total);
    if (!msg) return nullptr;
    std::memcpy(msg, head, head_size);
    std::uint32_t at = head_size;
    for (unsigned i = 0; i < count; ++i) {
        obex_item_pack(&items[i], msg + at);
        at += WireSize(items[i].value ? items[i].value_length : 0);
    }
    return msg;
}

// Unpacks `count` items from payload[from, length); null with `ok` false
// when one does not fit.
ObexHeaderItem* UnpackItems(const std::uint8_t* payload, std::uint32_t length, std::uint32_t from,
                            std::uint8_t count, bool* ok) {
    *ok = true;
    if (count == 0) return nullptr;
    // Every item takes at least 8 bytes: a count the payload cannot hold is
    // refused before anything is allocated.
    if (from > length || (length - from) / 8 < count) {
        Refused("obex: 0x36 message with more items than bytes: refused");
        *ok = false;
        return nullptr;
    }
    auto* items = static_cast<ObexHeaderItem*>(ZeroedBlock(count * sizeof(ObexHeaderItem)));
    if (!items) {
        *ok = false;
        return nullptr;
    }
    std::uint32_t at = from;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint32_t taken = obex_item_unpack(payload + at, length - at, &items[i]);
        if (taken == 0) {
            Refused("obex: 0x36 header item runs past the message: refused");
            obex_items_free(items, i);
            *ok = false;
            return nullptr;
        }
        // The padding of the last item may be missing.
        at = std::min(length, at + taken);
    }
    return items;
}

void FreeItemsOf(ObexHeaderItem*& items, unsigned count) {
    obex_items_free(items, count);
    items = nullptr;
}

// ---- Header set helpers ----

// The next free slot of an item array being filled.
struct ItemWriter {
    ObexHeaderItem* items;
    unsigned count;
    unsigned used;
    bool Room(unsigned n) const { return used + n <= count; }
    ObexHeaderItem* Next() { return &items[used++]; }
};

void ItemSet(ObexHeaderItem* item, std::uint8_t id, const void* data, std::uint32_t n) {
    item->id = id;
    item->value = ValueBlock(n);
    item->value_length = item->value ? static_cast<std::uint16_t>(n) : 0;
    if (item->value && data && n) std::memcpy(item->value, data, n);
    obex_item_size(item);
}

void MoveBytes(ItemWriter& w, std::uint8_t id, ObexBytes*& field) {
    if (!field || !w.Room(1)) return;
    ItemSet(w.Next(), id, obex_bytes_data(field), obex_bytes_length(field));
    os_block_dealloc(field);
    field = nullptr;
}

void MoveWord(ItemWriter& w, std::uint8_t id, std::uint32_t& field) {
    if (field == 0 || !w.Room(1)) return;
    ItemSet(w.Next(), id, &field, 4);
    field = 0;
}

// A text as two items: one byte per unit (low 8 bits), then the units.
void MoveText(ItemWriter& w, std::uint8_t byte_id, std::uint8_t ucs2_id, ObexText*& field) {
    if (!field || !w.Room(2)) return;
    // The UCS-2 item's length is 16 bits: a longer text is cut.
    const std::uint16_t units = std::min<std::uint16_t>(field[0], 0x7FFF);
    ObexHeaderItem* narrow = w.Next();
    ItemSet(narrow, byte_id, nullptr, units);
    if (narrow->value)
        for (unsigned i = 0; i < units; ++i) narrow->value[i] = static_cast<std::uint8_t>(field[1 + i]);
    ItemSet(w.Next(), ucs2_id, field + 1, std::uint32_t{units} * 2);
    os_block_dealloc(field);
    field = nullptr;
}

void FillBytes(ObexBytes*& field, const ObexHeaderItem& item) {
    if (field) return;
    field = obex_bytes_new(item.value, item.value_length);
}

// A text widened from one byte per unit, kept only when the field is empty.
void FillNarrowText(ObexText*& field, const ObexHeaderItem& item) {
    if (field) return;
    ObexText* t = obex_text_new(nullptr, item.value_length);
    if (!t) return;
    for (unsigned i = 0; i < item.value_length; ++i) t[1 + i] = item.value[i];
    field = t;
}

// The units of a UCS-2 item replace the field.
void ReplaceText(ObexText*& field, const ObexHeaderItem& item) {
    ObexText* t = obex_text_new(reinterpret_cast<const std::uint16_t*>(item.value),
                                static_cast<std::uint16_t>(item.value_length / 2));
    if (!t) return;
    os_block_dealloc(field);
    field = t;
}

void FillWord(std::uint32_t& field, const ObexHeaderItem& item) {
    if (field != 0 || item.value_length < 4) return;
    std::memcpy(&field, item.value, 4);
}

}  // namespace

// ---- Counted values ----

ObexBytes* obex_bytes_new(const void* data, std::uint16_t n) {
    auto* b = static_cast<ObexBytes*>(os_block_alloc(2u + n));
    if (!b) return nullptr;
    obex_bytes_length_set(b, n);
    if (data && n) std::memcpy(obex_bytes_data(b), data, n);
    else if (n) std::memset(obex_bytes_data(b), 0, n);
    return b;
}

ObexText* obex_text_new(const std::uint16_t* units, std::uint16_t count) {
    auto* t = static_cast<ObexText*>(os_block_alloc(2u * (1u + count)));
    if (!t) return nullptr;
    t[0] = count;
    if (units && count) std::memcpy(t + 1, units, 2u * count);
    else if (count) std::memset(t + 1, 0, 2u * count);
    return t;
}

// ---- Items ----

std::uint16_t obex_item_size(ObexHeaderItem* item) {
    item->item_size = static_cast<std::uint16_t>(WireSize(item->value_length));
    return item->item_size;
}

void obex_item_pack(const ObexHeaderItem* item, std::uint8_t* destination) {
    Trace(kTraceItemPack);
    const std::uint16_t n = item->value ? item->value_length : 0;
    const std::uint32_t size = WireSize(n);
    // Reserved bytes and padding are written as zeros.
    std::memset(destination, 0, size);
    destination[0] = item->id;
    Put16(destination + 2, static_cast<std::uint16_t>(size));
    Put16(destination + 4, n);
    std::uint8_t* out = destination + 8;
    if (n == 0) return;
    if (IsUcs2(item->id)) {
        for (unsigned i = 0; i + 1 < n; i += 2) {
            std::uint16_t unit;
            std::memcpy(&unit, item->value + i, 2);
            Put16(out + i, unit);
        }
    } else if (Is32(item->id) && n == 4) {
        std::uint32_t v;
        std::memcpy(&v, item->value, 4);
        for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    } else {
        std::memcpy(out, item->value, n);
    }
}

std::uint32_t obex_item_unpack(const std::uint8_t* source, std::uint32_t available, ObexHeaderItem* item) {
    Trace(kTraceItemUnpack);
    *item = ObexHeaderItem{};
    if (!source || available < 8) return 0;
    const std::uint8_t id = source[0];
    const std::uint16_t n = Get16(source + 4);
    if (n > available - 8) return 0;  // the value runs past the payload
    const std::uint8_t* in = source + 8;
    item->id = id;
    if (IsUcs2(id)) {
        // An odd length keeps its whole units and gets a terminating zero.
        const std::uint32_t units = n / 2u + (n & 1u);
        item->value = ValueBlock(units * 2);
        if (!item->value) return 0;
        for (unsigned i = 0; i < n / 2u; ++i) {
            const std::uint16_t unit = Get16(in + 2 * i);
            std::memcpy(item->value + 2 * i, &unit, 2);
        }
        item->value_length = static_cast<std::uint16_t>(units * 2);
    } else if (Is32(id)) {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < std::min<unsigned>(n, 4); ++i) v = v << 8 | in[i];
        item->value = ValueBlock(4);
        if (!item->value) return 0;
        std::memcpy(item->value, &v, 4);
        item->value_length = 4;
    } else {
        item->value = ValueBlock(n);
        if (!item->value) return 0;
        if (n) std::memcpy(item->value, in, n);
        item->value_length = n;
    }
    obex_item_size(item);
    // The step is the size recomputed from the payload's value length; the
    // item size field of the payload is not read.
    return WireSize(n);
}

void obex_item_free(ObexHeaderItem* item) {
    if (!item) return;
    os_block_dealloc(item->value);
    item->value = nullptr;
    item->value_length = 0;
}

void obex_items_free(ObexHeaderItem* items, unsigned count) {
    if (!items) return;
    for (unsigned i = 0; i < count; ++i) obex_item_free(&items[i]);
    os_block_dealloc(items);
}

// ---- Short records ----

std::uint8_t* obex_short_pack(std::uint8_t message, const ObexShortRec* rec) {
    if (!rec) return nullptr;
    std::uint8_t head[OBEX_SHORT_HEAD];
    std::memcpy(head, rec->head, sizeof head);
    head[1] = message;
    return PackMessage(head, sizeof head, head[3], rec->items);
}

bool obex_short_unpack(const std::uint8_t* payload, std::uint32_t length, ObexShortRec* rec) {
    Trace(kTraceUnpack);
    if (!payload || !rec) return false;
    rec->items = nullptr;
    if (length < OBEX_SHORT_HEAD) {
        Refused("obex: 0x36 message shorter than its head: refused");
        std::memset(rec->head, 0, sizeof rec->head);
        return false;
    }
    std::memcpy(rec->head, payload, OBEX_SHORT_HEAD);
    bool ok;
    rec->items = UnpackItems(payload, length, OBEX_SHORT_HEAD, rec->head[3], &ok);
    if (!ok) rec->head[3] = 0;
    return ok;
}

ObexShortRec* obex_short_new() { return static_cast<ObexShortRec*>(ZeroedBlock(sizeof(ObexShortRec))); }

void obex_short_free(ObexShortRec** rec) {
    Trace(kTraceRecordFree);
    if (!rec || !*rec) return;
    FreeItemsOf((*rec)->items, (*rec)->head[3]);
    os_block_dealloc(*rec);
    *rec = nullptr;
}

// ---- Standard records (connect request, status, data, flags) ----

std::uint8_t* obex_std_pack(std::uint8_t message, const ObexStdRec* rec) {
    if (!rec) return nullptr;
    std::uint8_t head[OBEX_STANDARD_HEAD];
    std::memcpy(head, rec->head, sizeof head);
    head[1] = message;
    return PackMessage(head, sizeof head, head[7], rec->items);
}

bool obex_std_unpack(const std::uint8_t* payload, std::uint32_t length, ObexStdRec* rec) {
    Trace(kTraceUnpack);
    if (!payload || !rec) return false;
    rec->items = nullptr;
    if (length < OBEX_STANDARD_HEAD) {
        Refused("obex: 0x36 message shorter than its head: refused");
        std::memset(rec->head, 0, sizeof rec->head);
        return false;
    }
    std::memcpy(rec->head, payload, OBEX_STANDARD_HEAD);
    bool ok;
    rec->items = UnpackItems(payload, length, OBEX_STANDARD_HEAD, rec->head[7], &ok);
    if (!ok) rec->head[7] = 0;
    return ok;
}

ObexStdRec* obex_std_new() { return static_cast<ObexStdRec*>(ZeroedBlock(sizeof(ObexStdRec))); }

void obex_std_free(ObexStdRec** rec) {
    Trace(kTraceRecordFree);
    if (!rec || !*rec) return;
    FreeItemsOf((*rec)->items, (*rec)->head[7]);
    os_block_dealloc(*rec);
    *rec = nullptr;
}

// ---- Connect records ----

std::uint8_t* obex_connect_pack(std::uint8_t message, const ObexConnectRec* rec) {
    if (!rec) return nullptr;
    std::uint8_t head[OBEX_CONNECT_HEAD] = {};
    head[0] = rec->transaction;
    head[1] = message;
    head[2] = rec->session;
    head[3] = rec->service;
    Put16(head + 4, rec->value1);
    Put16(head + 6, rec->value2);
    head[8] = rec->result;
    head[11] = rec->count;
    return PackMessage(head, sizeof head, rec->count, rec->items);
}

bool obex_connect_unpack(const std::uint8_t* payload, std::uint32_t length, ObexConnectRec* rec) {
    Trace(kTraceUnpack);
    if (!payload || !rec) return false;
    *rec = ObexConnectRec{};
    if (length < OBEX_CONNECT_HEAD) {
        Refused("obex: 0x36 message shorter than its head: refused");
        return false;
    }
    rec->transaction = payload[0];
    rec->message = payload[1];
    rec->session = payload[2];
    rec->service = payload[3];
    rec->value1 = Get16(payload + 4);
    rec->value2 = Get16(payload + 6);
    rec->result = payload[8];
    rec->count = payload[11];
    bool ok;
    rec->items = UnpackItems(payload, length, OBEX_CONNECT_HEAD, rec->count, &ok);
    if (!ok) rec->count = 0;
    return ok;
}

ObexConnectRec* obex_connect_new() { return static_cast<ObexConnectRec*>(ZeroedBlock(sizeof(ObexConnectRec))); }

void obex_connect_free(ObexConnectRec** rec) {
    Trace(kTraceRecordFree);
    if (!rec || !*rec) return;
    FreeItemsOf((*rec)->items, (*rec)->count);
    os_block_dealloc(*rec);
    *rec = nullptr;
}

// ---- The header set ----

void obex_header_set_reset(ObexHeaderSet* set) {
    Trace(kTraceSetReset);
    if (!set) return;
    for (void* p : {static_cast<void*>(set->name), static_cast<void*>(set->description),
                    static_cast<void*>(set->target), static_cast<void*>(set->app_params), static_cast<void*>(set->http),
                    static_cast<void*>(set->body), static_cast<void*>(set->who), static_cast<void*>(set->type),
                    static_cast<void*>(set->time)})
        os_block_dealloc(p);
    *set = ObexHeaderSet{};
}

unsigned obex_header_set_count(const ObexHeaderSet* set) {
    Trace(kTraceSetCount);
    if (!set) return 0;
    unsigned n = 0;
    if (set->name) n += 2;
    if (set->description) n += 2;
    for (const ObexBytes* b : {set->target, set->app_params, set->http, set->body, set->who, set->type, set->time})
        if (b) ++n;
    for (const std::uint32_t v : {set->time4, set->count, set->length, set->connection_id})
        if (v != 0) ++n;
    return n;
}

ObexHeaderItem* obex_header_set_to_items(unsigned count, ObexHeaderSet* set, std::uint8_t selection) {
    Trace(kTraceToItems);
    if (!set || count == 0) return nullptr;
    auto* items = static_cast<ObexHeaderItem*>(ZeroedBlock(count * sizeof(ObexHeaderItem)));
    if (!items) return nullptr;
    ItemWriter w{items, count, 0};
    if (selection != OBEX_SELECT_BODY) {
        MoveBytes(w, 0x4C, set->app_params);
        MoveBytes(w, 0x46, set->target);
        MoveBytes(w, 0x4A, set->who);
        MoveBytes(w, 0x42, set->type);
        MoveWord(w, 0xC3, set->length);
        MoveWord(w, 0xCB, set->connection_id);
        MoveWord(w, 0xC0, set->count);
        MoveText(w, 0x05, OBEX_ITEM_DESCRIPTION_UCS2, set->description);
        MoveText(w, 0x01, OBEX_ITEM_NAME_UCS2, set->name);
        MoveBytes(w, 0x47, set->http);
        MoveBytes(w, 0x44, set->time);
        MoveWord(w, 0xC4, set->time4);
    }
    if (selection != OBEX_SELECT_NO_BODY) MoveBytes(w, 0x48, set->body);
    // Slots the headers did not fill stay empty items (id 0).
    for (unsigned i = w.used; i < count; ++i) obex_item_size(&items[i]);
    return items;
}

void obex_header_set_from_items(ObexHeaderSet* set, unsigned count, const ObexHeaderItem* items) {
    Trace(kTraceFromItems);
    if (!set || !items) return;
    for (unsigned i = 0; i < count; ++i) {
        const ObexHeaderItem& item = items[i];
        if (!item.value) continue;
        switch (item.id) {
            case 0x01: FillNarrowText(set->name, item); break;
            case 0x05: FillNarrowText(set->description, item); break;
            case OBEX_ITEM_NAME_UCS2: ReplaceText(set->name, item); break;
            case OBEX_ITEM_DESCRIPTION_UCS2: ReplaceText(set->description, item); break;
            case 0x42: FillBytes(set->type, item); break;
            case 0x44: FillBytes(set->time, item); break;
            case 0x46: FillBytes(set->target, item); break;
            case 0x47: FillBytes(set->http, item); break;
            case 0x48:
            case 0x49: FillBytes(set->body, item); break;
            case 0x4A: FillBytes(set->who, item); break;
            case 0x4C: FillBytes(set->app_params, item); break;
            case 0xC0: FillWord(set->count, item); break;
            case 0xC3: FillWord(set->length, item); break;
            case 0xCB: FillWord(set->connection_id, item); break;
            default: break;  // 0xC4 among them
        }
    }
}
