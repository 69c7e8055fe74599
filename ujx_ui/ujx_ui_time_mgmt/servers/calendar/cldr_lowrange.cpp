// The low-range messages: one generic pack and unpack driven by each type's
// descriptor (as the high-range family does), the little-endian note
// record, and the translations to and from the high-range messages.
#include "cldr_lowrange.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "time_lib.h"

namespace {

struct Field {
    std::uint16_t at;  // in the record
    std::uint8_t width;
};

struct Part {
    std::uint16_t at;         // the pointer in the record
    std::uint16_t length_at;  // its length field in the record
    std::uint8_t length_width;
    std::uint8_t element;     // bytes per element
};

struct Descriptor {
    const Field* fields;
    unsigned field_count;
    const Part* parts;
    unsigned part_count;
    std::uint32_t fixed;  // fixed part on the wire
};

constexpr std::uint8_t kElement_ucs2 = 2, kElement_bytes = 1, kElement_u16 = 2;

// Wire offsets: each field aligned to its own width, in list order.
constexpr std::uint32_t Align(std::uint32_t at, std::uint8_t width) { return (at + width - 1) / width * width; }

template <std::size_t N>
constexpr std::uint32_t FixedLength(const Field (&fields)[N]) {
    std::uint32_t at = 0;
    for (const Field& f : fields) at = Align(at, f.width) + f.width;
    return at;
}

std::uint32_t ReadHost(const std::uint8_t* record, std::uint32_t at, std::uint8_t width) {
    switch (width) {
    case 1: return record[at];
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, record + at, 2);
        return v;
    }
    default: {
        std::uint32_t v;
        std::memcpy(&v, record + at, 4);
        return v;
    }
    }
}

void WriteHost(std::uint8_t* record, std::uint32_t at, std::uint8_t width, std::uint32_t v) {
    switch (width) {
    case 1: record[at] = static_cast<std::uint8_t>(v); break;
    case 2: {
        const auto h = static_cast<std::uint16_t>(v);
        std::memcpy(record + at, &h, 2);
        break;
    }
    default: std::memcpy(record + at, &v, 4); break;
    }
}

std::uint32_t ReadWire(const std::uint8_t* p, std::uint8_t width) {
    std::uint32_t v = 0;
    for (std::uint8_t i = 0; i < width; ++i) v = v << 8 | p[i];
    return v;
}

void WriteWire(std::uint8_t* p, std::uint8_t width, std::uint32_t v) {
    for (std::uint8_t i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> 8 * (width - 1 - i));
}

void*& PartPointer(std::uint8_t* record, const Part& part) {
    return *reinterpret_cast<void**>(record + part.at);
}
const void* PartPointer(const std::uint8_t* record, const Part& part) {
    const void* p;
    std::memcpy(&p, record + part.at, sizeof p);
    return p;
}

std::uint64_t PartBytes(const std::uint8_t* record, const Part& part) {
    return std::uint64_t{ReadHost(record, part.length_at, part.length_width)} * part.element;
}

std::uint64_t Length(const Descriptor& d, const std::uint8_t* record) {
    std::uint64_t n = d.fixed;
    for (unsigned i = 0; i < d.part_count; ++i) n += PartBytes(record, d.parts[i]);
    return n;
}

std::uint8_t* Pack(const Descriptor& d, std::uint8_t id, const void* r) {
    if (!r) return nullptr;
    const auto* record = static_cast<const std::uint8_t*>(r);
    const std::uint64_t total = Length(d, record);
    if (total > CLDR_PAYLOAD_MAX) {
        std::fprintf(stderr, "cldr_lowrange: message 0x%02X of %llu bytes not packed\n", id,
                     static_cast<unsigned long long>(total));
        return nullptr;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(total));
    if (!m) return nullptr;
    std::memset(m, 0, static_cast<std::size_t>(total));
    std::uint32_t at = 0;
    for (unsigned i = 0; i < d.field_count; ++i) {
        const Field& f = d.fields[i];
        at = Align(at, f.width);
        WriteWire(m + at, f.width, i == 1 ? id : ReadHost(record, f.at, f.width));
        at += f.width;
    }
    at = d.fixed;
    for (unsigned i = 0; i < d.part_count; ++i) {
        const Part& part = d.parts[i];
        const std::uint32_t count = ReadHost(record, part.length_at, part.length_width);
        const auto* src = static_cast<const std::uint8_t*>(PartPointer(record, part));
        if (src)
            for (std::uint32_t k = 0; k < count; ++k)
                WriteWire(m + at + k * part.element, part.element, ReadHost(src, k * part.element, part.element));
        at += count * part.element;
    }
    return m;
}

