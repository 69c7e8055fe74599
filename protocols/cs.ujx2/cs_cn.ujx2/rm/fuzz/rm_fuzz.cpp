#include "rm_fuzz.h"

#include <cstdlib>
#include <cstring>

#include "kavo_mm_router.h"
#include "rm_net.h"
#include "rm_sim.h"

namespace {
void FreeBlock(RM_BLOCK* block) {
    // A block's sub-blocks lie within its data.
    std::size_t at = 0;
    while (block->data && at + 2 <= block->length && block->data[at + 1] >= 4) at += block->data[at + 1];
    if (at > block->length) std::abort();
    rm_block_free(block);
}
}  // namespace

int rm_intake_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFF) return 0;
    auto* m = static_cast<KavoNWMessage*>(std::calloc(1, size < KAVO_NW_EMPTY_LENGTH ? KAVO_NW_EMPTY_LENGTH : size));
    if (!m) return 0;
    std::memcpy(m, data, size);
    if (!kavo_mm_router_well_formed(m, static_cast<std::uint32_t>(size))) {
        std::free(m);
        return 0;
    }
    rm_block_sink_set(FreeBlock);
    rm_sim_network_message(m);
    rm_block_sink_set(nullptr);
    return 1;
}
