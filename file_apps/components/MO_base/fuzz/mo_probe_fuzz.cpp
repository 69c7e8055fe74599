// Bytes of any content described in memory, probed for their image type:
// no crash, no leak, the descriptor released once with its last source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "MO_base.h"
#include "os_mem.h"
#include "ram_source.h"

namespace {
int g_freed = 0;
void Freed(void*) { ++g_freed; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
    (void)ready;
    if (size > 0x10000) return 0;
    g_freed = 0;
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(data, static_cast<std::uint32_t>(size), Freed);
    if (!d) return 0;
    CM_Source* s = CM_Source_Create(&d->id);
    if (!s) return 0;
    (void)mo_image_type_probe(s);
    ooc_send0(s, OOC_DELETE);
    if (g_freed != 1 || RAM_Source_live_descriptors() != 0) std::abort();
    return 0;
}
