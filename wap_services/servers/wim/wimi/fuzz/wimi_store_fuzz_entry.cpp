/*
 * Runs three parsers over one file image and checks that what they report stays within it. The
 * first two input bytes become a value length and the rest is copied to a heap block of its own
 * size. The same bytes are scanned as a certificate directory, then used to choose an unused-space
 * entry and to look for a free place. The three calls share only the file, so each set of checks
 * stands alone.
 */
#include "wimi_store_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "wimi_wm_store.h"

namespace {
void Check(bool rule) {
    if (!rule) std::abort();
}
}  // namespace

int wimi_store_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint16_t value = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    // The parsers take a 16-bit length, so the file is cut at 65535 bytes.
    const std::size_t n = size - 2 > 0xFFFF ? 0xFFFF : size - 2;
    const std::uint16_t length = static_cast<std::uint16_t>(n);
    // A copy of exactly the file's bytes, so that a read past it is seen.
    auto* file = static_cast<std::uint8_t*>(std::malloc(n ? n : 1));
    if (n) std::memcpy(file, data + 2, n);

    WimiSlApp app{};
    // An empty file is passed as null with length 0, not as the one-byte block.
    const std::uint8_t scanned = wimi_sl_cdf_scan(&app, 0, n ? file : nullptr, length);
    if (scanned == 0) {
        Check(app.freeBytes[0] <= length && app.freeSize[0] <= app.freeBytes[0]);
        Check(app.freeSize[0] == 0 || app.freeOffset[0] + app.freeSize[0] <= length);
        Check(app.freeCount[0] <= length);
    } else {
        Check(scanned == WIMI_SL_RES_CERT_UNREADABLE);
        // An unreadable directory must mark its figures as unknown, so that they cannot be taken
        // for real sizes.
        Check(app.freeSize[0] == WIMI_SL_FREE_UNKNOWN && app.freeCount[0] == WIMI_SL_FREE_UNKNOWN);
    }

    WimiSlUnusedChoice choice{};
    const std::uint8_t chosen = wimi_sl_unused_choose(n ? file : nullptr, length, value, &choice);
    Check(chosen == 0 || chosen == 39 || chosen == 40 || chosen == 41);
    if (chosen == 0) {
        Check(choice.pathLength >= 2 && choice.pathLength <= WIMI_SL_PATH_MAX && choice.pathLength % 2 == 0);
        Check(choice.entryOffset < length);
        Check(choice.lengthBytes >= 1 && choice.lengthBytes <= 2);
        // The length field is located relative to its entry: an entry at 10 with lengthOffset 8
        // and two length bytes needs a file of at least 20 bytes.
        Check(choice.entryOffset + choice.lengthOffset + choice.lengthBytes <= length);
        Check(choice.valueOffset + value + choice.remaining >= choice.valueOffset);
    }

    std::uint16_t at = 0, place = 0;
    const std::uint8_t found = wimi_sl_unused_free_place(n ? file : nullptr, length, value, &at, &place);
    Check(found == 0 || found == 1 || found == 41);
    // The place must be big enough and end inside the file. The sum is made as int, so it does not
    // wrap at 16 bits.
    if (found == 0) Check(place >= value && at + place <= length);
    std::free(file);
    return 0;
}
