#include "HttpBuffers.h"

#include "os_mem.h"

void* HTTP_Mem_Alloc(std::uint32_t size) { return os_block_alloc(size ? size : 1); }

void HTTP_Mem_Free(void** block) {
    if (!block) return;
    os_block_dealloc(*block);
    *block = nullptr;
}
