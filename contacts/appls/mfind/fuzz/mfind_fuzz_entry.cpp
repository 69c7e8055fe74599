// The fuzz entries of the location shortcut (mfind_fuzz_entry.h).
#include "mfind_fuzz_entry.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "mfind.h"

int mfind_fuzz_location(const std::uint8_t* data, std::size_t size) {
    ucs2_char text[MFIND_LOCATION_MAX_TEXT + 1] = {};
    unsigned n = static_cast<unsigned>(size / 2);
    if (n > MFIND_LOCATION_MAX_TEXT) n = MFIND_LOCATION_MAX_TEXT;
    if (n) std::memcpy(text, data, n * 2);
    const int location = mfind_location_of(text, n);
    if (location < -1 || location > 999) __builtin_trap();
    if (location >= 0 && (n < 2 || n > 4 || text[n - 1] != '#')) __builtin_trap();
    return 0;
}

int mfind_fuzz_reply(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFF) return 0;
    // A message of exactly the input's bytes, so that a read past them is seen.
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    if (!p) return 0;
    if (size) std::memcpy(p, data, size);
    ucs2_char number[52];
    const int got = mfind_reply_number(p, number, 52);
    if (got < -1 || got > 1) __builtin_trap();
    unsigned n = 0;
    while (n < 52 && number[n]) ++n;
    if (n >= 52 || (got == 1 && n == 0) || (got != 1 && n != 0)) __builtin_trap();
    CM_KMFMes_Free(p);
    return 0;
}
