/*
 * Copies the input after its first byte into a message and hands it to one of two reply readers.
 * The run aborts if a reply that failed to parse still reports a field.
 */
#include "erase_replies_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "mea_deleg.h"
#include "mstat_app.h"

int erase_replies_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // At most 65534 payload bytes remain, as one byte is the chooser.
    if (size < 1 || size > 0xFFFF) return 0;
    const std::size_t n = size - 1;
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!p) return 0;
    if (n) std::memcpy(p, data + 1, n);
    if (data[0] & 1) {
        std::uint8_t memory = 0;
        volatile bool available = MSTAT_ReadAvailability(p, &memory);
        (void)available;
    } else {
        const MeaReply r = MEA_ReadReply(p);
        // A reply that does not parse says nothing.
        if (!r.parsed && (r.has_status || r.has_used || r.has_setting)) std::abort();
    }
    CM_KMFMes_Free(p);
    return 0;
}
