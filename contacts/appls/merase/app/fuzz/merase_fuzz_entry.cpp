// The fuzz entry of the erase menu's availability reader (merase_fuzz_entry.h).
#include "merase_fuzz_entry.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "merase_app.h"

int merase_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFF) return 0;
    // A message of exactly the input's bytes, so that a read past them is seen.
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    if (!p) return 0;
    if (size) std::memcpy(p, data, size);
    const MeraseAvailability r = merase_read_availability(p);
    if (r.count > 2) __builtin_trap();
    CM_KMFMes_Free(p);
    return 0;
}
