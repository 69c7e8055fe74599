// The low-range messages: one generic pack and unpack driven by each type's
// descriptor (as the high-range family does), the little-endian note
// record, and the translations to and from the high-range messages.
#include "cldr_lowrange.h"

#include "cldr_msg_engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "time_lib.h"

namespace {

// ---- The descriptors ----

#define CLDR_LR_DESCRIPTOR_OF(m, R, FIELDS) CLDR_DESCRIPTOR_OF(m, R, FIELDS)
// Drops the id and the name, so a message type gets its descriptor from the same generator as a
// bare note layout.
#define CLDR_LR_DESCRIPTOR(ID, NAME, m, R, FIELDS) CLDR_LR_DESCRIPTOR_OF(m, R, FIELDS)
CLDR_LR_LAYOUTS(CLDR_LR_DESCRIPTOR_OF)
CLDR_LR_SAVE_TYPES(CLDR_LR_DESCRIPTOR)
CLDR_LR_REQUEST_TYPES(CLDR_LR_DESCRIPTOR)
CLDR_LR_REPLY_TYPES(CLDR_LR_DESCRIPTOR)
CLDR_LR_BOTH_TYPES(CLDR_LR_DESCRIPTOR)
#undef CLDR_LR_DESCRIPTOR
#undef CLDR_LR_DESCRIPTOR_OF

}  // namespace

// ---- The operations ----

#define CLDR_LR_COMMON_OPS(m, R) CLDR_COMMON_OPS(m, R)
// The id comes from the caller because one layout serves several messages: a meeting goes out as
// 0x12, 0x14, 0x1A or 0x33.
#define CLDR_LR_PACK_OP(m, R)                                                     \
    std::uint8_t* cldr_kmf_##m##_pack(std::uint8_t id, const R* record) {         \
        return cldr_engine::Pack(d_##m::descriptor, id, record);                               \
    }
#define CLDR_LR_UNPACK_OP(m, R)                                                   \
    bool cldr_kmf_##m##_unpack(const std::uint8_t* payload, R* record) {          \
        return cldr_engine::Unpack(d_##m::descriptor, payload, record, sizeof(R));             \
    }
#define CLDR_LR_LAYOUT_OPS(m, R, FIELDS) CLDR_LR_COMMON_OPS(m, R) CLDR_LR_PACK_OP(m, R) CLDR_LR_UNPACK_OP(m, R)
// A save gets no clean of its own. It unpacks into a layout's record, so its caller cleans with
// that layout's function, such as cldr_lr_meeting_clean.
#define CLDR_LR_SAVE_OPS(ID, NAME, m, R, FIELDS) CLDR_LR_UNPACK_OP(m, R)
#define CLDR_LR_REQ_OPS(ID, NAME, m, R, FIELDS) CLDR_LR_COMMON_OPS(m, R) CLDR_LR_UNPACK_OP(m, R)
#define CLDR_LR_RESP_OPS(ID, NAME, m, R, FIELDS) CLDR_LR_COMMON_OPS(m, R) CLDR_LR_PACK_OP(m, R)
#define CLDR_LR_BOTH_OPS(ID, NAME, m, R, FIELDS) CLDR_LR_COMMON_OPS(m, R) CLDR_LR_PACK_OP(m, R) CLDR_LR_UNPACK_OP(m, R)
CLDR_LR_LAYOUTS(CLDR_LR_LAYOUT_OPS)
CLDR_LR_SAVE_TYPES(CLDR_LR_SAVE_OPS)
CLDR_LR_REQUEST_TYPES(CLDR_LR_REQ_OPS)
CLDR_LR_REPLY_TYPES(CLDR_LR_RESP_OPS)
CLDR_LR_BOTH_TYPES(CLDR_LR_BOTH_OPS)

static_assert(d_lr_meeting::descriptor.fixed == 18 && d_lr_call::descriptor.fixed == 18);
// The returned birthday is two bytes longer because it carries the year and the birth year
// separately. In both layouts pad10 puts the u32 alarm value at offset 12, on its alignment.
static_assert(d_lr_birthday_save::descriptor.fixed == 18 && d_lr_birthday::descriptor.fixed == 20);
static_assert(d_lr_reminder::descriptor.fixed == 14 && d_lr_short_note::descriptor.fixed == 6);
static_assert(d_lr_note_next_req::descriptor.fixed == 12 && d_lr_note_list_req::descriptor.fixed == 8);
static_assert(d_lr_meeting_write_resp::descriptor.fixed == 6 && d_lr_note_ids_resp::descriptor.fixed == 6);
static_assert(d_lr_note_list_resp::descriptor.fixed == 8 && d_lr_note_record_read_resp::descriptor.fixed == 6);

// ---- Generic checks ----

namespace {

// Type-erased entry: the void pointers let records of different types share one table, and size
// tells the caller how much room the record needs.
struct Check {
    std::uint8_t id;
    std::uint32_t size;
    bool (*unpack)(const std::uint8_t*, void*);
    void (*clean)(void*);
};
#define CLDR_LR_CHECK_ENTRY(ID, NAME, m, R, FIELDS)                                                 \
    Check{ID, sizeof(R), [](const std::uint8_t* p, void* r) { return cldr_kmf_##m##_unpack(p, static_cast<R*>(r)); }, \
          [](void* r) { Clean(d_##m::descriptor, r, sizeof(R)); }},
// Reply types have no unpack and so no entry, apart from 0x26, which comes in with the two-way
// types.
constexpr Check kChecks[] = {CLDR_LR_SAVE_TYPES(CLDR_LR_CHECK_ENTRY) CLDR_LR_REQUEST_TYPES(CLDR_LR_CHECK_ENTRY)
                                 CLDR_LR_BOTH_TYPES(CLDR_LR_CHECK_ENTRY)};
#undef CLDR_LR_CHECK_ENTRY

// Null for an id without an unpack, for example the reply id 0x02.
const Check* CheckOf(std::uint8_t id) {
    for (const Check& c : kChecks)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace

// 0x26 has a table entry but is a reply, so it is taken out here; cldr_lr_unpack_check still
// accepts it.
bool cldr_lr_is_request(std::uint8_t id) { return id != CLDR_LR_DATE_FORMAT_GET_RESP && CheckOf(id) != nullptr; }

bool cldr_lr_unpack_check(const std::uint8_t* payload) {
    // The id is the second byte, so two bytes must be there before payload[1] is read.
    if (!payload || kmf_payload_available(payload) < 2) return false;
    const Check* c = CheckOf(payload[1]);
    if (!c) return false;
    // One buffer for whichever record the id selects, aligned for any of them. A record type that
    // outgrows it is refused below instead of being written past the end.
    alignas(std::max_align_t) std::uint8_t record[128];
    static_assert(sizeof(CldrLrMeeting) <= sizeof record);
    if (c->size > sizeof record) return false;
    const bool ok = c->unpack(payload, record);
    // A refused unpack leaves the record zeroed, so there is nothing to release in that case.
    if (ok) c->clean(record);
    return ok;
}
