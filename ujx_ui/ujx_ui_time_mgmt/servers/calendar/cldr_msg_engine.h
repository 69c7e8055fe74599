// The generic engine of the calendar's messages (the high-range family and
// the low-range set): a type's descriptor lists its fixed fields (where each
// lies in the record and its width) and its variable parts (the pointer, its
// length field, the bytes of an element); one pack, unpack, length and clean
// work from it. Wire offsets: each field aligned to its own width, in list
// order; the parts follow the fixed part without padding, big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cldr_engine {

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

std::uint64_t Length(const Descriptor& d, const std::uint8_t* record);
// The payload offset where variable part `part` starts.
std::uint32_t Offset(const Descriptor& d, const std::uint8_t* record, unsigned part);
// A new KMF message, or null without memory or above the payload limit.
std::uint8_t* Pack(const Descriptor& d, std::uint8_t id, const void* record);
// Frees the parts and zeroes the record.
void Clean(const Descriptor& d, void* record, std::uint32_t size);
// False, the record zeroed, for a payload shorter than the fixed part or
// whose lengths claim more than it holds; false and untouched for null.
bool Unpack(const Descriptor& d, const std::uint8_t* payload, void* record, std::uint32_t size);

}  // namespace cldr_engine

// Descriptor entries from a field list (F fields, V parts).
#define CLDR_FIELD_ENTRY(R, m, w, name) cldr_engine::Field{static_cast<std::uint16_t>(offsetof(R, name)), sizeof(R::name)},
#define CLDR_PART_ENTRY(R, m, kind, name, length)                                                \
    cldr_engine::Part{static_cast<std::uint16_t>(offsetof(R, name)), static_cast<std::uint16_t>(offsetof(R, length)), \
         sizeof(R::length), cldr_engine::kElement_##kind},
#define CLDR_NO_FIELD(R, m, w, name)
#define CLDR_NO_PART(R, m, kind, name, length)

// A type's descriptor in namespace d_<m>.
#define CLDR_DESCRIPTOR_OF(m, R, FIELDS)                                                                 \
    namespace d_##m {                                                                                    \
    constexpr cldr_engine::Field fields[] = {FIELDS(CLDR_FIELD_ENTRY, CLDR_NO_PART, R, m)};             \
    constexpr cldr_engine::Part parts[] = {FIELDS(CLDR_NO_FIELD, CLDR_PART_ENTRY, R, m) cldr_engine::Part{}}; \
    constexpr cldr_engine::Descriptor descriptor = {fields, sizeof fields / sizeof fields[0], parts,    \
                                                    sizeof parts / sizeof parts[0] - 1,                 \
                                                    cldr_engine::FixedLength(fields)};                  \
    }

// new, init, clean, free and length of a type with descriptor d_<m>.
#define CLDR_COMMON_OPS(m, R)                                                                       \
    R* cldr_##m##_new() {                                                                           \
        auto* r = static_cast<R*>(os_block_alloc(sizeof(R)));                                       \
        if (r) std::memset(static_cast<void*>(r), 0, sizeof(R));                                    \
        return r;                                                                                   \
    }                                                                                               \
    void cldr_##m##_init(R* record) {                                                               \
        if (record) std::memset(static_cast<void*>(record), 0, sizeof(R));                          \
    }                                                                                               \
    void cldr_##m##_clean(R* record) { cldr_engine::Clean(d_##m::descriptor, record, sizeof(R)); }  \
    void cldr_##m##_free(R** record) {                                                              \
        if (!record || !*record) return;                                                            \
        cldr_##m##_clean(*record);                                                                  \
        os_block_dealloc(*record);                                                                  \
        *record = nullptr;                                                                          \
    }                                                                                               \
    std::uint32_t cldr_##m##_length(const R* record) {                                              \
        return record ? static_cast<std::uint32_t>(cldr_engine::Length(                             \
                            d_##m::descriptor, reinterpret_cast<const std::uint8_t*>(record)))      \
                      : d_##m::descriptor.fixed;                                                    \
    }
