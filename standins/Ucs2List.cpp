/*
 * Packs strings into one big-endian byte block; the caller gets the size from
 * ucs2_list_packed_size first, because ucs2_list_pack does not check the room at out. A null
 * string counts as empty.
 */
#include "Ucs2List.h"

namespace {
std::size_t Length(const std::uint16_t* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}
std::uint8_t* Put(std::uint8_t* at, std::uint16_t value) {
    *at++ = static_cast<std::uint8_t>(value >> 8);
    *at++ = static_cast<std::uint8_t>(value);
    return at;
}
}  // namespace

std::size_t ucs2_list_packed_size(const std::uint16_t* const* strings, unsigned count) {
    std::size_t bytes = 2;
    // Each string costs its units plus a terminator: "ab" and a null string need 2 + 6 + 2 = 10
    // bytes.
    for (unsigned i = 0; i < count; ++i) bytes += 2 * (Length(strings[i]) + 1);
    return bytes;
}

std::size_t ucs2_list_pack(std::uint8_t* out, const std::uint16_t* const* strings, unsigned count) {
    std::uint8_t* at = Put(out, static_cast<std::uint16_t>(count));
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t n = Length(strings[i]);
        for (std::size_t k = 0; k < n; ++k) at = Put(at, strings[i][k]);
        at = Put(at, 0);
    }
    return static_cast<std::size_t>(at - out);
}