void Clean(const Descriptor& d, void* r, std::uint32_t size) {
    if (!r) return;
    auto* record = static_cast<std::uint8_t*>(r);
    for (unsigned i = 0; i < d.part_count; ++i) os_block_dealloc(PartPointer(record, d.parts[i]));
    std::memset(record, 0, size);
}

bool Unpack(const Descriptor& d, const std::uint8_t* p, void* r, std::uint32_t size) {
    if (!p || !r) return false;
    auto* record = static_cast<std::uint8_t*>(r);
    std::memset(record, 0, size);
    const std::uint32_t available = kmf_payload_available(p);
    if (available < d.fixed) {
        std::fprintf(stderr, "cldr_lowrange: message 0x%02X of %u bytes shorter than its %u: dropped\n",
                     available > 1 ? p[1] : 0, available, d.fixed);
        return false;
    }
    std::uint32_t at = 0;
    for (unsigned i = 0; i < d.field_count; ++i) {
        const Field& f = d.fields[i];
        at = Align(at, f.width);
        WriteHost(record, f.at, f.width, ReadWire(p + at, f.width));
        at += f.width;
    }
    const std::uint64_t total = Length(d, record);
    if (total > available) {
        std::fprintf(stderr, "cldr_lowrange: message 0x%02X claims %llu bytes, holds %u: dropped\n", p[1],
                     static_cast<unsigned long long>(total), available);
        std::memset(record, 0, size);
        return false;
    }
    at = d.fixed;
    for (unsigned i = 0; i < d.part_count; ++i) {
        const Part& part = d.parts[i];
        const std::uint32_t count = ReadHost(record, part.length_at, part.length_width);
        if (count == 0) continue;
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(count * part.element));
        if (!block) {
            Clean(d, record, size);
            return false;
        }
        for (std::uint32_t k = 0; k < count; ++k)
            WriteHost(block, k * part.element, part.element, ReadWire(p + at + k * part.element, part.element));
        PartPointer(record, part) = block;
        at += count * part.element;
    }
    return true;
}

// ---- The descriptors ----

#define CLDR_FIELD_ENTRY(R, m, w, name) Field{static_cast<std::uint16_t>(offsetof(R, name)), sizeof(R::name)},
#define CLDR_PART_ENTRY(R, m, kind, name, length)                                                \
    Part{static_cast<std::uint16_t>(offsetof(R, name)), static_cast<std::uint16_t>(offsetof(R, length)), \
         sizeof(R::length), kElement_##kind},
#define CLDR_NO_FIELD(R, m, w, name)
#define CLDR_NO_PART(R, m, kind, name, length)

#define CLDR_LR_DESCRIPTOR_OF(m, R, FIELDS)                                                          \
    namespace d_##m {                                                                                \
    constexpr Field fields[] = {FIELDS(CLDR_FIELD_ENTRY, CLDR_NO_PART, R, m)};                       \
    constexpr Part parts[] = {FIELDS(CLDR_NO_FIELD, CLDR_PART_ENTRY, R, m) Part{}};                 \
    constexpr Descriptor descriptor = {fields, sizeof fields / sizeof fields[0], parts,              \
                                       sizeof parts / sizeof parts[0] - 1, FixedLength(fields)};    \
    }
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

