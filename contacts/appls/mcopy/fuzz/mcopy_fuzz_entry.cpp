// The fuzz entry of the copy menu (mcopy_fuzz_entry.h).
#include "mcopy_fuzz_entry.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mcopy.h"

int mcopy_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFF) return 0;
    // A message of exactly the input's bytes, so that a read past them is seen.
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size ? size : 1));
    if (!p) return 0;
    if (size) std::memcpy(p, data, size);
    McopyReply r;
    kmf_msg_node* tree = nullptr;
    mcopy_reply_examine(p, &r, &tree);
    // Nothing is read of a reply that did not parse.
    if (!r.parsed && (tree || r.has_status || r.has_memory || r.has_record || r.has_default_memory)) __builtin_trap();
    if (tree) kmf_msg_node_free(tree);
    McopyReply again;
    mcopy_reply_examine(p, &again);
    if (again.parsed != r.parsed || again.used != r.used || again.location != r.location) __builtin_trap();
    CM_KMFMes_Free(p);
    return 0;
}
