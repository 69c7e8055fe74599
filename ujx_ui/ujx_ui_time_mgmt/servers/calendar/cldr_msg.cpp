// The family of resource 0x13: each type's descriptor (its fixed fields and
// variable parts, from its field list) drives one generic pack, unpack,
// length and clean.
#include "cldr_msg.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"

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

constexpr std::uint8_t kElement_ucs2 = 2, kElement_bytes = 1, kElement_u16 = 2, kElement_u32 = 4;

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

std::uint32_t Offset(const Descriptor& d, const std::uint8_t* record, unsigned part) {
    std::uint64_t n = d.fixed;
    for (unsigned i = 0; i < part; ++i) n += PartBytes(record, d.parts[i]);
    return static_cast<std::uint32_t>(n);
}

std::uint8_t* Pack(const Descriptor& d, std::uint8_t id, const void* r) {
    if (!r) return nullptr;
    const auto* record = static_cast<const std::uint8_t*>(r);
    const std::uint64_t total = Length(d, record);
    if (total > CLDR_PAYLOAD_MAX) {
        std::fprintf(stderr, "cldr_msg: message 0x%02X of %llu bytes not packed\n", id,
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
        std::fprintf(stderr, "cldr_msg: message 0x%02X of %u bytes shorter than its %u: dropped\n",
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
        std::fprintf(stderr, "cldr_msg: message 0x%02X claims %llu bytes, holds %u: dropped\n", p[1],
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

// ---- The descriptors, one per type, from the field lists ----

#define CLDR_FIELD_ENTRY(R, m, w, name) Field{static_cast<std::uint16_t>(offsetof(R, name)), sizeof(R::name)},
#define CLDR_PART_ENTRY(R, m, kind, name, length)                                                \
    Part{static_cast<std::uint16_t>(offsetof(R, name)), static_cast<std::uint16_t>(offsetof(R, length)), \
         sizeof(R::length), kElement_##kind},
#define CLDR_NO_FIELD(R, m, w, name)
#define CLDR_NO_PART(R, m, kind, name, length)

#define CLDR_DESCRIPTOR(ID, NAME, m, R, FIELDS)                                                      \
    namespace d_##m {                                                                                \
    constexpr Field fields[] = {FIELDS(CLDR_FIELD_ENTRY, CLDR_NO_PART, R, m)};                       \
    constexpr Part parts[] = {FIELDS(CLDR_NO_FIELD, CLDR_PART_ENTRY, R, m) Part{}};                 \
    constexpr Descriptor descriptor = {fields, sizeof fields / sizeof fields[0], parts,              \
                                       sizeof parts / sizeof parts[0] - 1, FixedLength(fields)};    \
    }
CLDR_MESSAGE_TYPES(CLDR_DESCRIPTOR)
#undef CLDR_DESCRIPTOR

}  // namespace

// ---- The operations ----

#define CLDR_OFFSET_OP(R, m, kind, name, length)                                          \
    std::uint32_t cldr_##m##_##name##_offset(const R* record) {                          \
        unsigned part = 0;                                                                \
        while (d_##m::parts[part].at != offsetof(R, name)) ++part;                        \
        return record ? Offset(d_##m::descriptor, reinterpret_cast<const std::uint8_t*>(record), part) : 0; \
    }

#define CLDR_OPS(ID, NAME, m, R, FIELDS)                                                           \
    std::uint8_t* cldr_kmf_##m##_pack(std::uint8_t id, const R* record) {                         \
        return Pack(d_##m::descriptor, id, record);                                               \
    }                                                                                             \
    bool cldr_kmf_##m##_unpack(const std::uint8_t* payload, R* record) {                          \
        return Unpack(d_##m::descriptor, payload, record, sizeof(R));                             \
    }                                                                                             \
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
    }                                                                                             \
    FIELDS(CLDR_NO_FIELD, CLDR_OFFSET_OP, R, m)
CLDR_MESSAGE_TYPES(CLDR_OPS)
#undef CLDR_OPS
#undef CLDR_OFFSET_OP

static_assert(d_note_write_req::descriptor.fixed == CLDR_NOTE_FIXED);
static_assert(d_note_read_resp::descriptor.fixed == CLDR_NOTE_FIXED);

// ---- Generic access ----

namespace {

#define CLDR_TYPE_ENTRY(ID, NAME, m, R, FIELDS)                                                       \
    CldrMessageType{ID,                                                                               \
                    #m,                                                                               \
                    sizeof(R),                                                                        \
                    d_##m::descriptor.fixed,                                                          \
                    d_##m::descriptor.part_count,                                                     \
                    [](std::uint8_t id, const void* r) { return cldr_kmf_##m##_pack(id, static_cast<const R*>(r)); }, \
                    [](const std::uint8_t* p, void* r) { return cldr_kmf_##m##_unpack(p, static_cast<R*>(r)); }, \
                    [](void* r) { cldr_##m##_clean(static_cast<R*>(r)); },                            \
                    [](const void* r) { return cldr_##m##_length(static_cast<const R*>(r)); }},

CldrMessageType g_types[] = {CLDR_MESSAGE_TYPES(CLDR_TYPE_ENTRY)};
#undef CLDR_TYPE_ENTRY
constexpr unsigned kTypes = sizeof g_types / sizeof g_types[0];

bool Sort() {
    for (unsigned i = 1; i < kTypes; ++i)
        for (unsigned j = i; j > 0 && g_types[j - 1].id > g_types[j].id; --j) {
            const CldrMessageType t = g_types[j - 1];
            g_types[j - 1] = g_types[j];
            g_types[j] = t;
        }
    return true;
}

}  // namespace

const CldrMessageType* cldr_message_types(unsigned* count) {
    static const bool sorted = Sort();  // in id order
    (void)sorted;
    if (count) *count = kTypes;
    return g_types;
}

const CldrMessageType* cldr_message_type(std::uint8_t id) {
    unsigned count = 0;
    const CldrMessageType* types = cldr_message_types(&count);
    for (unsigned i = 0; i < count; ++i)
        if (types[i].id == id) return &types[i];
    return nullptr;
}

// ---- A save request from a read note ----

namespace {

template <typename T>
bool CopyPart(T*& to, const T* from, std::uint32_t count) {
    to = nullptr;
    if (!from || count == 0) return true;
    to = static_cast<T*>(os_block_alloc(count * sizeof(T)));
    if (!to) return false;
    std::memcpy(to, from, count * sizeof(T));
    return true;
}

}  // namespace

CldrNote* cldr_note_read_to_write_req(const CldrNoteRead* read) {
    if (!read) return nullptr;
    CldrNote* w = cldr_note_write_req_new();
    if (!w) return nullptr;
    w->transaction = read->transaction;
    w->message = CLDR_NOTE_WRITE_REQ;
    w->category = read->category;
    w->note_id = read->note_id;
    w->reserved8 = read->reserved4;
    w->alarm_lead = read->alarm_lead;
    w->icon = read->icon;
    w->alarm_option = read->alarm_option;
    w->type = read->type;
    w->start_year = read->start_year, w->start_month = read->start_month, w->start_day = read->start_day;
    w->start_hour = read->start_hour, w->start_minute = read->start_minute;
    w->end_year = read->end_year, w->end_month = read->end_month, w->end_day = read->end_day;
    w->end_hour = read->end_hour, w->end_minute = read->end_minute;
    w->repeat = read->repeat;
    w->birth_year = read->birth_year;
    w->priority = read->priority;
    w->todo_state = read->todo_state;
    w->text1_length = read->text1_length;
    w->subject_length = read->subject_length;
    w->number_length = read->number_length;
    w->block_length = read->block_length;
    if (!CopyPart(w->text1, read->text1, read->text1_length) ||
        !CopyPart(w->subject, read->subject, read->subject_length) ||
        !CopyPart(w->number, read->number, read->number_length) ||
        !CopyPart(w->block, read->block, read->block_length)) {
        cldr_note_write_req_free(&w);
        return nullptr;
    }
    return w;
}
