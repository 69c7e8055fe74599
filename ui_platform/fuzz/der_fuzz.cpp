/*
 * Runs the DER reader over one input twice, as nested elements and then as a row of small values,
 * and adds up the reads.
 */
#include "der_fuzz.h"

#include <cstring>
#include <memory>

#include "der_reader.h"

namespace {

// Bytes 30 03 02 01 05 count as 2: the sequence and the integer inside it.
unsigned walk(const std::uint8_t* buffer, std::uint16_t length, int depth) {
    DerReader reader;
    if (reader.Init(buffer, length) != DER_OK) return 0;
    unsigned elements = 0;
    DerElement e;
    while (reader.ReadElement(&e, 0) == DER_OK) {
        ++elements;
        // Every byte the element reports lies inside the buffer.
        if (e.value + e.value_length > buffer + length || e.start + e.total_size > buffer + length) __builtin_trap();
        if ((e.tag & 0x20) && depth < 8) elements += walk(e.value, e.value_length, depth + 1);
        // An element of no size would not move the reader on, so the loop ends.
        if (e.value_length == 0 && e.total_size == 0) break;
    }
    return elements;
}

}  // namespace

unsigned der_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0xFFFF) return 0;
    // The exact-size heap copy lets a memory checker notice a read just past the input.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
    std::memcpy(copy.get(), data, size);
    const auto length = static_cast<std::uint16_t>(size);
    unsigned elements = walk(copy.get(), length, 0);
    DerReader reader;
    reader.Init(copy.get(), length);
    std::uint8_t v;
    while (reader.ReadSmallValue(copy[0], &v) == DER_OK) ++elements;
    return elements;
}
