// Big-endian fields of the energy management's records and messages.
#pragma once

#include <cstdint>

inline std::uint16_t em_be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t em_be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline void em_put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void em_put32(std::uint8_t* p, std::uint32_t v) {
    em_put16(p, static_cast<std::uint16_t>(v >> 16));
    em_put16(p + 2, static_cast<std::uint16_t>(v));
}