#define CLDR_LR_COMMON_OPS(m, R)                                                                  \
    R* cldr_##m##_new() {                                                                         \
        auto* r = static_cast<R*>(os_block_alloc(sizeof(R)));                                     \
        if (r) std::memset(static_cast<void*>(r), 0, sizeof(R));                                  \
        return r;                                                                                 \
    }                                                                                             \
    void cldr_##m##_init(R* record) {                                                             \
        if (record) std::memset(static_cast<void*>(record), 0, sizeof(R));                        \
    }                                                                                             \
    void cldr_##m##_clean(R* record) { Clean(d_##m::descriptor, record, sizeof(R)); }             \
    void cldr_##m##_free(R** record) {                                                            \
        if (!record || !*record) return;                                                          \
        cldr_##m##_clean(*record);                                                                \
        os_block_dealloc(*record);                                                                \
        *record = nullptr;                                                                        \
    }                                                                                             \
    std::uint32_t cldr_##m##_length(const R* record) {                                            \
        return record ? static_cast<std::uint32_t>(                                               \
                            Length(d_##m::descriptor, reinterpret_cast<const std::uint8_t*>(record))) \
                      : d_##m::descriptor.fixed;                                                  \
    }
#define CLDR_LR_PACK_OP(m, R)                                                     \
    std::uint8_t* cldr_kmf_##m##_pack(std::uint8_t id, const R* record) {         \
        return Pack(d_##m::descriptor, id, record);                               \
    }
#define CLDR_LR_UNPACK_OP(m, R)                                                   \
    bool cldr_kmf_##m##_unpack(const std::uint8_t* payload, R* record) {          \
        return Unpack(d_##m::descriptor, payload, record, sizeof(R));             \
    }
#define CLDR_LR_LAYOUT_OPS(m, R, FIELDS) CLDR_LR_COMMON_OPS(m, R) CLDR_LR_PACK_OP(m, R) CLDR_LR_UNPACK_OP(m, R)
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
static_assert(d_lr_birthday_save::descriptor.fixed == 18 && d_lr_birthday::descriptor.fixed == 20);
static_assert(d_lr_reminder::descriptor.fixed == 14 && d_lr_short_note::descriptor.fixed == 6);
static_assert(d_lr_note_next_req::descriptor.fixed == 12 && d_lr_note_list_req::descriptor.fixed == 8);
static_assert(d_lr_meeting_write_resp::descriptor.fixed == 6 && d_lr_note_ids_resp::descriptor.fixed == 6);
static_assert(d_lr_note_list_resp::descriptor.fixed == 8 && d_lr_note_record_read_resp::descriptor.fixed == 6);

// ---- Generic checks ----

namespace {

struct Check {
    std::uint8_t id;
    std::uint32_t size;
    bool (*unpack)(const std::uint8_t*, void*);
    void (*clean)(void*);
};
#define CLDR_LR_CHECK_ENTRY(ID, NAME, m, R, FIELDS)                                                 \
    Check{ID, sizeof(R), [](const std::uint8_t* p, void* r) { return cldr_kmf_##m##_unpack(p, static_cast<R*>(r)); }, \
          [](void* r) { Clean(d_##m::descriptor, r, sizeof(R)); }},
constexpr Check kChecks[] = {CLDR_LR_SAVE_TYPES(CLDR_LR_CHECK_ENTRY) CLDR_LR_REQUEST_TYPES(CLDR_LR_CHECK_ENTRY)
                                 CLDR_LR_BOTH_TYPES(CLDR_LR_CHECK_ENTRY)};
#undef CLDR_LR_CHECK_ENTRY

const Check* CheckOf(std::uint8_t id) {
    for (const Check& c : kChecks)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace

bool cldr_lr_is_request(std::uint8_t id) { return id != CLDR_LR_DATE_FORMAT_GET_RESP && CheckOf(id) != nullptr; }

bool cldr_lr_unpack_check(const std::uint8_t* payload) {
    if (!payload || kmf_payload_available(payload) < 2) return false;
    const Check* c = CheckOf(payload[1]);
    if (!c) return false;
    alignas(std::max_align_t) std::uint8_t record[128];
    static_assert(sizeof(CldrLrMeeting) <= sizeof record);
    if (c->size > sizeof record) return false;
    const bool ok = c->unpack(payload, record);
    if (ok) c->clean(record);
    return ok;
}
