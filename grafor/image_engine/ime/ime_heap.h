// The engine's records on the C heap. Blocks handed to a caller (image
// information, capability and unit records, encoded chunks) are ordinary
// malloc blocks: the caller may release them with free() or ime_free().
#pragma once

#include <cstddef>

void* ime_malloc(std::size_t bytes);
// Zero-filled.
void* ime_calloc(std::size_t bytes);
void ime_free(void* block);

// ---- Test view ----
// The next `count` allocations of this thread succeed, the one after fails
// (and every one after it while the count stays 0); -1 ends the failures.
void ime_heap_fail_after(long count);
// Blocks this thread allocated here and has not yet freed through ime_free.
long ime_heap_live();
