// The fuzz entry of the memory settings' reply readers (mselect_fuzz_entry.h).
#include "mselect_fuzz_entry.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "mselect.h"

int mselect_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0xFFFF) return 0;
    const std::size_t n = size - 1;
    // A message of exactly the input's bytes, so that a read past them is seen.
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!p) return 0;
    if (n) std::memcpy(p, data + 1, n);
    switch (data[0] % 3) {
        case 0: {
            const int code = mselect_reply_memory(p);
            const std::uint16_t item = mselect_item_of_memory(code);
            if (item < MSELECT_ITEM_SIM || item > MSELECT_ITEM_BOTH) __builtin_trap();
            break;
        }
        case 1: (void)mselect_reply_status(p); break;
        default: {
            std::uint8_t value = 0;
            if (mscrsel_reply_value(p, &value) && (n < 5 || value != p[4])) __builtin_trap();
            break;
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}
