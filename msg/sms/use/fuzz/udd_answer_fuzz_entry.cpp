// The fuzz entry of the phonebook answer reader (udd_answer_fuzz_entry.h).
#include "udd_answer_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "udd.h"

int udd_answer_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFF0) return 0;
    // A received message of exactly these bytes, so that nothing past them
    // may be read.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    if (!m) std::abort();
    if (size) std::memcpy(m, data, size);
    std::uint8_t memory = 0;
    const bool found = udd_memory_in_use(m, kmf_payload_available(m), &memory);
    if (found && (size < 2 || data[1] != 0x22)) std::abort();
    CM_KMFMes_Free(m);
    return 0;
}
