// The phone OS's block sets and heap made ready once in a process that runs
// phone code without booting the phone (fuzz targets, benchmarks).
#pragma once

#include "os_mem.h"

inline void os_mem_ready_once() {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)ready;
}

// The same, with the second heap made ready too (once).
inline void os_mem_ready_once_with_heap_b() {
    static const bool ready = [] {
        os_mem_ready_once();
        os_heap_b_init();
        return true;
    }();
    (void)ready;
}
