// Small helpers of the SMS library's tests: UCS-2 texts as std::u16string,
// phone memory blocks taken back as strings or bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os_mem.h"
#include "ucs2.h"

namespace smst {

using Bytes = std::vector<std::uint8_t>;

// A terminated text (null: empty) as a string.
inline std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}
// The same, freeing the block.
inline std::u16string Take(ucs2_char* s) {
    std::u16string out = S(s);
    os_block_dealloc(s);
    return out;
}
inline Bytes TakeBytes(std::uint8_t* p, std::size_t n) {
    Bytes out(p, p + (p ? n : 0));
    os_block_dealloc(p);
    return out;
}
// A string's characters as the library's text (terminated).
inline const ucs2_char* T(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }
// `n` letters a to z, over and over.
inline std::u16string Letters(std::size_t n) {
    std::u16string out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char16_t>('a' + i % 26));
    return out;
}

}  // namespace smst
