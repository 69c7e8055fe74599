/*
 * Compares the payload buffer's number reader with a simple reading of the same bytes. Byte 0 is
 * the base and the rest are the digits. Where the plain reading succeeds, the buffer must report
 * error 0 and the same value; otherwise it must report error 1 and leave the value alone.
 */
#include "payload_number_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "engine_heap.h"
#include "payload_buffer.h"

namespace {

// The number the bytes give in the base, or false.
bool PlainReading(const std::uint8_t* bytes, std::size_t n, std::uint32_t base, std::uint32_t& out) {
    if (base == 0) return false;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = static_cast<char>(bytes[i]);
        const char* digits = "0123456789ABCDEF";
        // strchr also finds the terminator, so a zero byte is excluded first. Lower case letters
        // are not digits here.
        const char* at = c ? std::strchr(digits, c) : nullptr;
        if (!at) return false;
        const auto d = static_cast<std::uint32_t>(at - digits);
        if (d >= base) return false;
        v = v * base + d;
        // Tested after each digit, so v stays within 32 bits before the next multiplication and
        // the 64-bit sum cannot overflow.
        if (v > 0xFFFFFFFFu) return false;
    }
    // No digits at all is a valid reading of 0 in any base but 0.
    out = static_cast<std::uint32_t>(v);
    return true;
}

}  // namespace

int payload_number_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size - 1 > 0xFFFFFFFFu) return 0;
    const std::uint32_t base = data[0];
    const auto n = static_cast<std::uint32_t>(size - 1);
    std::uint8_t* bytes = n ? static_cast<std::uint8_t*>(engine_alloc(n)) : nullptr;
    if (n && !bytes) return 0;
    if (n) std::memcpy(bytes, data + 1, n);
    const PayloadBuffer buffer(n, bytes, true);
    // A marker value shows whether a failed parse wrote to its output.
    constexpr std::uint32_t kUntouched = 0xA5A5A5A5u;
    std::uint32_t value = kUntouched, error = 7;
    buffer.parse_number(value, error, base);
    std::uint32_t expected = 0;
    if (PlainReading(bytes, n, base, expected)) {
        if (error != 0 || value != expected) std::abort();
    } else if (error != 1 || value != kUntouched) {
        std::abort();
    }
    return 0;
}
