// The fuzz entry of the folder dialog's phonebook answer reader
// (mms_folder_fuzz_entry.h).
#include "mms_folder_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "mms_folder_deleg.h"
#include "os_mem.h"

int mms_folder_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFF0) return 0;
    // A received message of exactly these bytes, so that nothing past them
    // may be read.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    if (!m) std::abort();
    if (size) std::memcpy(m, data, size);
    ucs2_char* name = mms_folder_answer_name(m);
    if (name) {
        // A name is never empty and never longer than the answer.
        std::size_t n = 0;
        while (name[n]) ++n;
        if (n == 0 || 2 * n > size) std::abort();
        os_block_dealloc(name);
    }
    CM_KMFMes_Free(m);
    return 0;
}
