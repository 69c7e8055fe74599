// The fuzz entry of the caller groups' record reading (clig_fuzz_entry.h).
#include "clig_fuzz_entry.h"

#include <cstring>

#include "clig.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pb_protocol.h"

int clig_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFF) return 0;
    // A message of exactly the input's bytes, so that a read past them is seen.
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    if (!p) return 0;
    if (size) std::memcpy(p, data, size);
    (void)clig_reply_status(p);
    kmf_msg_node* n = nullptr;
    if (kmf_msg_parse(p, &n) && n) {
        const CligGroupRecord r = clig_group_record(kmf_sb_find(n, PB_SB_RECORD, nullptr));
        if (r.name[10] != 0 || r.logo.length > sizeof r.logo.data) __builtin_trap();
        GDI_PICTURE pic{};
        if (clig_logo_convert(r.logo, &pic)) {
            if (!pic.bits || (pic.width * pic.height + 7u) / 8u > r.logo.length) __builtin_trap();
            os_block_dealloc(pic.bits);
        }
    }
    if (n) kmf_msg_node_free(n);
    CM_KMFMes_Free(p);
    return 0;
}
