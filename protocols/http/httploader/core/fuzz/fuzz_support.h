// Shared by the HTTP loader's fuzz targets: the phone's block sets and heaps,
// set up once per process.
#pragma once

#include "os_mem.h"

namespace http_fuzz {

// The libFuzzer programs take their blocks from the host (fuzz_environment.cpp);
// the corpus replays use the phone's own allocator.
inline void PhoneMemory() {
#ifndef HTTP_FUZZ_HOST_MEMORY
    [[maybe_unused]] static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
#endif
}

}  // namespace http_fuzz
