/*
 * Widens 8-bit text into a new UCS-2 block, and narrows UCS-2 text into a caller's buffer that
 * must have room for the text and its terminator.
 */
#include "rzx_strconv.h"

#include <cstring>

#include "os_mem.h"

RZ_Ucs2* rzx_Ascii_ToUcs2Dup(const char* string) {
    if (!string) return nullptr;
    const std::size_t n = std::strlen(string);
    auto* copy = static_cast<RZ_Ucs2*>(os_block_alloc_no_wait(static_cast<std::uint32_t>((n + 1) * sizeof(RZ_Ucs2))));
    if (!copy) return nullptr;
    // Going through unsigned char keeps 0xE9 as 0x00E9; a signed char would widen to 0xFFE9.
    for (std::size_t i = 0; i < n; ++i) copy[i] = static_cast<unsigned char>(string[i]);
    copy[n] = 0;
    return copy;
}

bool RZ_Str_UcsToAsciiIfAscii(char* destination, const RZ_Ucs2* source) {
    if (!destination || !source) return false;
    for (; *source; ++source, ++destination) {
        if (*source >= 0x80) {
            *destination = '\0';
            return false;
        }
        *destination = static_cast<char>(*source);
    }
    *destination = '\0';
    return true;
}
