// The fuzz entry of the service numbers' replies (sdn_fuzz_entry.h).
#include "sdn_fuzz_entry.h"

#include <cstring>

#include "kmf_msg.h"
#include "sdn.h"

int sdn_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Byte 0 is the selector, so empty input has nothing to run. The upper bound keeps n within
    // the 16 bits that CM_KMFMes_SetLength is given.
    if (size < 1 || size > 0xFFFF) return 0;
    const std::size_t n = size - 1;
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!p) return 0;
    if (n) std::memcpy(p, data + 1, n);
    CM_KMFMes_SetLength(p, static_cast<std::uint16_t>(n));
    const auto length = static_cast<std::uint32_t>(n);
    // Volatile makes each result count as used, so the calls cannot be optimised away.
    volatile int seen = 0;
    switch (data[0] & 3) {
        case 0: seen = sdn_service_offered(p, length); break;
        case 1: seen = sdn_cphs_wants_profile(p, length); break;
        case 2: seen = sdn_profile_bars_messages(p, length); break;
        default: seen = sdn_copy_target(p); break;
    }
    (void)seen;
    CM_KMFMes_Free(p);
    return 0;
}
