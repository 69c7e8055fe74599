// The fuzz entry of the copy delegate (mcopyone_fuzz_entry.h).
#include "mcopyone_fuzz_entry.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mcopyone.h"

// Copies what follows the first input byte into a message block, hands it to one of four reading
// functions of the copy delegate and traps when the outcome leaves its permitted range, so a wrong
// value shows up as a crash just as a bad read does. Empty and over-long inputs return 0 unread.
int mcopyone_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0xFFFF) return 0;
    // Masking keeps the kind within 0 to 3 for any byte: 6 (binary 110) gives 2, the field limits.
    const std::uint8_t kind = data[0] & 3;
    ++data, --size;
    // A message of exactly the input's bytes, so that a read past them is seen.
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size ? size : 1));
    if (!p) return 0;
    if (size) std::memcpy(p, data, size);
    switch (kind) {
    case 0:
        if (kmf_sb_node* entry = mcopyone_reply_entry(p)) {
            if (kmf_sb_id(entry) != 1) __builtin_trap();
            kmf_sb_seq_free(entry);
        }
        break;
    case 1: {
        static const ucs2_char kName[] = {'A', 'n', 'n', 0}, kNumber[] = {'0', '4', '0', 0};
        if (mcopyone_search_outcome(p, kName, kNumber) > MCOPYONE_FOUND_FAILED) __builtin_trap();
        break;
    }
    case 2: {
        std::uint8_t name_max = 0, number_max = 0;
        mcopyone_reply_limits(p, &name_max, &number_max);
        if (name_max > 50 || number_max > 50) __builtin_trap();
        break;
    }
    default:
        if (mcopyone_reply_status(p) > 255) __builtin_trap();
        break;
    }
    CM_KMFMes_Free(p);
    return 0;
}
