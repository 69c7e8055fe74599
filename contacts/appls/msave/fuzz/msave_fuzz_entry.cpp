// The fuzz entry of the save dialog (msave_fuzz_entry.h).
#include "msave_fuzz_entry.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_params.h"
#include "msave_dlg_app.h"
#include "pb_protocol.h"

int msave_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0xFFFF) return 0;
    const std::uint8_t kind = data[0] & 3;
    ++data, --size;
    // A message of exactly the input's bytes, so that a read past them is seen.
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size ? size : 1));
    if (!p) return 0;
    if (size) std::memcpy(p, data, size);
    const std::uint8_t status = msave_reply_status(p);
    if (status == 0) __builtin_trap();
    std::uint8_t index = 0, memory = 0;
    std::uint16_t location = 0;
    switch (kind) {
    case 0: {  // 0x0308, the read reply: the entry and its texts
        if (kmf_sb_node* e = msave_reply_entry(p)) {
            if (kmf_sb_id(e) != PB_SB_RECORD) __builtin_trap();
            for (kmf_sb_node* f = kmf_sb_seq_first(e); f; f = f->next) {
                ucs2_char t[MSAVE_OTHER_UNITS];
                msave_field_text(f, t, MSAVE_OTHER_UNITS);
                if (t[MSAVE_OTHER_UNITS - 1] != 0) __builtin_trap();
            }
            kmf_sb_seq_free(e);
        }
        break;
    }
    case 1: msave_reply_ref(p, PB_SB_RECORD_REF, &index, &location, &memory); break;  // 0x030C
    case 2: msave_reply_ref(p, PB_SB_FIELD_REF, &index, &location, &memory); break;   // 0x030E
    default: {  // 0x0326 and 0x0322: a status and the memory in use
        const std::uint8_t m = msave_reply_memory(p);
        if (m == PB_MEM_PHONE_AND_SIM) __builtin_trap();
        break;
    }
    }
    CM_KMFMes_Free(p);
    return 0;
}
