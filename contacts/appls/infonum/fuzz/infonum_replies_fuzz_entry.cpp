/*
 * Runs one input through the four reply readers in turn and traps when a result breaks what the
 * application relies on: a filter of 0 or 1, terminated texts within their lengths, and status
 * 0x29 with empty texts after a failed unpack.
 */
#include "infonum_replies_fuzz_entry.h"

#include <cstring>
#include <vector>

#include "infonum_replies.h"

int infonum_replies_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // A buffer of exactly the input's size, so that a read past it is seen.
    std::vector<std::uint8_t> bytes(data, data + size);
    // An empty input goes in as null with length 0, so the readers have to accept that pair.
    const std::uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    const auto n = static_cast<std::uint32_t>(bytes.size());
    (void)infonum_cphs_offers(p, n);
    (void)infonum_profile_offers(p, n);
    const std::uint8_t filter = infonum_network_filter(p, n);
    if (filter > 1) __builtin_trap();
    InfoNumEntry e;
    if (infonum_entry_unpack(p, n, &e)) {
        if (e.name_length > 30 || e.number_length > 15 || e.name[e.name_length] != 0 ||
            e.number[e.number_length] != 0)
            __builtin_trap();
    } else if (e.status != 0x29 || e.name[0] != 0 || e.number[0] != 0) {
        __builtin_trap();
    }
    return 0;
}
