// Helpers of the versit codecs' tests: UCS-2 texts to and from the phone's
// memory blocks, and KMF messages as byte strings both ways.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "ucs2.h"

namespace versit_test {

using Bytes = std::vector<std::uint8_t>;

// The characters of a terminated text, at most `max`; "" for null.
inline std::u16string Text(const ucs2_char* t, std::size_t max = SIZE_MAX) {
    std::u16string out;
    for (std::size_t i = 0; t && i < max && t[i]; ++i) out.push_back(static_cast<char16_t>(t[i]));
    return out;
}

// The text as the phone's code sees one.
inline const ucs2_char* C(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

// A new phone memory block holding the text and its terminator.
inline ucs2_char* NewText(const std::u16string& s) {
    auto* t = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>(2 * (s.size() + 1))));
    std::memcpy(t, s.c_str(), 2 * (s.size() + 1));
    return t;
}

// As NewText, null for "" (a record's absent text).
inline ucs2_char* Block(const std::u16string& s) { return s.empty() ? nullptr : NewText(s); }

// The payload of a packed message (the message is freed); {} for null.
inline Bytes Take(std::uint8_t* m) {
    if (!m) return {};
    Bytes out(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return out;
}

// A received message whose length field gives `bytes`, in a block with 64
// bytes of 0x01 behind them, so that a read past the end finds them.
struct Msg {
    explicit Msg(const Bytes& b) : p(CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size() + 64))) {
        std::memset(p, 0x01, b.size() + 64);
        if (!b.empty()) std::memcpy(p, b.data(), b.size());
        CM_KMFMes_SetLength(p, static_cast<std::uint16_t>(b.size()));
    }
    ~Msg() { CM_KMFMes_Free(p); }
    Msg(const Msg&) = delete;
    Msg& operator=(const Msg&) = delete;
    std::uint8_t* p;
};

}  // namespace versit_test
