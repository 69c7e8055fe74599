// The phone's block allocator as the fuzz targets see it: plain host blocks
// of exactly the size asked for, so that the address sanitizer sees every
// read past a block. (The kernel's own allocator rounds blocks up to their
// set's size.)
#include <cstdint>
#include <cstdlib>

void* os_block_alloc_no_wait(std::uint32_t length) { return std::malloc(length ? length : 1); }

void os_block_dealloc(void* p) { std::free(p); }
