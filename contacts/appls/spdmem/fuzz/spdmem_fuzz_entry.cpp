// The fuzz entry of the speed dials' reply reading (spdmem_fuzz_entry.h).
#include "spdmem_fuzz_entry.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "spdmem.h"

int spdmem_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFF) return 0;
    // A message of exactly the input's bytes, so that a read past them is seen.
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    if (!p) return 0;
    if (size) std::memcpy(p, data, size);
    ucs2_char* text = nullptr;
    if (spdmem_emergency_text(&text, p)) {
        if (!text || text[size > 3 ? p[3] : 0] != 0) __builtin_trap();
        os_block_dealloc(text);
    }
    const std::uint8_t index = size > 0 ? data[size - 1] : 1;
    SpdReadReply r;
    spdmem_read_reply(p, index, &r);
    if (r.name[50] != 0 || r.number[48] != 0) __builtin_trap();
    (void)spdmem_reply_status(p);
    (void)spdmem_empty_location(p);
    CM_KMFMes_Free(p);
    return 0;
}
