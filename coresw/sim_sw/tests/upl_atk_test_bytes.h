// Byte helpers of the toolkit's tests: hex text to bytes and back, and a
// memory block holding bytes (the form the upper layer takes and frees).
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os_mem.h"

namespace atk_test {

using Bytes = std::vector<std::uint8_t>;

// The hex digits of `text` in pairs (anything else is skipped).
inline Bytes Hex(const std::string& text) {
    Bytes b;
    std::string digits;
    for (const char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        b.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return b;
}

inline std::string HexOf(const Bytes& b) {
    std::string s;
    char x[3];
    for (const std::uint8_t v : b) {
        std::snprintf(x, sizeof x, "%02x", v);
        s += x;
    }
    return s;
}

// A memory block with the bytes (one byte when there are none).
inline std::uint8_t* Block(const Bytes& b) {
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.empty() ? 1 : b.size())));
    if (!b.empty()) std::memcpy(p, b.data(), b.size());
    return p;
}

}  // namespace atk_test
