// The fuzz entry of the number type dialog (nbrtype_fuzz_entry.h).
#include "nbrtype_fuzz_entry.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "nbrtype.h"

int nbrtype_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0xFFFF) return 0;
    const std::uint8_t kind = data[0] & 3;
    ++data, --size;
    // A message of exactly the input's bytes, so that a read past them is seen.
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size ? size : 1));
    if (!p) return 0;
    if (size) std::memcpy(p, data, size);
    kmf_sb_node* entry = nbrtype_reply_entry(p);
    CM_KMFMes_Free(p);
    if (!entry) return 0;
    if (kmf_sb_id(entry) != 1) __builtin_trap();
    ucs2_char name[NBRTYPE_NAME_UNITS];
    nbrtype_entry_name(entry, name);
    if (name[NBRTYPE_NAME_UNITS - 1] != 0) __builtin_trap();
    static const ucs2_char kText[] = {'0', '4', '0', 0};
    static const std::uint8_t kTypes[4] = {7, 3, 8, 1};
    std::uint8_t field_index = 128;
    nbrtype_add_field(entry, kTypes[kind], kind == 2, kText, &field_index);
    // The field list as the save dialog would send it.
    kmf_msg_node* n = kmf_msg_node_new(0x0B);
    if (n) {
        kmf_sb_append(n, entry);
        entry = nullptr;
        std::uint8_t* m = nullptr;
        if (kmf_msg_build(n, &m) && m) CM_KMFMes_Free(m);
        kmf_msg_node_free(n);
    }
    if (entry) kmf_sb_seq_free(entry);
    return 0;
}
