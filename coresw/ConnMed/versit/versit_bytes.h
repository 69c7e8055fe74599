// Byte classes of the versit text layer's own code.
#pragma once

#include <cstdint>

namespace versit_bytes {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

// ASCII lower case; other bytes as they are.
inline std::uint8_t lower(std::uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c + 32) : c; }
// A space or a TAB.
inline bool blank(std::uint8_t c) { return c == ' ' || c == '\t'; }

}  // namespace versit_bytes
