// Big-endian fields and in-process references inside the SSL server's
// message payloads.
#pragma once

#include <cstdint>
#include <cstring>

namespace ssl_bytes {

inline std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t Be24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}
inline std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | Be24(p + 1);
}
inline void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void Put24(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 16);
    Put16(p + 1, v);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v >> 16);
    Put16(p + 2, v);
}
// A pointer kept unaligned in a payload, in host order.
inline void PutPtr(std::uint8_t* p, const void* v) { std::memcpy(p, &v, sizeof v); }
template <class T>
T* GetPtr(const std::uint8_t* p) {
    T* v = nullptr;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace ssl_bytes
