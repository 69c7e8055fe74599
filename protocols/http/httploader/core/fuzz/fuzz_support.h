// Shared by the HTTP loader's fuzz targets: the phone's block sets and heaps,
// set up once per process.
#pragma once

#include "os_mem.h"

namespace http_fuzz {

inline void PhoneMemory() {
    [[maybe_unused]] static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        return true;
    }();
}

}  // namespace http_fuzz
