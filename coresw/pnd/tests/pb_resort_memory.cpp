// The re-sort tests' and bench's logical memory: the memory interface's
// base class with a compare manager.
#include "pb_memif.h"

void* pb_resort_test_memory(std::uint8_t id, void* compare_mgr, std::uint16_t capacity) {
    static PbLogicalMemory memory;
    memory = pb_logical_memory_image(&AbstractMemoryClass, nullptr, nullptr, compare_mgr, capacity, id);
    memory.access = PB_ACCESS_READY;
    return &memory;
}
