/*
 * Runs bytes through the label decoder, the encoder and the decoder again, aborting at the first
 * broken check.
 */
#include "wimui_label_fuzz_entry.h"

#include <cstdlib>
#include <vector>

#include "wimui_common.h"

int wimui_label_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) size = 4096;
    const auto count = static_cast<std::uint32_t>(size);
    constexpr RZ_Ucs2 kGuard = 0xBEEF;
    // For 3 bytes, units 0 to 3 are the decoder's room and unit 4 is the guard.
    std::vector<RZ_Ucs2> out(count + 2, kGuard);
    wimui_utf8_to_ucs2(count, data, out.data());
    if (out[count + 1] != kGuard) std::abort();
    std::uint32_t chars = 0;
    while (chars <= count && out[chars] != 0) ++chars;
    // Without a NUL in the room the scan ends at count + 1.
    if (chars > count) std::abort();
    // Again through the encoder: the same characters come back.
    std::vector<std::uint8_t> bytes(3 * chars + 1, 0xAA);
    const std::uint32_t written = wimui_ucs2_to_utf8(chars, out.data(), bytes.data());
    // The written length counts the NUL, so even an empty text must give 1.
    if (written == 0 || written > bytes.size() || bytes[written - 1] != 0) std::abort();
    std::vector<RZ_Ucs2> again(written + 1, kGuard);
    wimui_utf8_to_ucs2(written - 1, bytes.data(), again.data());
    // Index chars is included to compare the terminators too.
    for (std::uint32_t i = 0; i <= chars; ++i)
        if (again[i] != out[i]) std::abort();
    return 0;
}
