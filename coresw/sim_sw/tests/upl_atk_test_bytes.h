// Byte helpers of the toolkit's and the short messages' tests: hex text to
// bytes and back, a memory block holding bytes (the form the upper layer
// takes and frees), GSM 7-bit packing and an international address.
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

// GSM 7-bit packing of a text of ASCII letters (the same codes).
inline Bytes Pack7(const std::string& text) {
    Bytes out((text.size() * 7 + 7) / 8, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned bit = static_cast<unsigned>(i * 7);
        const unsigned v = static_cast<unsigned char>(text[i]) & 0x7F;
        out[bit / 8] |= static_cast<std::uint8_t>(v << (bit % 8));
        if (bit % 8 > 1 && bit / 8 + 1 < out.size()) out[bit / 8 + 1] |= static_cast<std::uint8_t>(v >> (8 - bit % 8));
    }
    return out;
}

// {digits, TON/NPI 0x91 (international), BCD} of a digit text.
inline Bytes Address(const std::string& digits) {
    Bytes a = {static_cast<std::uint8_t>(digits.size()), 0x91};
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const unsigned lo = static_cast<unsigned>(digits[i] - '0');
        const unsigned hi = i + 1 < digits.size() ? static_cast<unsigned>(digits[i + 1] - '0') : 0xF;
        a.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return a;
}

}  // namespace atk_test
