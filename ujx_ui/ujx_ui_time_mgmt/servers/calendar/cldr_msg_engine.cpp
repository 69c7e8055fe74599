/*
 * Moves messages between host-order records and big-endian payloads, with a descriptor as the only
 * knowledge of a type. Pack and Unpack walk the fixed fields first, then the variable parts, and
 * both take every element count from the record's own length fields. Unpack therefore has to fill
 * in the fixed fields before it can measure the parts. Length supplies the size check on both
 * paths, and Clean undoes a half-finished Unpack. No state is kept between calls.
 */
#include "cldr_msg_engine.h"

#include <cstdio>
#include <cstring>

#include "cldr_msg.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace cldr_engine {

namespace {

// Copies through memcpy, so neither the alignment nor the declared type of the bytes matters; it
// serves records and element blocks alike. Widths other than 1 and 2 are read as 4.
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

// The first byte ends up highest: 0x12 0x34 with width 2 gives 0x1234, whatever the host's byte
// order.
std::uint32_t ReadWire(const std::uint8_t* p, std::uint8_t width) {
    std::uint32_t v = 0;
    for (std::uint8_t i = 0; i < width; ++i) v = v << 8 | p[i];
    return v;
}

void WriteWire(std::uint8_t* p, std::uint8_t width, std::uint32_t v) {
    for (std::uint8_t i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> 8 * (width - 1 - i));
}

// Returns the pointer slot itself, so Unpack can store a block through it.
void*& PartPointer(std::uint8_t* record, const Part& part) {
    return *reinterpret_cast<void**>(record + part.at);
}
const void* PartPointer(const std::uint8_t* record, const Part& part) {
    const void* p;
    std::memcpy(&p, record + part.at, sizeof p);
    return p;
}

// Widened before multiplying: a count of 0x40000000 with 4-byte elements would wrap to 0 in 32
// bits and slip past the size checks.
std::uint64_t PartBytes(const std::uint8_t* record, const Part& part) {
    return std::uint64_t{ReadHost(record, part.length_at, part.length_width)} * part.element;
}

}  // namespace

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
    // Checked before allocating, which also keeps the narrowing of the total below lossless.
    if (total > CLDR_PAYLOAD_MAX) {
        std::fprintf(stderr, "calendar message: message 0x%02X of %llu bytes not packed\n", id,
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
        // Field 1 is the message id and comes from the argument, not the record, because several
        // ids share CldrNoteRead.
        WriteWire(m + at, f.width, i == 1 ? id : ReadHost(record, f.at, f.width));
        at += f.width;
    }
    at = d.fixed;
    for (unsigned i = 0; i < d.part_count; ++i) {
        const Part& part = d.parts[i];
        const std::uint32_t count = ReadHost(record, part.length_at, part.length_width);
        const auto* src = static_cast<const std::uint8_t*>(PartPointer(record, part));
        // A null part with a nonzero count keeps its place as zero bytes from the memset, so later
        // parts still start where Offset says.
        if (src)
            for (std::uint32_t k = 0; k < count; ++k)
                WriteWire(m + at + k * part.element, part.element, ReadHost(src, k * part.element, part.element));
        at += count * part.element;
    }
    return m;
}

// Zeroing drops the freed pointers, so a second call cannot free the same blocks again; size must
// cover the whole record.
void Clean(const Descriptor& d, void* r, std::uint32_t size) {
    if (!r) return;
    auto* record = static_cast<std::uint8_t*>(r);
    for (unsigned i = 0; i < d.part_count; ++i) os_block_dealloc(PartPointer(record, d.parts[i]));
    std::memset(record, 0, size);
}

bool Unpack(const Descriptor& d, const std::uint8_t* p, void* r, std::uint32_t size) {
    if (!p || !r) return false;
    auto* record = static_cast<std::uint8_t*>(r);
    // Parts the record already owned are overwritten, not freed, so clean a used record first. The
    // null pointers also let Clean run after a partial failure.
    std::memset(record, 0, size);
    const std::uint32_t available = kmf_payload_available(p);
    if (available < d.fixed) {
        std::fprintf(stderr, "calendar message: message 0x%02X of %u bytes shorter than its %u: dropped\n",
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
    // The counts are now in host order in the record, so Length can measure the claim. Surplus
    // payload bytes are accepted and ignored.
    const std::uint64_t total = Length(d, record);
    if (total > available) {
        std::fprintf(stderr, "calendar message: message 0x%02X claims %llu bytes, holds %u: dropped\n", p[1],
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
        // Stored before the next allocation, so that a later failure frees this block through
        // Clean.
        PartPointer(record, part) = block;
        at += count * part.element;
    }
    return true;
}

}  // namespace cldr_engine
